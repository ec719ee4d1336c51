#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into seeds/: for the engines a vehicle that answers
every transfer as it should, for the parser frames of several kinds and both protocol versions.

    python3 fuzz/make_seeds.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent

# Answer kinds, in the order of the fuzz target's kAnswers.
MISSION_REQUEST, MISSION_REQUEST_INT, MISSION_ACK, MISSION_COUNT, MISSION_ITEM_INT = 0, 1, 2, 3, 4
PARAM_VALUE, COMMAND_ACK, HEARTBEAT = 6, 7, 13
UPLOADER, DOWNLOADER = 0x11, 0x01  # op bytes: not a clock jump, from vehicle 1 or 2


def answer(frm, kind, payload, seq):
    return bytes([frm, kind, len(payload)]) + payload + bytes([seq])


def wait(ms):
    return bytes([0, ms // 8])


def engines_seed(ardupilot):
    out = bytearray([3 if ardupilot else 0, 2, 10, 20, 30, 40])  # two items
    seq = 0
    request = MISSION_REQUEST if ardupilot else MISSION_REQUEST_INT
    for item in range(2):
        out += answer(UPLOADER, request, struct.pack("<HBBB", item, 255, 190, 0), seq)
        seq += 1
    out += answer(UPLOADER, MISSION_ACK, struct.pack("<BBBB", 255, 190, 0, 0), seq)
    out += answer(UPLOADER, COMMAND_ACK, struct.pack("<HBBiBB", 400, 0, 0, 0, 255, 190), seq + 1)
    for index, name in enumerate([b"ATC_RAT_RLL_P", b"BATT_CAPACITY"]):
        out += answer(UPLOADER, PARAM_VALUE, struct.pack("<fHH16sB", 0.5, 2, index, name, 9), seq + 2 + index)
    out += answer(DOWNLOADER, MISSION_COUNT, struct.pack("<HBBB", 1, 255, 190, 0), 0)
    out += answer(DOWNLOADER, MISSION_ITEM_INT,
                  struct.pack("<ffffiifHHBBBBBB", 0, 0, 0, 0, 240000000, 1210000000, 30, 0, 16, 255, 190, 3, 0, 1, 0), 1)
    out += answer(DOWNLOADER, PARAM_VALUE, struct.pack("<fHH16sB", 0.95, 900, 12, b"MPC_XY_P", 9), 2)
    out += wait(1000)
    return bytes(out)


def crc_x25(data, crc=0xFFFF):
    for byte in data:
        tmp = byte ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


def frame_v2(msgid, crc_extra, payload, seq, sysid=1, compid=1):
    head = bytes([0xFD, len(payload), 0, 0, seq, sysid, compid]) + struct.pack("<I", msgid)[:3]
    crc = crc_x25(head[1:] + payload)
    crc = crc_x25(bytes([crc_extra]), crc)
    return head + payload + struct.pack("<H", crc)


def frame_v1(msgid, crc_extra, payload, seq, sysid=1, compid=1):
    head = bytes([0xFE, len(payload), seq, sysid, compid, msgid])
    crc = crc_x25(head[1:] + payload)
    crc = crc_x25(bytes([crc_extra]), crc)
    return head + payload + struct.pack("<H", crc)


def parser_seed():
    heartbeat = struct.pack("<IBBBBB", 0, 2, 12, 0x1D, 3, 3)
    attitude = struct.pack("<Iffffff", 1000, 0.1, -0.05, 1.5, 0, 0, 0)
    out = bytearray([0])  # byte by byte
    out += frame_v2(0, 50, heartbeat, 0)
    out += frame_v1(0, 50, heartbeat, 1)
    out += frame_v2(30, 39, attitude, 2)
    out += frame_v2(441, 169, bytes(17), 3)  # a newer dialect's GNSS_INTEGRITY
    out += bytes([0x55, 0xFD, 0x03])
    out += frame_v2(30, 39, attitude, 4)
    return bytes(out)


def main():
    engines = HERE / "seeds" / "vehicle_protocols_fuzz"
    (engines / "px4").write_bytes(engines_seed(False))
    (engines / "ardupilot").write_bytes(engines_seed(True))
    parser = HERE / "seeds" / "mavlink_parser_fuzz"
    (parser / "mixed").write_bytes(parser_seed())
    chunked = bytearray(parser_seed())
    chunked[0] = 7
    (parser / "mixed_chunks_of_7").write_bytes(bytes(chunked))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into seeds/: for the engines a vehicle that answers
every transfer as it should, for the parser frames of several kinds and both protocol versions,
and for the file and network readers small well-formed inputs of each kind.

    python3 fuzz/make_seeds.py
"""
import json
import lzma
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


def rtp(seq, timestamp, payload, marker=False):
    return struct.pack(">BBHII", 0x80, (0x80 if marker else 0) | 96, seq, timestamp, 0x1234ABCD) + payload


def video_seed():
    """Records of the video chain's target: control byte, length, datagram."""
    sps = bytes([0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00])
    pps = bytes([0x68, 0xCE, 0x3C, 0x80])
    idr = bytes([0x65]) + bytes(range(1, 200))
    slice_ = bytes([0x41]) + bytes(range(7, 90))
    stap = bytes([0x78]) + struct.pack(">H", len(sps)) + sps + struct.pack(">H", len(pps)) + pps
    fu_start = bytes([0x7C, 0x85]) + idr[1:100]
    fu_end = bytes([0x7C, 0x45]) + idr[100:]
    packets = [(1, rtp(1, 0, stap)), (0, rtp(2, 0, fu_start)), (33 << 2, rtp(3, 0, fu_end, True)),
               (0, rtp(5, 3000, slice_, True)), (33 << 2, rtp(4, 3000, slice_)),  # reordered
               (2, rtp(6, 6000, idr, True)), (1 | (100 << 2) & 0xFC, rtp(7, 9000, slice_, True))]
    out = bytearray()
    for control, datagram in packets:
        out += bytes([control & 0xFF]) + struct.pack(">H", len(datagram)) + datagram
    return bytes(out)


def json_seeds():
    """Small well-formed documents of each JSON reader."""
    feed = {"schema": 1, "channel": "stable", "platform": "linux",
            "latest": {"version": "1.3.0", "build_number": 42, "min_supported_version": "1.0.0",
                       "download": {"url": "https://updates.example/dl/kestrix-1.3.0.run", "sha256": "ab" * 32,
                                    "size": 1048576},
                       "mandatory": False, "notes": {"zh-TW": "修正", "en": "Fixes"},
                       "released_at": "2026-03-05T08:04:09Z", "status": "published"}}
    answer = {"summary": "橫滾振盪", "suggestions": [{"name": "ATC_RAT_RLL_P", "current_value": 0.135,
                                                  "suggested_value": 0.11, "risk": "low", "reason": "降低增益"}]}
    reply = {"id": "msg_1", "type": "message", "role": "assistant", "stop_reason": "end_turn",
             "content": [{"type": "text", "text": json.dumps(answer, ensure_ascii=False)}],
             "usage": {"input_tokens": 1200, "output_tokens": 300, "cache_read_input_tokens": 0}}
    error = {"type": "error", "error": {"type": "rate_limit_error", "message": "Rate limited"}}
    metadata = {"version": 1, "parameters": [
        {"name": "MPC_XY_VEL_MAX", "shortDesc": "Maximum horizontal velocity", "units": "m/s", "default": 12,
         "type": "Float", "min": 0, "max": 20, "decimalPlaces": 1, "group": "Multicopter Position Control"},
        {"name": "COM_RC_LOSS_T", "shortDesc": "RC loss time threshold", "rebootRequired": True,
         "values": [{"value": 0, "description": "Off"}, {"value": 1, "description": "On"}],
         "bitmask": [{"index": 0, "description": "GPS"}]}]}
    general = {"version": 1, "metadataTypes": [{"type": 1, "uri": "mftp:/param.json.xz", "fileCrc": 12345,
                                                "translationUri": ""}, {"type": 2, "uri": "x"}]}
    translations = {"strings": {"Maximum horizontal velocity": "最大水平速度", "Arm checks": "解鎖檢查"}}
    manifest = {"file": "taiwan_osm.pmtiles", "size": 123456789, "sha256": "a" * 64, "version": "2026-03"}
    enc = lambda value: json.dumps(value, ensure_ascii=False).encode()
    return {
        "update_feed_fuzz": {"stable.json": enc(feed), "empty.json": enc({**feed, "latest": None})},
        "ai_answer_fuzz": {"answer.json": enc(reply), "error.json": enc(error),
                           "refusal.json": enc({"stop_reason": "refusal", "stop_details": {"category": "cyber"}})},
        "parameter_metadata_fuzz": {"parameters.json": enc(metadata), "general.json": enc(general),
                                    "translations.json": enc(translations),
                                    "parameters.json.xz": lzma.compress(enc(metadata), check=lzma.CHECK_CRC64)},
        "map_pack_manifest_fuzz": {"manifest.json": enc(manifest),
                                   "absolute.json": enc({**manifest, "file": "https://cdn.example.org/p.pmtiles"})},
    }


def vector_tile_seed():
    def varint(n):
        out = b""
        while True:
            low, n = n & 0x7F, n >> 7
            if not n:
                return out + bytes([low])
            out += bytes([low | 0x80])

    def field(tag, wire, payload):
        key = varint(tag << 3 | wire)
        return key + varint(len(payload)) + payload if wire == 2 else key + payload

    def packed(values):
        return b"".join(varint(v) for v in values)

    zz = lambda n: (n << 1) ^ (n >> 31)
    line = field(2, 2, packed([0, 0])) + field(3, 0, varint(2)) + \
        field(4, 2, packed([9, zz(10), zz(10), (2 << 3) | 2, zz(100), zz(0), zz(0), zz(100)]))
    ring = field(3, 0, varint(3)) + field(4, 2, packed([9, 0, 0, (3 << 3) | 2, zz(50), 0, 0, zz(50), zz(-50), 0, 15]))
    point = field(2, 2, packed([1, 1])) + field(3, 0, varint(1)) + field(4, 2, packed([9, zz(7), zz(9)]))
    layer = field(15, 0, varint(2)) + field(1, 2, b"transportation") + field(2, 2, line) + field(2, 2, ring) + \
        field(2, 2, point) + field(3, 2, b"class") + field(3, 2, b"name") + field(4, 2, field(1, 2, b"primary")) + \
        field(4, 2, field(1, 2, "台北".encode())) + field(5, 0, varint(4096))
    return field(3, 2, layer)


def main():
    engines = HERE / "seeds" / "vehicle_protocols_fuzz"
    (engines / "px4").write_bytes(engines_seed(False))
    (engines / "ardupilot").write_bytes(engines_seed(True))
    parser = HERE / "seeds" / "mavlink_parser_fuzz"
    (parser / "mixed").write_bytes(parser_seed())
    chunked = bytearray(parser_seed())
    chunked[0] = 7
    (parser / "mixed_chunks_of_7").write_bytes(bytes(chunked))

    def put(target, name, data):
        folder = HERE / "seeds" / target
        folder.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)

    put("rtp_video_fuzz", "key_frames_and_slices", video_seed())
    for target, files in json_seeds().items():
        for name, data in files.items():
            put(target, name, data)
    put("vector_tile_fuzz", "three_kinds.mvt", vector_tile_seed())
    put("street_style_fuzz", "osm_light_zh_hant.json",
        (HERE.parent / "assets" / "map_styles" / "osm_light_zh_hant.json").read_bytes())
    put("param_file_fuzz", "qgc.params",
        "# Onboard parameters for Vehicle 1\n#\n# MAV ID  COMPONENT ID  PARAM NAME  VALUE (FLOAT)\n"
        "1\t1\tATC_RAT_RLL_P\t0.135000\t9\n1\t1\tBATT_CAPACITY\t5200\t6\n".encode())
    put("param_file_fuzz", "mission_planner.param", b"\xef\xbb\xbfATC_RAT_RLL_P,0.12\r\nBATT_CAPACITY 6000\r\n# note\r\n")
    put("param_pack_fuzz", "with_defaults.pck",
        bytes([0x1C, 0x67, 0x02, 0x00, 0x02, 0x00, 0x13, 0x30, 0x41, 0x42, 0x43, 0x44,
               0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0x58, 0xFF]))
    put("param_pack_fuzz", "values.pck",
        bytes([0x1B, 0x67, 0x02, 0x00, 0x02, 0x00]) + bytes([0x14, 0x40]) + b"ABCDE" + struct.pack("<f", 0.5) +
        bytes([0x11, 0x00]) + b"Z" + bytes([7]))


if __name__ == "__main__":
    main()

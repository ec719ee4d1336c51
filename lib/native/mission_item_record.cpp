/*
 * Copies a mission item field by field between the application's MissionItem and the core's C
 * record, one function for each direction. MissionBridge writes records before an upload and reads
 * them back from a downloaded array.
 */
#include "native/mission_item_record.h"

#include <cstring>

namespace kestrix {

MissionItem missionItemFromNative(const KestrixMissionItem& record) {
    MissionItem item;
    item.seq = record.seq;
    item.command = record.command;
    item.frame = record.frame;
    item.current = record.current != 0;
    item.autocontinue = record.autocontinue != 0;
    item.param1 = record.param1;
    item.param2 = record.param2;
    item.param3 = record.param3;
    item.param4 = record.param4;
    item.x = record.x;
    item.y = record.y;
    item.z = record.z;
    return item;
}

void writeMissionItem(const MissionItem& item, KestrixMissionItem& record) {
    record.seq = item.seq;
    record.command = item.command;
    record.frame = item.frame;
    record.current = item.current ? 1 : 0;
    record.autocontinue = item.autocontinue ? 1 : 0;
    // Cleared here too, so the record's content does not depend on what the caller's buffer held
    // before.
    std::memset(record.reserved0, 0, sizeof record.reserved0);
    // Narrowing keeps about seven significant digits: 0.1 goes out as roughly 0.1000000015 and no
    // longer equals the original when widened again.
    record.param1 = static_cast<float>(item.param1);
    record.param2 = static_cast<float>(item.param2);
    record.param3 = static_cast<float>(item.param3);
    record.param4 = static_cast<float>(item.param4);
    std::memset(record.padding, 0, sizeof record.padding);
    record.x = item.x;
    record.y = item.y;
    record.z = static_cast<float>(item.z);
    record.reserved1 = 0.0f;
}

}  // namespace kestrix

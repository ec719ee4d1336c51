/*
 * Lets GoogleTest print the compared values when an expectation fails; it finds each PrintTo
 * overload through the namespace of the argument's type, so an overload has to stay in the
 * namespace where that type lives.
 */
#pragma once

#include <QString>
#include <optional>
#include <ostream>

#include "mission/geo_coordinate.h"
#include "mission/mission_item.h"

// Readable failure output for the values these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrix {

inline void PrintTo(const GeoCoordinate& c, std::ostream* os) { *os << '(' << c.latitude << ", " << c.longitude << ')'; }

inline void PrintTo(const MissionItem& i, std::ostream* os) {
    *os << "{seq " << i.seq << " cmd " << i.command << " frame " << int(i.frame) << " current " << i.current
        << " p " << i.param1 << ',' << i.param2 << ',' << i.param3 << ',' << i.param4 << " x " << i.x << " y " << i.y
        << " z " << i.z << '}';
}

}  // namespace kestrix

/*
 * Sorts port names so that a number at their end counts as a number, and rules out ports no
 * vehicle uses. sortPortNames orders a copy through portNameLess, which compares trailing numbers
 * when the prefixes match and plain text otherwise. isVehicleSerialPort searches the last path
 * part for excluded words.
 */
#include "link/serial_port_names.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace kestrix {

namespace {

struct NumberedName {
    QString prefix;
    QString digits;
};

std::optional<NumberedName> splitTrailingNumber(const QString& name) {
    // The lazy first group leaves the whole final run of digits to the second: ttyUSB10 splits
    // into ttyUSB and 10, not ttyUSB1 and 0.
    static const QRegularExpression pattern(QStringLiteral("^(.*?)(\\d+)$"));
    const auto match = pattern.match(name);
    if (!match.hasMatch()) return std::nullopt;
    return NumberedName{match.captured(1), match.captured(2)};
}

// Compares two runs of decimal digits as integers of any length.
int compareDigitRuns(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0') a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0') b = b.mid(1);
    // With leading zeros gone, the longer run is the larger number, so 9 sorts before 10 without a
    // conversion that could overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool portNameLess(const QString& a, const QString& b) {
    const auto na = splitTrailingNumber(a);
    const auto nb = splitTrailingNumber(b);
    if (na && nb && na->prefix == nb->prefix) {
        const int byNumber = compareDigitRuns(na->digits, nb->digits);
        // Equal numbers such as 1 and 01 fall through to the text comparison.
        if (byNumber != 0) return byNumber < 0;
    }
    return a < b;
}

}  // namespace

QStringList sortPortNames(const QStringList& names) {
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), portNameLess);
    return sorted;
}

bool isVehicleSerialPort(const QString& portName) {
    // Without a separator cut is -1, and mid(0) keeps the whole name.
    const qsizetype cut = std::max(portName.lastIndexOf(u'/'), portName.lastIndexOf(u'\\'));
    const QString last = portName.mid(cut + 1).toLower();
    if (last.isEmpty()) return false;
    static const char* const kNotVehicle[] = {"bluetooth", "debug-console", "wlan-debug", "iphone",
                                              "ipad",      "ipod",          "airpods",    "socat"};
    return std::none_of(std::begin(kNotVehicle), std::end(kNotVehicle),
                        [&](const char* word) { return last.contains(QLatin1String(word)); });
}

}  // namespace kestrix

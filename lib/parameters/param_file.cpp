/*
 * Writes a parameter set as tab-separated text, reads such text back and compares the rows with
 * what the vehicle holds. decodeParamFile only judges whether a line is a usable row;
 * paramFileChanges then drops rows of other components and splits the rest into changed, unchanged
 * and unknown. The counts gathered on the way end up in the operator's message from
 * paramFileLoadSummary. Nothing here sends a value to the vehicle.
 */
#include "parameters/param_file.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "parameters/parameter_metadata.h"
#include "parameters/same_parameter_value.h"

namespace kestrix {

namespace {

const QString kHashCheck = QStringLiteral("_HASH_CHECK");

// Prints without an exponent. The zero test also catches -0.0, which would otherwise come out as
// "-0". The largest double has 309 digits before the point, so a whole number fits the buffer and
// the conversion result needs no error check.
QString wholeNumberText(double value) {
    if (value == 0.0) return QStringLiteral("0");
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer));
}

// U+FEFF is the byte order mark, which isSpace() does not count. Left in place, it would keep a
// first comment line from starting with '#', and that line would be counted as unreadable.
bool isBlank(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

QString trimmedLine(const QString& line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start])) ++start;
    while (end > start && isBlank(line[end - 1])) --end;
    return line.mid(start, end - start);
}

// Only ASCII letters, digits and underscores pass, so a column heading with other characters is
// not taken for a parameter.
bool isParameterName(const QString& name) {
    if (name.isEmpty()) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    });
}

}  // namespace

// Integer types are rounded first, so 2.6 becomes "3". A real 3.0 is written as "3" as well, while
// 0.5 and whole numbers from 1e15 upwards go to realNumberText.
QString paramFileValueText(double value, ParameterType type) {
    if (isIntegerType(type)) return wholeNumberText(std::round(value));
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) return wholeNumberText(value);
    return realNumberText(value);
}

QString encodeParamFile(const QStringList& headerLines, const ParameterSet& params, int systemId) {
    QString text = QStringLiteral("# Onboard parameters for Vehicle ") + QString::number(systemId) + QStringLiteral("\n#\n");
    for (const QString& line : headerLines) text += QStringLiteral("# ") + line + u'\n';
    if (!headerLines.isEmpty()) text += QStringLiteral("#\n");
    text += QStringLiteral("# Vehicle-Id Component-Id Name Value Type\n");

    // Pointers are sorted instead of entries, so the set keeps its own order and no name is
    // copied.
    std::vector<const ParameterValues::Entry*> entries;
    entries.reserve(params.values().entries().size());
    for (const auto& entry : params.values()) {
        if (entry.first != kHashCheck) entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

    const QString system = QString::number(systemId);
    for (const auto* entry : entries) {
        const auto type = params.types().value(entry->first);
        // A parameter without a known type takes the default type for both the value text and the
        // type code, so the two columns of a row agree.
        const bool typed = params.types().contains(entry->first);
        const int code = parameterTypeCode(typed ? type : kDefaultParameterType);
        // The component column is the constant 1, the one id that paramFileChanges accepts when
        // the file is loaded again.
        text += system + QStringLiteral("\t1\t") + entry->first + u'\t' +
                paramFileValueText(entry->second, typed ? type : kDefaultParameterType) + u'\t' +
                QString::number(code) + u'\n';
    }
    return text;
}

int paramFileRowCount(const ParameterSet& params) {
    // Has to leave out the same entry as encodeParamFile, or the count would differ from the rows
    // written.
    return params.values().size() - (params.has(kHashCheck) ? 1 : 0);
}

ParamFileContents decodeParamFile(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    // A run of tabs, spaces and commas counts as one separator, so "NAME,5" and "NAME  5" both
    // give two fields.
    static const QRegularExpression separators(QStringLiteral("[\t ,]+"));
    const QLocale c = QLocale::c();
    ParamFileContents contents;
    for (const QString& raw : text.split(lineEnd)) {
        const QString line = trimmedLine(raw);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList fields = line.split(separators, Qt::SkipEmptyParts);
        QString name;
        QString valueText;
        std::optional<int> component;
        // Five fields are vehicle id, component id, name, value and type. The vehicle id and the
        // type are not read, so a file from another vehicle is accepted.
        if (fields.size() == 5) {
            bool ok = false;
            const int id = fields[1].toInt(&ok, 10);
            // A component that is not an integer stays empty, and paramFileChanges then treats the
            // row like one without that column.
            if (ok) component = id;
            name = fields[2];
            valueText = fields[3];
        } else if (fields.size() == 2) {
            name = fields[0];
            valueText = fields[1];
        } else {
            ++contents.unreadable;
            continue;
        }
        bool ok = false;
        // The C locale keeps the decimal point independent of the desktop's language. Text such as
        // "nan" or "inf" can parse, hence the separate finite test.
        const double value = c.toDouble(valueText, &ok);
        if (!ok || !std::isfinite(value) || !isParameterName(name)) {
            ++contents.unreadable;
            continue;
        }
        contents.entries.append(ParamFileEntry{name, value, component});
    }
    return contents;
}

ParamFileChanges paramFileChanges(const ParamFileContents& contents, const ParameterSet& params) {
    ParamFileChanges result;
    ParameterValues fileValues;
    for (const ParamFileEntry& entry : contents.entries) {
        if (entry.component && *entry.component != 1) {
            ++result.otherComponents;
            continue;
        }
        fileValues.set(entry.name, entry.value);
    }
    for (const auto& [name, value] : fileValues) {
        const auto vehicleValue = params[name];
        if (!vehicleValue) {
            result.unknownNames.append(name);
            continue;
        }
        // The type comes from the vehicle's set, not from the file, and decides both the
        // comparison and the rounding.
        const ParameterType type = params.typeOf(name);
        if (sameParameterValue(value, *vehicleValue, type)) {
            ++result.unchanged;
        } else {
            // Rounding here means 2.6 for an integer parameter is listed as 3.
            result.changes.set(name, isIntegerType(type) ? std::round(value) : value);
        }
    }
    std::sort(result.unknownNames.begin(), result.unknownNames.end());
    result.unreadable = contents.unreadable;
    return result;
}

QString paramFileLoadSummary(const ParamFileChanges& changes) {
    QStringList parts;
    // The first part is present in any case; the others appear only when their count is above
    // zero.
    parts.append(changes.changes.isEmpty()
                     ? QStringLiteral("檔案與飛控的參數相同，沒有需要套用的修改")
                     : QStringLiteral("已列入 %1 項修改，請在下方確認套用").arg(changes.changes.size()));
    if (!changes.unknownNames.isEmpty())
        parts.append(QStringLiteral("略過 %1 個飛控沒有的參數").arg(changes.unknownNames.size()));
    if (changes.otherComponents > 0)
        parts.append(QStringLiteral("略過 %1 個其他元件的參數").arg(changes.otherComponents));
    if (changes.unreadable > 0) parts.append(QStringLiteral("%1 行無法辨識").arg(changes.unreadable));
    return parts.join(u'；');
}

}  // namespace kestrix

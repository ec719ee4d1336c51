/*
 * Turns JSON parameter descriptions into an indexed catalogue and derives changed copies of it.
 * Parsing is lenient: a field of the wrong kind is treated as absent and an entry without a name
 * is skipped, whereas the translation table throws when its overall shape is wrong. Translating,
 * adding defaults or setting a warning builds a new ParameterMetadata through the same
 * constructor, which keeps the name index in step with the entries. Translated descriptions keep
 * their source text alongside. The remaining functions derive a group from a name, check a value
 * against its description and format numbers.
 */
#include "parameters/parameter_metadata.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/decompression.h"
#include "core/json_limits.h"

namespace kestrix {

namespace {

using nlohmann::json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with an optional fraction (or a fraction alone), optional exponent.
bool isRealText(const std::string& text) {
    // One index walks the text and each part advances it. "-.5e3" passes with sign, no whole
    // digits, one fraction digit and an exponent; "1." passes too, while "." has no mantissa digit
    // and "1e" no exponent digit.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Leftover characters mean failure: "0x10" stops at the x with i at 1 of 4.
    return i == text.size();
}

// A JSON number, or a string that reads as a real once trimmed (sign, digits with fraction and
// exponent, or the words NaN and Infinity); anything else is absent.
std::optional<double> jsonNumberField(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    std::string text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toStdString();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity" || text == "+Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    if (!isRealText(text)) return std::nullopt;
    // std::from_chars does not accept a leading plus, though the check above does.
    if (text.front() == '+') text.erase(0, 1);
    double result = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Out of range reads as the infinity or zero it tends to, as strtod does.
    if (error == std::errc::result_out_of_range) return std::strtod(text.c_str(), nullptr);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return result;
}

// Text that is blank after trimming counts as absent, so callers' value_or() fallbacks also cover
// empty descriptions.
std::optional<QString> textField(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    QString text = QString::fromStdString(it->get_ref<const std::string&>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<double> numberField(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return jsonNumberField(*it);
}

// Halves away from zero; none for a value no int can hold (NaN, infinities, huge numbers).
std::optional<int> nearestInt(double value) {
    // NaN would slip through the range test below, since its comparisons are false, and converting
    // it or an out-of-range double to int is undefined.
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(rounded);
}

// Elements without a usable number are dropped; the others keep their file order, repeats
// included. A missing description falls back to the number, so value 3 is labelled "3.0".
std::vector<ParameterOption> readOptions(const json& entry) {
    std::vector<ParameterOption> options;
    const auto it = entry.find("values");
    if (it == entry.end() || !it->is_array()) return options;
    for (const json& element : *it) {
        if (!element.is_object()) continue;
        const auto value = numberField(element, "value");
        if (!value) continue;
        options.push_back({*value, textField(element, "description").value_or(realNumberText(*value))});
    }
    return options;
}

std::vector<ParameterBit> readBits(const json& entry) {
    std::vector<ParameterBit> bits;
    const auto it = entry.find("bitmask");
    if (it == entry.end() || !it->is_array()) return bits;
    for (const json& element : *it) {
        if (!element.is_object()) continue;
        const auto read = numberField(element, "index");
        if (!read) continue;
        // Only 0 to 63 address a bit of the 64-bit masks edited here; anything else is no bit.
        const auto index = nearestInt(*read);
        if (!index || *index < 0 || *index > 63) continue;
        // The label uses the number as read, not the rounded index: 2.6 without a description
        // gives bit 3 labelled "Bit 2.6".
        bits.push_back(
            {*index, textField(element, "description").value_or(QStringLiteral("Bit ") + realNumberText(*read))});
    }
    return bits;
}

// Only the name is required, and unlike the other texts it is stored untrimmed, because lookups
// match it exactly.
std::optional<ParameterMeta> readEntry(const json& entry) {
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return std::nullopt;
    ParameterMeta meta;
    meta.name = QString::fromStdString(name->get_ref<const std::string&>());
    meta.group = textField(entry, "group");
    meta.category = textField(entry, "category").value_or(QStringLiteral("Standard"));
    meta.shortDesc = textField(entry, "shortDesc");
    meta.longDesc = textField(entry, "longDesc");
    meta.units = textField(entry, "units");
    meta.min = numberField(entry, "min");
    meta.max = numberField(entry, "max");
    meta.defaultValue = numberField(entry, "default");
    if (const auto places = numberField(entry, "decimalPlaces")) meta.decimalPlaces = nearestInt(*places);
    meta.increment = numberField(entry, "increment");
    // Only a JSON true sets a flag; the string "true" or the number 1 reads as false.
    const auto flag = [&](const char* key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_boolean() && it->get<bool>();
    };
    meta.rebootRequired = flag("rebootRequired");
    meta.readOnly = flag("readOnly");
    meta.options = readOptions(entry);
    meta.bits = readBits(entry);
    return meta;
}

// A lookup that gives a different text, or none.
std::optional<QString> replacement(const ParameterTranslations& table, const QString& text) {
    const auto it = table.constFind(text);
    // A text that maps to itself is reported as no replacement, so it does not mark the entry as
    // translated.
    if (it == table.constEnd() || *it == text) return std::nullopt;
    return *it;
}

}  // namespace

bool ParameterMeta::operator==(const ParameterMeta& other) const {
    // Two descriptions sharing one source object, or both without any, match at once; otherwise
    // the sources are compared by content, since separately built copies have different pointers.
    const bool sameUntranslated = untranslated == other.untranslated ||
                                  (untranslated && other.untranslated && *untranslated == *other.untranslated);
    return name == other.name && group == other.group && category == other.category &&
           shortDesc == other.shortDesc && longDesc == other.longDesc && units == other.units && min == other.min &&
           max == other.max && defaultValue == other.defaultValue && decimalPlaces == other.decimalPlaces &&
           increment == other.increment && rebootRequired == other.rebootRequired && readOnly == other.readOnly &&
           options == other.options && bits == other.bits && sameUntranslated;
}

// Compares exactly, with no tolerance, and returns the first match when values repeat. The pointer
// refers into this object's options and lasts only as long as they do.
const ParameterOption* ParameterMeta::optionFor(double value) const {
    for (const ParameterOption& option : options) {
        if (option.value == value) return &option;
    }
    return nullptr;
}

ParameterMeta ParameterMeta::translated(const ParameterTranslations& table) const {
    // An already translated description is returned as it is, so its stored source text is not
    // replaced by a translation.
    if (untranslated) return *this;
    ParameterMeta copy = *this;
    bool changed = false;
    const auto swap = [&](QString& text) {
        if (auto other = replacement(table, text)) {
            text = std::move(*other);
            changed = true;
        }
    };
    if (copy.shortDesc) swap(*copy.shortDesc);
    if (copy.longDesc) swap(*copy.longDesc);
    for (ParameterOption& option : copy.options) swap(option.description);
    for (ParameterBit& bit : copy.bits) swap(bit.description);
    // With no text changed, untranslated stays null; a non-null pointer therefore means that at
    // least one text differs from its source.
    if (!changed) return *this;
    // The snapshot is taken from *this, which still has the source texts and no snapshot of its
    // own, so the chain is one level deep.
    copy.untranslated = std::make_shared<const ParameterMeta>(*this);
    return copy;
}

ParameterMeta ParameterMeta::withDefault(double value) const {
    ParameterMeta copy = *this;
    copy.defaultValue = value;
    // The source copy must get the same default, or switching to the untranslated text would show
    // the old one. The recursion ends there, as that copy has no source of its own.
    if (untranslated) copy.untranslated = std::make_shared<const ParameterMeta>(untranslated->withDefault(value));
    return copy;
}

// Delegates so that even an empty catalogue has its data block; the accessors dereference _data
// without a null check.
ParameterMetadata::ParameterMetadata() : ParameterMetadata({}, ParameterMetadataSource::none) {}

ParameterMetadata::ParameterMetadata(std::vector<ParameterMeta> entries, ParameterMetadataSource source,
                                     std::optional<QString> firmware, std::optional<QString> warning) {
    auto data = std::make_shared<Data>();
    data->source = source;
    data->firmware = std::move(firmware);
    data->warning = std::move(warning);
    data->entries.reserve(entries.size());
    // A repeated name replaces the earlier description in its place.
    for (ParameterMeta& meta : entries) {
        // For the names A, B, A the result is two entries: the second A at position 0 and B at
        // position 1.
        const auto it = data->index.constFind(meta.name);
        if (it != data->index.constEnd()) {
            data->entries[static_cast<std::size_t>(*it)] = std::move(meta);
        } else {
            // The current size is the position the entry is about to take, so this comes before
            // push_back, and the name is read before meta is moved from.
            data->index.insert(meta.name, static_cast<int>(data->entries.size()));
            data->entries.push_back(std::move(meta));
        }
    }
    _data = std::move(data);
}

// Returns null for an unknown name. The pointer refers into this catalogue's data, so it must not
// outlive that data.
const ParameterMeta* ParameterMetadata::operator[](const QString& name) const {
    const auto it = _data->index.constFind(name);
    return it == _data->index.constEnd() ? nullptr : &_data->entries[static_cast<std::size_t>(*it)];
}

bool ParameterMetadata::hasDefaults() const {
    for (const ParameterMeta& meta : _data->entries) {
        if (meta.defaultValue) return true;
    }
    return false;
}

QSet<QString> ParameterMetadata::rebootParams() const {
    QSet<QString> names;
    for (const ParameterMeta& meta : _data->entries) {
        if (meta.rebootRequired) names.insert(meta.name);
    }
    return names;
}

ParameterMetadata ParameterMetadata::translated(const ParameterTranslations& table) const {
    if (table.isEmpty() || isEmpty()) return *this;
    std::vector<ParameterMeta> entries;
    entries.reserve(_data->entries.size());
    for (const ParameterMeta& meta : _data->entries) entries.push_back(meta.translated(table));
    // Translation leaves names and their order alone, so the rebuilt index gives the same
    // positions; source, firmware and warning are carried over.
    return ParameterMetadata(std::move(entries), _data->source, _data->firmware, _data->warning);
}

ParameterMetadata ParameterMetadata::withDefaults(const std::vector<std::pair<QString, double>>& defaults) const {
    std::vector<ParameterMeta> entries = _data->entries;
    // A working copy of the index, extended below as entries are added, so a new name listed twice
    // updates its first entry: (X, 1) then (X, 2) leaves one X with default 2.
    QHash<QString, int> index = _data->index;
    for (const auto& [name, value] : defaults) {
        const auto it = index.constFind(name);
        if (it != index.constEnd()) {
            auto& meta = entries[static_cast<std::size_t>(*it)];
            meta = meta.withDefault(value);
            continue;
        }
        // A default for an undescribed parameter still gets an entry, with its group taken from
        // the name because no description supplies one.
        ParameterMeta meta;
        meta.name = name;
        meta.group = parameterGroupOf(name);
        meta.defaultValue = value;
        index.insert(name, static_cast<int>(entries.size()));
        entries.push_back(std::move(meta));
    }
    return ParameterMetadata(std::move(entries), _data->source, _data->firmware, _data->warning);
}

ParameterMetadata ParameterMetadata::withWarning(QString warning) const {
    return ParameterMetadata(_data->entries, _data->source, _data->firmware, std::move(warning));
}

// Does not throw for an unexpected shape: a root that is not an object, or one without a
// parameters array, gives an empty catalogue that still records its source.
ParameterMetadata parameterMetadataFromJson(const json& root, ParameterMetadataSource source) {
    std::vector<ParameterMeta> entries;
    std::optional<QString> firmware;
    if (root.is_object()) {
        const auto parameters = root.find("parameters");
        if (parameters != root.end() && parameters->is_array()) {
            entries.reserve(parameters->size());
            for (const json& entry : *parameters) {
                if (!entry.is_object()) continue;
                if (auto meta = readEntry(entry)) entries.push_back(std::move(*meta));
            }
        }
        const auto text = root.find("firmware");
        if (text != root.end() && text->is_string() && !text->get_ref<const std::string&>().empty()) {
            firmware = QString::fromStdString(text->get_ref<const std::string&>());
        }
    }
    return ParameterMetadata(std::move(entries), source, std::move(firmware));
}

// Accepts gzip-compressed JSON whose "strings" object maps source text to translation. Unlike the
// catalogue reader it throws on malformed JSON or a missing object, so a broken table is not
// mistaken for an empty one.
ParameterTranslations decodeParameterTranslations(const QByteArray& bytes) {
    const QByteArray text = gunzip(bytes);
    // Nesting is limited before parsing, so the parser never sees text beyond the limit.
    requireJsonNestingWithin(std::string_view(text.constData(), std::size_t(text.size())));
    const json root = json::parse(text.begin(), text.end());
    const auto strings = root.is_object() ? root.find("strings") : root.end();
    if (!root.is_object() || strings == root.end() || !strings->is_object()) {
        throw std::runtime_error("parameter translations have no strings");
    }
    ParameterTranslations table;
    table.reserve(static_cast<qsizetype>(strings->size()));
    for (const auto& [english, chinese] : strings->items()) {
        // Pairs with an empty side or a non-string value are skipped, so a translation can never
        // blank out a description.
        if (english.empty() || !chinese.is_string() || chinese.get_ref<const std::string&>().empty()) continue;
        table.insert(QString::fromStdString(english), QString::fromStdString(chinese.get_ref<const std::string&>()));
    }
    return table;
}

// The group is the part before the first underscore, else the name without its trailing digits:
// "MPC_XY_P" gives "MPC" and "SERVO12" gives "SERVO". A leading underscore does not count as a
// separator, and a name made only of digits is returned whole.
QString parameterGroupOf(const QString& name) {
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore > 0) return name.left(underscore);
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] >= u'0' && name[end - 1] <= u'9') --end;
    return end > 0 ? name.left(end) : name;
}

bool isInternalParameter(const QString& name) { return name == QLatin1String("_HASH_CHECK"); }

std::optional<ParameterValueProblem> parameterValueProblem(const ParameterMeta* meta,
                                                           std::optional<ParameterType> type, double value) {
    // Without a description nothing is checked, not even whether an integer type gets a whole
    // number.
    if (!meta) return std::nullopt;
    // This check comes first, so 10.5 for an integer with a maximum of 10 reports notInteger
    // rather than aboveMax. Both bounds are inclusive, and NaN passes every test because its
    // comparisons are false.
    if (type && isIntegerType(*type) && std::isfinite(value) && value != std::trunc(value)) {
        return ParameterValueProblem::notInteger;
    }
    if (meta->min && value < *meta->min) return ParameterValueProblem::belowMin;
    if (meta->max && value > *meta->max) return ParameterValueProblem::aboveMax;
    return std::nullopt;
}

// Writes the shortest digits that read back as the same double. Magnitudes from 1e-6 up to but not
// including 1e21, and zero, are written in plain notation with at least one decimal, so 3 becomes
// "3.0"; the rest use an exponent.
QString realNumberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        std::string text(buffer, end);
        if (text.find('.') == std::string::npos) text += ".0";
        return QString::fromStdString(text);
    }
    // "1.5e-07" → "1.5e-7"
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    const auto e = text.find('e');
    // The scientific form always has a sign after the e, so the exponent digits start two places
    // on.
    std::string exponent = text.substr(e + 2);
    // The min() keeps the last digit, so stripping leading zeros can never empty the exponent.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return QString::fromStdString(text.substr(0, e + 2) + exponent);
}

}  // namespace kestrix

#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "parameters/parameter_type.h"

namespace kestrix {

// Where a set of descriptions came from.
enum class ParameterMetadataSource { none, bundled, vehicle };
// Which description source applies to a vehicle.
enum class ParameterMetadataKind { px4, arduCopter, arduPlane, arduRover };
// The description load status the parameters screen keeps.
enum class ParameterMetadataStatus { none, loading, ready, failed };
// What is wrong with a value against its description.
enum class ParameterValueProblem { notInteger, belowMin, aboveMax };

// One named value of an enumeration parameter.
struct ParameterOption {
    double value = 0.0;
    QString description;

    bool operator==(const ParameterOption&) const = default;
};

// One named bit of a bit-mask parameter, 0 the least significant.
struct ParameterBit {
    int index = 0;
    QString description;

    bool operator==(const ParameterBit&) const = default;
};

// English text to Chinese text.
using ParameterTranslations = QHash<QString, QString>;

// One parameter's description. A value: equal when every field is (the untranslated copy by
// its value).
struct ParameterMeta {
    QString name;
    std::optional<QString> group;
    QString category = QStringLiteral("Standard");
    std::optional<QString> shortDesc;
    std::optional<QString> longDesc;
    std::optional<QString> units;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> defaultValue;
    std::optional<int> decimalPlaces;
    std::optional<double> increment;
    bool rebootRequired = false;
    bool readOnly = false;
    std::vector<ParameterOption> options;
    std::vector<ParameterBit> bits;
    // Set only on a translated copy: the description as it was before translation.
    std::shared_ptr<const ParameterMeta> untranslated;

    bool operator==(const ParameterMeta& other) const;

    // The first option whose value equals `value` exactly; a NaN never matches.
    const ParameterOption* optionFor(double value) const;
    // A copy with its texts looked up, or this very description when nothing changed or it is
    // a translated copy already.
    ParameterMeta translated(const ParameterTranslations& table) const;
    // A copy with this default, in both language versions.
    ParameterMeta withDefault(double value) const;
};

// The descriptions of one vehicle's parameters. Immutable and shared: copies are the same
// object, and two instances are equal only when they are.
class ParameterMetadata {
  public:
    // The empty metadata: no entries, source none.
    ParameterMetadata();
    ParameterMetadata(std::vector<ParameterMeta> entries, ParameterMetadataSource source,
                      std::optional<QString> firmware = std::nullopt, std::optional<QString> warning = std::nullopt);

    // In insertion order.
    const std::vector<ParameterMeta>& entries() const { return _data->entries; }
    ParameterMetadataSource source() const { return _data->source; }
    const std::optional<QString>& firmware() const { return _data->firmware; }
    // An operator note that the descriptions are incomplete.
    const std::optional<QString>& warning() const { return _data->warning; }

    const ParameterMeta* operator[](const QString& name) const;
    bool isEmpty() const { return _data->entries.empty(); }
    int size() const { return static_cast<int>(_data->entries.size()); }
    bool hasDefaults() const;
    // The names whose change needs a reboot.
    QSet<QString> rebootParams() const;

    ParameterMetadata translated(const ParameterTranslations& table) const;
    // Defaults merged in: known names in place, unknown ones appended as bare descriptions.
    ParameterMetadata withDefaults(const std::vector<std::pair<QString, double>>& defaults) const;
    ParameterMetadata withWarning(QString warning) const;

    bool operator==(const ParameterMetadata& other) const { return _data == other._data; }

  private:
    struct Data {
        std::vector<ParameterMeta> entries;
        QHash<QString, int> index;
        ParameterMetadataSource source = ParameterMetadataSource::none;
        std::optional<QString> firmware;
        std::optional<QString> warning;
    };
    std::shared_ptr<const Data> _data;
};

// Reads the description file format. Malformed entries, elements and fields are skipped or
// read as absent; never throws.
ParameterMetadata parameterMetadataFromJson(const nlohmann::json& json, ParameterMetadataSource source);

// The translation asset (gzip JSON with a "strings" object) to its table. Throws
// std::runtime_error on a gzip, UTF-8 or JSON error or without "strings".
ParameterTranslations decodeParameterTranslations(const QByteArray& bytes);

// The part before the first "_" when that stands after position 0; else the name without its
// trailing digits, or the whole name when nothing would remain.
QString parameterGroupOf(const QString& name);

// The vehicle's internal bookkeeping parameter "_HASH_CHECK", which tables and files leave out.
bool isInternalParameter(const QString& name);

// The check of a value against its description; a missing type counts as real. Limits are
// inclusive; NaN passes.
std::optional<ParameterValueProblem> parameterValueProblem(const ParameterMeta* meta,
                                                           std::optional<ParameterType> type, double value);

// The shortest text that reads back as `value`, whole values with ".0"; an exponent from 1e21 up
// and below 1e-6 ("1e+21", "1e-7"); "NaN", "Infinity", "-Infinity".
QString realNumberText(double value);

}  // namespace kestrix

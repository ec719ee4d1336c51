#include "core/preferences.h"

#include "core/preferences_format.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace kestrix {

namespace {

[[noreturn]] void wrongType(const QString& key, const char* what) {
    throw PreferencesError("Preference \"" + key.toStdString() + "\" is not " + what);
}

// Text as the file holds it; a list (commas in an unquoted value) or a typed blob is not text.
QString asText(const QString& key, const QVariant& value, const char* what) {
    if (value.metaType().id() != QMetaType::QString) {
        wrongType(key, what);
    }
    return value.toString();
}

}  // namespace

QString Preferences::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

Preferences::Preferences(QString filePath)
    : _filePath(std::move(filePath)), _settings(std::make_unique<QSettings>(_filePath, preferencesFormat())) {
    // A file we could not read must not be written over either: that would drop the keys we
    // could not see.
    switch (_settings->status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        throw PreferencesError("Cannot read the preferences file " + _filePath.toStdString());
    case QSettings::FormatError:
        throw PreferencesError("The preferences file " + _filePath.toStdString() + " is malformed");
    }
}

Preferences::~Preferences() = default;

std::optional<QVariant> Preferences::value(const QString& key) const {
    if (!_settings->contains(key)) {
        return std::nullopt;
    }
    return _settings->value(key);
}

bool Preferences::contains(const QString& key) const { return _settings->contains(key); }

std::optional<QString> Preferences::getString(const QString& key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    return asText(key, *stored, "text");
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    const QString text = asText(key, *stored, "a bool");
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    wrongType(key, "a bool");
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    const QString text = asText(key, *stored, "an integer");
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || !decimal.match(text).hasMatch()) {
        wrongType(key, "an integer");
    }
    return number;
}

Preferences::Change Preferences::flag(QString key, bool value) {
    return {std::move(key), QVariant(value ? QStringLiteral("true") : QStringLiteral("false"))};
}

Preferences::Change Preferences::integer(QString key, qint64 value) {
    return {std::move(key), QVariant(QString::number(value))};
}

void Preferences::write(const std::vector<Change>& changes) {
    std::vector<Change> previous;
    previous.reserve(changes.size());
    for (const auto& change : changes) {
        previous.emplace_back(change.first, value(change.first));
    }
    const auto apply = [this](const Change& change) {
        if (change.second) {
            _settings->setValue(change.first, *change.second);
        } else {
            _settings->remove(change.first);
        }
    };
    for (const Change& change : changes) {
        apply(change);
    }
    // QSettings saves through a temporary file and a rename, and the format refuses a short
    // write, so a failed save leaves the old file in place.
    _settings->sync();
    if (_settings->status() != QSettings::NoError) {
        // QSettings keeps unsaved changes in a per-process cache of the file; put the old values
        // back so later reads and writes do not pick up what is reported here as not saved.
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            apply(*it);
        }
        throw PreferencesError("Cannot write the preferences file " + _filePath.toStdString());
    }
}

}  // namespace kestrix

#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QSettings;

namespace kestrix {

// A preferences file that cannot be read or written, or a value of the wrong type under a key.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application's key-value preferences: one INI file. Values are kept as text (booleans as
// true/false, integers in decimal) so the file stays readable and edits by hand read back the
// same way. Typed reads throw PreferencesError for a value of another type instead of
// guessing. Blocking file I/O: use it off the event loop, one short-lived instance per
// operation and thread; an instance reads the file once when it is made.
class Preferences {
public:
    // <application config folder>/preferences.ini.
    static QString defaultFilePath();

    // Throws PreferencesError when the file exists but cannot be read or parsed.
    explicit Preferences(QString filePath = defaultFilePath());
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const QString& filePath() const { return _filePath; }

    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;

    // One change: a value to store, or std::nullopt to remove the key.
    using Change = std::pair<QString, std::optional<QVariant>>;
    static Change text(QString key, const QString& value) { return {std::move(key), QVariant(value)}; }
    static Change flag(QString key, bool value);
    static Change integer(QString key, qint64 value);
    static Change removal(QString key) { return {std::move(key), std::nullopt}; }

    // Applies all changes in one atomic file write: afterwards the file holds all of them or,
    // when the write fails (PreferencesError), it is left exactly as it was.
    void write(const std::vector<Change>& changes);

private:
    std::optional<QVariant> value(const QString& key) const;

    QString _filePath;
    std::unique_ptr<QSettings> _settings;
};

}  // namespace kestrix

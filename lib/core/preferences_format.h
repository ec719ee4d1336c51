#pragma once

#include <QIODevice>
#include <QSettings>

namespace kestrix {

// The INI format of the preferences file, as QSettings writes and reads it for text values,
// with one difference that matters: a short write (a full disk) fails the save, so QSettings
// never commits a cut-off file over the old one. Files stay readable by QSettings::IniFormat
// and the other way round.
QSettings::Format preferencesFormat();

// Exposed for tests. Values come back as QString; a list (unquoted commas) as QStringList;
// a typed blob ("@Variant(…)", "@ByteArray(…)") as QByteArray, which no typed read accepts.
// Returns false for a file it cannot understand.
bool readPreferencesIni(QIODevice& device, QSettings::SettingsMap& map);
// Returns false when a value is not text or the device took fewer bytes than given.
bool writePreferencesIni(QIODevice& device, const QSettings::SettingsMap& map);

}  // namespace kestrix

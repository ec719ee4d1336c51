#pragma once

#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>
#include <stdexcept>

class QWidget;

namespace kestrix {

// The chosen file is larger than any parameter file.
class ParameterFileTooLarge : public std::runtime_error {
  public:
    ParameterFileTooLarge() : std::runtime_error("parameter file too large") {}
};

// The name with ".params" added already exists.
class ParameterFileExists : public std::runtime_error {
  public:
    ParameterFileExists() : std::runtime_error("parameter file exists") {}
};

inline constexpr qint64 kMaxParameterFileBytes = 5 * 1024 * 1024;

// The file as UTF-8 text. Throws ParameterFileTooLarge before reading a file over 5 MiB, and
// std::runtime_error when it cannot be read or is not UTF-8. Blocking.
QString readParameterFileText(const QString& path);

// The path a chosen save name is written to: as chosen when it ends in ".params" (any case),
// else with ".params" added, which must not exist yet (ParameterFileExists).
QString parameterFileSavePath(const QString& chosen);

// Replaces the file's content atomically: a temporary file beside it is written, flushed to disk
// and renamed over it, so a failed write leaves the old file as it was. Throws
// std::runtime_error with the reason. Blocking.
void writeParameterFileText(const QString& path, const QString& text);

// Asks for a file and reads it on a worker; none when the operator cancels. Throws as
// readParameterFileText.
QCoro::Task<std::optional<QString>> openParameterFile(QWidget* parent);

// Asks for a name (suggested: `suggestedName`) and writes the text there on a worker; false
// when the operator cancels. Throws as parameterFileSavePath and writeParameterFileText.
QCoro::Task<bool> saveParameterFile(QWidget* parent, QString text, QString suggestedName);

}  // namespace kestrix

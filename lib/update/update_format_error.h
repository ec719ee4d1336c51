#pragma once

#include <QString>
#include <stdexcept>

namespace kestrix {

// A version text or update feed that breaks the update rules. The message is the operator-free
// technical text; `source` is the offending input when there is one.
class UpdateFormatError : public std::runtime_error {
  public:
    explicit UpdateFormatError(const QString& message, QString source = {})
        : std::runtime_error(message.toStdString()), _message(message), _source(std::move(source)) {}

    const QString& message() const { return _message; }
    const QString& source() const { return _source; }

  private:
    QString _message;
    QString _source;
};

}  // namespace kestrix

#pragma once

#include <QString>
#include <stdexcept>

namespace kestrix {

// A request the binding refuses before calling the core: what() is the message alone, name()
// the argument it is about.
class ArgumentError : public std::invalid_argument {
  public:
    ArgumentError(QString name, const QString& message)
        : std::invalid_argument(message.toStdString()), _name(std::move(name)) {}
    const QString& name() const { return _name; }
    QString message() const { return QString::fromStdString(what()); }

  private:
    QString _name;
};

}  // namespace kestrix

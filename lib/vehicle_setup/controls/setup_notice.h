#pragma once

#include <QColor>
#include <QFrame>

namespace kestrix {

// A full-width strip: the colour at 15 % behind a warning sign in the colour and a wrapping text.
class SetupNotice : public QFrame {
    Q_OBJECT
  public:
    SetupNotice(QColor color, const QString& text, QWidget* parent = nullptr);
    QString text() const { return _text; }

  private:
    QString _text;
};

}  // namespace kestrix

#pragma once

#include <QColor>
#include <QFrame>

namespace kestrix {

enum class NoticeIcon { warning, noSignal };

// A full-width band tinted with its colour at 15 %, a 16-unit icon in the colour and a text.
class IconNotice : public QFrame {
    Q_OBJECT
  public:
    IconNotice(QColor color, NoticeIcon icon, const QString& text, QWidget* parent = nullptr);
    QString text() const { return _text; }

  private:
    QString _text;
};

}  // namespace kestrix

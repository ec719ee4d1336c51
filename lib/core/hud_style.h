#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace kestrix {

// The head-up value font at a pixel size (the theme's value style otherwise).
QFont hudValueFont(int pixelSize = 18);
// The head-up label font at a pixel size, with its letter spacing.
QFont hudLabelFont(int pixelSize = 10, double letterSpacing = 1.5);
// The theme's head-up label colour.
QColor hudLabelColor();

// The caption line of the strip's items: a short bar in the accent colour, then the caption
// in upper case in the head-up label style.
class HudCaption {
  public:
    static constexpr double kHeight = 12.0;

    HudCaption() = default;
    HudCaption(const QString& text, const QColor& accent);

    double width() const { return _width; }
    void paint(QPainter& painter, QPointF topLeft, double maxWidth) const;

    bool operator==(const HudCaption& other) const {
        return _text == other._text && _accent == other._accent;
    }

  private:
    QString _text;
    QColor _accent;
    double _width = 0;
};

}  // namespace kestrix

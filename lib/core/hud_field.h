#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/hud_style.h"
#include "core/status_icon.h"

namespace kestrix {

// What one labelled value of the head-up strip shows.
struct HudFieldContent {
    QString label;
    QString value;
    // The value's colour, the caption's accent and the icon's colour unless iconColor is given.
    QColor valueColor = Qt::white;
    int width = 104;
    int maxLines = 1;
    std::optional<int> fontSize = {};  // none keeps the head-up value size
    StatusIcon icon = StatusIcon::none;
    std::optional<QColor> iconColor = {};

    bool operator==(const HudFieldContent&) const = default;
};

// A labelled value of fixed width: the caption line over the icon and value, scaled down
// (never up) to fit the width.
class HudField : public QWidget {
    Q_OBJECT

  public:
    explicit HudField(HudFieldContent content, QWidget* parent = nullptr);

    const HudFieldContent& content() const { return _content; }
    // Repaints only when the content differs.
    void setContent(HudFieldContent content);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void measure();

    HudFieldContent _content;
    HudCaption _caption;
    QStringList _lines;
    QFont _valueFont;
    QSizeF _rowSize;
    double _lineHeight = 0;
};

}  // namespace kestrix

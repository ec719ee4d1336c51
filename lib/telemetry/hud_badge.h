#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/hud_style.h"

namespace kestrix {

struct HudBadgeContent {
    QString label;
    QString text;
    QColor color = Qt::white;
    int width = 72;
    QString tooltip = {};  // used only with a tap action

    bool operator==(const HudBadgeContent&) const = default;
};

// A caption over a short text on a box tinted with the colour and edged in it on the left.
// With a tap action it is a button: click cursor, tooltip, taps anywhere on it.
class HudBadge : public QWidget {
    Q_OBJECT

  public:
    explicit HudBadge(HudBadgeContent content, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    const HudBadgeContent& content() const { return _content; }
    void setContent(HudBadgeContent content);
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return static_cast<bool>(_onTap); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void applyInteraction();

    HudBadgeContent _content;
    HudCaption _caption;
    std::function<void()> _onTap;
    bool _pressed = false;
};

}  // namespace kestrix

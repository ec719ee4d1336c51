#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "core/hud_style.h"

namespace kestrix {

struct HudLinkStatusContent {
    QString text;
    QColor color = Qt::white;
    int width = 104;

    bool operator==(const HudLinkStatusContent&) const = default;
};

// The link item of the strip: a glowing lamp in the link colour beside the caption "連線"
// and the link text.
class HudLinkStatus : public QWidget {
    Q_OBJECT

  public:
    explicit HudLinkStatus(HudLinkStatusContent content, QWidget* parent = nullptr);

    const HudLinkStatusContent& content() const { return _content; }
    void setContent(HudLinkStatusContent content);

    QSize sizeHint() const override;

    // The least width that shows this text unclipped.
    static int widthToShow(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HudLinkStatusContent _content;
    HudCaption _caption;
};

}  // namespace kestrix

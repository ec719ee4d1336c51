#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QSize>
#include <functional>

class QPainter;

namespace kestrix {

// The outlined "AI" button beside an error message that asks the AI assistant for causes and
// remedies. Without an action (the assistant is not available) it is disabled and says why.
class AskAiButton : public QAbstractButton {
    Q_OBJECT

  public:
    static const QString kAskTooltip;
    static const QString kNoKeyTooltip;

    explicit AskAiButton(std::function<void()> onAsk = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The button's look, shared with lists that paint their rows themselves.
    static QSize paintedSize(const QFont& base);
    static void paint(QPainter& painter, const QRectF& box, const QFont& base, bool enabled, bool hovered);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrix

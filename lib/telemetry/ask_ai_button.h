#pragma once

#include <QPushButton>
#include <functional>

namespace kestrix {

// The outlined "AI" button beside an error message that asks the AI assistant for causes and
// remedies. Without an action (the assistant is not available) it is disabled and says why.
class AskAiButton : public QPushButton {
    Q_OBJECT

  public:
    static const QString kAskTooltip;
    static const QString kNoKeyTooltip;

    explicit AskAiButton(std::function<void()> onAsk = {}, QWidget* parent = nullptr);
};

}  // namespace kestrix

#pragma once

#include <QWidget>
#include <functional>

namespace kestrix {

class TuningRadioLabel;

// A tappable radio label: the area takes the tap and calls the action; a disabled choice
// ignores taps. The owner's state says which choice is selected.
class TuningRadioChoice final : public QWidget {
    Q_OBJECT

  public:
    TuningRadioChoice(const QString& label, std::function<void()> action, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QString label() const { return _label; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString _label;
    std::function<void()> _action;
    TuningRadioLabel* _radio = nullptr;
    bool _selected = false;
};

}  // namespace kestrix

#pragma once

#include <QAbstractButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace kestrix {

// An amber warning strip: icon, then the text, wrapped.
class TuningNotice final : public QWidget {
    Q_OBJECT

  public:
    explicit TuningNotice(const QString& text, QWidget* parent = nullptr);
    QString text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The small grey button of the tuning screens. Without an action it is faded and ignores taps.
class TuningGreyButton final : public QAbstractButton {
    Q_OBJECT

  public:
    TuningGreyButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(_action); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void()> _action;
};

// A radio mark and its label. It only shows the choice: the owner puts it in a tappable area
// that carries the action, so it lets mouse presses through.
class TuningRadioLabel final : public QRadioButton {
    Q_OBJECT

  public:
    TuningRadioLabel(const QString& label, bool selected, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrix

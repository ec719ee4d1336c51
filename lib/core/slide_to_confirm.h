#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace kestrix {

class SlideToConfirmKnob;

// Stands before a write that can move motors or change the vehicle: the knob must be dragged
// to at least 0.92 of the track. Released earlier it jumps back; once confirmed the control
// stays confirmed and calls onConfirmed exactly once. A track not wider than its knob never
// confirms.
class SlideToConfirm : public QWidget {
    Q_OBJECT

public:
    static constexpr double kConfirmAt = 0.92;

    SlideToConfirm(QString label, std::function<void()> onConfirmed, QColor color, double height,
                   QWidget* parent = nullptr);

    double progress() const { return _progress; }
    bool isConfirmed() const { return _confirmed; }
    QWidget* knob() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SlideToConfirmKnob;
    void dragBy(double dx);
    void dragEnded();
    double travel() const;
    void placeKnob();

    QString _label;
    std::function<void()> _onConfirmed;
    QColor _color;
    int _height;
    double _progress = 0.0;
    bool _confirmed = false;
    SlideToConfirmKnob* _knob = nullptr;
};

}  // namespace kestrix

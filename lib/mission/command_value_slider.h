#pragma once

#include <QString>
#include <QWidget>

class QSlider;

namespace kestrix {

// The whole-number slider under a numeric entry: it stands at the entry's value (clamped; the
// minimum when the text is no number) and hands each move back, rounded, for the entry.
class CommandValueSlider : public QWidget {
    Q_OBJECT

public:
    CommandValueSlider(double minimum, double maximum, QString unit, QWidget* parent = nullptr);

    // Follows the entry's text without reporting a move.
    void setEntryText(const QString& text);
    // The value the slider stands at.
    double value() const { return _value; }
    QSlider* slider() const { return _slider; }

signals:
    // The operator moved the slider; the value is rounded half away from zero.
    void moved(double value);

private:
    double valueOfStep(int step) const;
    int stepOfValue(double value) const;
    QString withUnit(double value) const;
    void onSliderValueChanged(int step);
    void showDragValue();

    double _minimum;
    double _maximum;
    QString _unit;
    int _divisions;
    double _value;
    bool _following = false;
    QSlider* _slider;
};

}  // namespace kestrix

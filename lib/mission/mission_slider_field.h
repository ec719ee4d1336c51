#pragma once

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QSlider;

namespace kestrix {

class MissionFieldCaption;
class MissionNumberBox;

// A value within a closed range with a fixed number of fraction digits: a number box and a
// continuous slider. It shows the value it is given and reports a new one; an out-of-range
// model value shows "須在 min–max" and the thumb stays inside the range.
class MissionSliderField : public QWidget {
    Q_OBJECT

  public:
    struct Options {
        QString label;
        double min = 0;
        double max = 1;
        QString unit;
        int decimals = 0;
        // An on/off box before the caption that switches the field.
        bool hasOnOffBox = false;
    };

    explicit MissionSliderField(Options options, QWidget* parent = nullptr);

    void setValue(double value);
    void setFieldEnabled(bool enabled);
    void setLabel(const QString& label);

    double value() const { return _value; }
    bool fieldEnabled() const { return _enabled; }
    QString text() const;
    // Empty while there is no error.
    QString errorText() const;
    std::optional<double> dragValue() const { return _dragValue; }
    // The thumb's position as a value of the range.
    double thumbValue() const;

    MissionNumberBox* box() const { return _box; }
    QSlider* slider() const { return _slider; }
    QCheckBox* onOffBox() const { return _onOff; }
    QString format(double x) const;

  signals:
    void changed(double value);
    void enabledChanged(bool enabled);

  private:
    double rounded(double x) const;
    bool inRange(double x) const;
    void commit();
    // The thumb's value, rounded, written into the box and reported when it is new.
    void reportThumb();
    void refresh();
    void placeThumb(double x);

    Options _options;
    double _value = 0;
    bool _enabled = true;
    bool _shown = false;
    std::optional<double> _dragValue;
    QCheckBox* _onOff = nullptr;
    MissionFieldCaption* _caption;
    MissionNumberBox* _box;
    QLabel* _unit;
    QLabel* _error;
    QSlider* _slider;
    QLabel* _minText;
    QLabel* _maxText;
};

}  // namespace kestrix

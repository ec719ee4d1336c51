#pragma once

#include <QWidget>
#include <limits>

class QLabel;

namespace kestrix {

class MissionNumberBox;

// Whole metres. Every edit of the text that reads as an allowed whole number is reported at
// once; only the landing row allows zero and negative altitudes.
class MissionAltitudeField : public QWidget {
    Q_OBJECT

  public:
    explicit MissionAltitudeField(QWidget* parent = nullptr);

    void setAllowNonPositive(bool allow);
    void setValue(double value);

    QString text() const;
    QString errorText() const;
    MissionNumberBox* box() const { return _box; }

    static QString format(double value, bool allowNonPositive);

  signals:
    void changed(double altitudeM);

  private:
    void onEdited(const QString& text);
    void refresh();

    double _value = std::numeric_limits<double>::quiet_NaN();
    bool _allowNonPositive = false;
    MissionNumberBox* _box;
    QLabel* _error;
};

}  // namespace kestrix

#pragma once

#include <QWidget>
#include <utility>
#include <vector>

class QComboBox;

namespace kestrix {

class MissionFieldCaption;

// A caption and a drop-down list over the members of an enumeration, given as their integer
// values with display texts in list order.
class MissionDropdownField : public QWidget {
    Q_OBJECT

  public:
    MissionDropdownField(const QString& label, std::vector<std::pair<int, QString>> items,
                         QWidget* parent = nullptr);

    void setValue(int value);
    void setFieldEnabled(bool enabled);
    int value() const { return _value; }
    QComboBox* list() const { return _list; }
    // Chooses the entry of `value` as the operator would.
    void choose(int value);

  signals:
    void changed(int value);

  private:
    std::vector<std::pair<int, QString>> _items;
    int _value = 0;
    MissionFieldCaption* _caption;
    QComboBox* _list;
};

}  // namespace kestrix

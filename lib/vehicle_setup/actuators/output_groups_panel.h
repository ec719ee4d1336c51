#pragma once

#include <QWidget>
#include <vector>

#include "vehicle_setup/actuators/actuator_config.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kestrix {

class FieldScope;
class VehicleConfigBloc;

// "Actuator Outputs": one tab per output group and, for the chosen group, its configure and
// timer settings and one channel table per subgroup. The tab choice survives new groups.
class OutputGroupsPanel : public QWidget {
    Q_OBJECT
  public:
    OutputGroupsPanel(VehicleConfigBloc* bloc, std::vector<OutputGroup> groups, QWidget* parent = nullptr,
                      double zoom = 1.0);

    // Follows new groups: the controls stay (and keep the focus) while only values change.
    void setGroups(std::vector<OutputGroup> groups);
    // Whether "Identify & Assign Motors" is shown, and whether it can be pressed.
    void setIdentify(bool shown, bool enabled);
    void select(int index);
    // The tab shown: the chosen one, held inside the groups.
    int selectedIndex() const;
    QPushButton* identifyButton() const { return _identify; }

  signals:
    void identifyRequested();

  private:
    void rebuild();
    QWidget* groupContent(const OutputGroup& group);
    QWidget* subgroupTable(const OutputSubgroup& subgroup);
    FieldScope* control(const EditableField& field, int numberWidth, int choiceWidth, QWidget* parent);
    void restyleIdentify();

    VehicleConfigBloc* _bloc;
    std::vector<OutputGroup> _groups;
    double _zoom;
    int _selected = 0;
    bool _identifyShown = false;
    bool _identifyEnabled = false;
    QVBoxLayout* _layout;
    QWidget* _built = nullptr;
    QPushButton* _identify = nullptr;
    // The shown group's controls in the order of outputGroupFields().
    std::vector<FieldScope*> _controls;
};

// A group's fields in the order the panel shows them.
std::vector<EditableField> outputGroupFields(const OutputGroup& group);

// The header of a channel table column; the reversed header depends on the first channel.
QString outputColumnHeader(OutputColumn column, const OutputSubgroup& subgroup);

}  // namespace kestrix

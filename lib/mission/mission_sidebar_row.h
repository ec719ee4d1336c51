#pragma once

#include <QWidget>
#include <functional>

#include "mission/mission_plan.h"
#include "mission/mission_point.h"

class QCheckBox;
class QLabel;

namespace kestrix {

class MissionAltitudeField;
class MissionCameraFields;
class MissionDropdownField;
class MissionSliderField;
class MissionSpeedField;

// What one row of the sidebar shows.
struct MissionRowContent {
    QString key;
    QString title;
    MissionPoint point;
    bool showSpeed = true;
    bool isWaypoint = false;
    bool hasCamera = false;
    bool isLanding = false;
    bool selected = false;
};

enum class MissionRowTab { settings, camera, adjust };

// One plan edit at the row's index; the sidebar applies it to the plan it was built with.
using MissionRowEdit = std::function<MissionPlan(const MissionPlan& plan, int row)>;

// One item of the plan in the sidebar: a header that selects and opens it, and when open a
// bar of three tabs whose fields edit the item. Keeps its open state and tab while the
// sidebar reuses it for the same key.
class MissionSidebarRow : public QWidget {
    Q_OBJECT

  public:
    explicit MissionSidebarRow(QWidget* parent = nullptr);

    void setContent(const MissionRowContent& content);
    const MissionRowContent& content() const { return _content; }

    bool isExpanded() const { return _expanded; }
    MissionRowTab tab() const { return _tab; }
    void setTab(MissionRowTab tab);
    // Taps the header as the operator would.
    void tapHeader();

    QWidget* header() const { return _header; }
    QWidget* deleteButton() const { return _deleteButton; }
    QWidget* tabBar() const { return _tabBar; }
    MissionDropdownField* kindField() const { return _kind; }
    MissionAltitudeField* altitudeField() const { return _altitude; }
    MissionSpeedField* speedField() const { return _speed; }
    MissionCameraFields* cameraFields() const { return _camera; }
    MissionSliderField* holdField() const { return _hold; }
    MissionSliderField* radiusField() const { return _radius; }
    QCheckBox* counterClockwiseBox() const { return _counterClockwise; }
    MissionSliderField* yawField() const { return _yaw; }
    MissionSliderField* delayField() const { return _delay; }
    // The note of the current tab, empty when it has fields.
    QString tabNote() const;

    // Called with the header tapped, the delete button pressed, and every edit.
    std::function<void()> onSelect;
    std::function<void()> onDelete;
    std::function<void(MissionRowEdit)> onEdit;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void edit(MissionRowEdit edit);

    MissionRowContent _content;
    bool _expanded = false;
    MissionRowTab _tab = MissionRowTab::settings;

    QWidget* _header;
    QLabel* _title;
    QWidget* _chevron;
    QWidget* _deleteButton;
    QWidget* _tabBar;
    QWidget* _body;
    QWidget* _settingsPage;
    QWidget* _kindHolder;
    MissionDropdownField* _kind;
    MissionAltitudeField* _altitude;
    QWidget* _speedHolder;
    MissionSpeedField* _speed;
    QWidget* _cameraPage;
    MissionCameraFields* _camera;
    QLabel* _cameraNote;
    QWidget* _adjustPage;
    QLabel* _adjustNote;
    QWidget* _adjustFields;
    MissionSliderField* _hold;
    QWidget* _loiterGroup;
    MissionSliderField* _radius;
    QCheckBox* _counterClockwise;
    MissionSliderField* _yaw;
    MissionSliderField* _delay;
};

}  // namespace kestrix

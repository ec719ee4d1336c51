#pragma once

#include <QFrame>
#include <memory>

#include "maps/basemap_bloc.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kestrix {

// The base-map block of the settings page: the choice as radio buttons (marking the chosen base
// map, not the one drawn), the pack download's progress, and, when the chosen base map is
// replaced by the satellite map, why, with a button to repair it where one helps.
class BasemapSettingsSection : public QFrame {
    Q_OBJECT

  public:
    explicit BasemapSettingsSection(std::shared_ptr<BasemapHolder> basemap, QWidget* parent = nullptr);

    QRadioButton* radio(BasemapKind kind) const { return _radios[static_cast<int>(kind)]; }
    QProgressBar* downloadProgress() const { return _progress; }
    QLabel* notice() const { return _notice; }
    QPushButton* repairButton() const { return _repair; }

  private:
    void render(const BasemapState& state);

    std::shared_ptr<BasemapHolder> _basemap;
    QRadioButton* _radios[3] = {};
    QLabel* _subtitles[3] = {};
    QButtonGroup* _group = nullptr;
    QProgressBar* _progress = nullptr;
    QWidget* _noticeRow = nullptr;
    QLabel* _notice = nullptr;
    QPushButton* _repair = nullptr;
    std::function<void()> _repairAction;
    Subscription _subscription;
};

}  // namespace kestrix

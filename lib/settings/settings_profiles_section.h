#pragma once

#include <QFrame>
#include <functional>

#include "core/connection_profile.h"

class QToolButton;
class QVBoxLayout;

namespace kestrix {

// The connection-profile block of the settings page: the add menu, the explanation and one row
// per profile of the draft with its switch, summary, problems, edit and delete.
class SettingsProfilesSection : public QFrame {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(LinkKind kind)> add;
        std::function<void(const ConnectionProfile& profile)> edit;
        std::function<void(const ConnectionProfile& profile)> remove;
        std::function<void(const QString& id, bool enabled)> toggle;
    };

    explicit SettingsProfilesSection(Actions actions, QWidget* parent = nullptr);

    void setProfiles(const ConnectionSettings& settings);
    QToolButton* addButton() const { return _add; }

  private:
    QWidget* buildTile(const ConnectionProfile& profile);

    Actions _actions;
    ConnectionSettings _shown;
    bool _rendered = false;
    QToolButton* _add = nullptr;
    QVBoxLayout* _rows = nullptr;
};

}  // namespace kestrix

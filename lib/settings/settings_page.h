#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "core/stream.h"
#include "maps/basemap_bloc.h"
#include "settings/settings_bloc.h"

class QLabel;
class QProgressBar;
class QScrollArea;

namespace kestrix {

class AiAssistantSettingsSection;
class SettingsAboutSection;
class SettingsHeader;
class SettingsProfilesSection;
class VideoSettingsSection;

// What the settings page needs besides its state holder.
struct SettingsPageContext {
    // The application's base-map holder; without one the base-map block is left out.
    std::shared_ptr<BasemapHolder> basemap;
    QString currentVersion;
    // Asks the update holder for a check the operator sees; none leaves the button disabled.
    std::function<void()> checkForUpdate;
    // Opens the profile editor; by default over the page's own page stack.
    std::function<QCoro::Task<std::optional<ConnectionProfile>>(QWidget* anchor, ConnectionProfile profile,
                                                                bool isNew)>
        openEditor;
    // Asks before a profile is deleted; by default a dialog.
    std::function<bool(QWidget* parent, const QString& name)> confirmDelete;
    // Microseconds since 1970 for new profile ids; by default the system's.
    std::function<qint64()> nowMicros;
};

// The full page on which the operator edits the connection profiles, the base map, live video
// and the AI assistant, and sees the version. Edits stay drafts in the holder until "存檔";
// the page then closes with true. "關閉" closes it with false and stores nothing.
class SettingsPage : public QWidget {
    Q_OBJECT

  public:
    SettingsPage(std::shared_ptr<SettingsHolder> bloc, SettingsPageContext context, Clock& clock = systemClock(),
                 QWidget* parent = nullptr);
    ~SettingsPage() override;

    SettingsHolder& bloc() const { return *_bloc; }
    bool isFinished() const { return _finished; }
    bool saved() const { return _saved; }

    SettingsHeader* header() const { return _header; }
    SettingsProfilesSection* profilesSection() const { return _profiles; }
    VideoSettingsSection* videoSection() const { return _video; }
    AiAssistantSettingsSection* aiSection() const { return _ai; }
    SettingsAboutSection* aboutSection() const { return _about; }
    QScrollArea* scrollArea() const { return _scroll; }
    // The transient message on show, empty when none.
    QString messageText() const;

    // The About block's update check is running.
    void setUpdateChecking(bool checking);
    // A short message at the foot of the page.
    void showMessage(const QString& text);

  signals:
    // Sent once: true after a save, false when closed without one.
    void finished(bool saved);

  protected:
    // Closing the window that hosts the page closes it without a result.
    void closeEvent(QCloseEvent* event) override;

  private:
    void render(const SettingsState& state);
    void finish(bool saved);
    QCoro::Task<void> add(LinkKind kind);
    QCoro::Task<void> edit(ConnectionProfile profile);
    void remove(const ConnectionProfile& profile);

    std::shared_ptr<SettingsHolder> _bloc;
    SettingsPageContext _context;
    Clock& _clock;
    Subscription _subscription;
    std::optional<SettingsState> _shown;
    bool _finished = false;
    bool _saved = false;

    QWidget* _loadingArea = nullptr;
    QProgressBar* _loading = nullptr;
    SettingsHeader* _header = nullptr;
    QScrollArea* _scroll = nullptr;
    SettingsProfilesSection* _profiles = nullptr;
    VideoSettingsSection* _video = nullptr;
    AiAssistantSettingsSection* _ai = nullptr;
    SettingsAboutSection* _about = nullptr;
    QLabel* _message = nullptr;
    TimerHandle _messageTimer;
};

}  // namespace kestrix

#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "link/profile_editor_bloc.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace kestrix {

class DecoratedField;
class SettingsHeader;

// The full-page form that adds or edits one connection profile: name, link kind, and for UDP
// and TCP the address and port; a serial profile only explains that ports and speeds are found
// automatically. Each field shows its problem under it. The page closes once: with the
// accepted profile after the first valid confirmation, or with nothing on "取消".
class ConnectionProfileEditorPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxFormWidth = 560;

    explicit ConnectionProfileEditorPage(std::shared_ptr<ProfileEditorBloc> bloc, QWidget* parent = nullptr);

    // The accepted profile; none before, and after a cancel.
    const std::optional<ConnectionProfile>& result() const { return _result; }
    bool isFinished() const { return _finished; }
    SettingsHeader* header() const { return _header; }

  signals:
    // Sent once, when the page is to be closed; result() tells how.
    void finished();

  private:
    void render(const ProfileEditorState& state);
    void buildKindPart(const ProfileEditorState& state);
    void refreshErrors(const ProfileEditorState& state);
    // Out of line: inlining the event's copy into each lambda trips a false uninitialised
    // warning of GCC 12 in sanitizer builds.
    void send(ProfileEditorEvent event);
    void finish(std::optional<ConnectionProfile> result);

    std::shared_ptr<ProfileEditorBloc> _bloc;
    Subscription _subscription;
    SettingsHeader* _header = nullptr;
    QLineEdit* _name = nullptr;
    DecoratedField* _nameField = nullptr;
    QComboBox* _kind = nullptr;
    QVBoxLayout* _form = nullptr;
    QWidget* _kindPart = nullptr;
    QLineEdit* _address = nullptr;
    DecoratedField* _addressField = nullptr;
    QLineEdit* _port = nullptr;
    DecoratedField* _portField = nullptr;
    LinkKind _shownKind = LinkKind::udp;
    bool _hadResult = false;
    bool _finished = false;
    std::optional<ConnectionProfile> _result;
};

}  // namespace kestrix

#pragma once

#include <QString>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

#include "core/bloc.h"
#include "core/connection_profile.h"

namespace kestrix {

// The operator text of a profile problem; the settings page shows them too.
QString profileIssueText(ProfileIssue issue);

// The profile editor's working copy as typed.
struct ProfileEditorState {
    ConnectionProfile profile;  // name and address as typed, untrimmed
    bool isNew = false;         // the page adds a profile (only the title depends on it)
    bool submitAttempted = false;
    std::optional<ConnectionProfile> result;  // the accepted profile; never cleared once set

    bool operator==(const ProfileEditorState&) const = default;

    std::vector<ProfileIssue> issues() const { return profile.issues(); }
    // The text of the first issue of `watched`, in that order, that is on show: every issue
    // once confirm was pressed; before that all but the empty name and the empty host, so
    // empty fields are not flagged early while a malformed address or port is.
    std::optional<QString> fieldError(std::initializer_list<ProfileIssue> watched) const;
};

struct ProfileKindChanged {
    LinkKind kind = LinkKind::udp;
    bool operator==(const ProfileKindChanged&) const = default;
};
struct ProfileNameChanged {
    QString name;
    bool operator==(const ProfileNameChanged&) const = default;
};
struct ProfileAddressChanged {
    QString address;
    bool operator==(const ProfileAddressChanged&) const = default;
};
struct ProfilePortChanged {
    QString text;
    bool operator==(const ProfilePortChanged&) const = default;
};
struct ProfileSubmitted {
    bool operator==(const ProfileSubmitted&) const = default;
};
using ProfileEditorEvent = std::variant<ProfileKindChanged, ProfileNameChanged, ProfileAddressChanged,
                                        ProfilePortChanged, ProfileSubmitted>;

// The port as typed: an optional sign and decimal digits, or hex digits after 0x, with
// surrounding white space; 0 for anything else (empty, letters, too large).
int parsePortText(const QString& text);

// Holds the working copy of one profile. Confirming trims the name (and the address of
// network profiles, which serial profiles lose with their speed) and sets `result` when the
// profile is valid; otherwise every problem shows and the page stays.
class ProfileEditorBloc : public Bloc<ProfileEditorState, ProfileEditorEvent> {
  public:
    ProfileEditorBloc(ConnectionProfile profile, bool isNew);

  private:
    void onKindChanged(const ProfileKindChanged& event, Emitter<ProfileEditorState> emitter);
    void onNameChanged(const ProfileNameChanged& event, Emitter<ProfileEditorState> emitter);
    void onAddressChanged(const ProfileAddressChanged& event, Emitter<ProfileEditorState> emitter);
    void onPortChanged(const ProfilePortChanged& event, Emitter<ProfileEditorState> emitter);
    void onSubmitted(const ProfileSubmitted& event, Emitter<ProfileEditorState> emitter);
};

}  // namespace kestrix

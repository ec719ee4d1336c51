/*
 * Holds the editing logic for one connection profile. Each change event copies the current state,
 * alters the profile and emits the copy, while validation messages are derived from that state on
 * demand. Submitting trims the profile, turns on the messages about empty fields and, if the
 * profile is valid, places it in the state as the result.
 */
#include "link/profile_editor_bloc.h"

#include <algorithm>
#include <limits>

namespace kestrix {

QString profileIssueText(ProfileIssue issue) {
    switch (issue) {
        case ProfileIssue::nameEmpty:
            return QStringLiteral("請輸入名稱");
        case ProfileIssue::hostEmpty:
            return QStringLiteral("請輸入 IP");
        case ProfileIssue::hostInvalid:
            return QStringLiteral("IP 格式錯誤（例：192.168.1.10）");
        case ProfileIssue::portOutOfRange:
            return QStringLiteral("Port 須為 1–65535");
    }
    // Reached only with a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new issue has no text.
    return {};
}

// The order of `watched` sets the priority, and the first issue that may be shown wins. Empty name
// and empty host stay hidden until a submit attempt, so a fresh form does not open with errors; a
// malformed host or a bad port shows at once.
std::optional<QString> ProfileEditorState::fieldError(std::initializer_list<ProfileIssue> watched) const {
    const std::vector<ProfileIssue> present = issues();
    for (ProfileIssue issue : watched) {
        if (std::find(present.begin(), present.end(), issue) == present.end()) continue;
        const bool shown =
            submitAttempted || (issue != ProfileIssue::nameEmpty && issue != ProfileIssue::hostEmpty);
        if (shown) return profileIssueText(issue);
    }
    return std::nullopt;
}

// Accepts surrounding blanks, one sign and a 0x prefix; text that is not a number gives 0. "
// 0x1F90 " gives 8080, "80a" gives 0. The port range is not checked here: "70000" comes back as
// 70000.
int parsePortText(const QString& text) {
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays in base 10 and gives 0 at
    // the x.
    if (rest.size() > 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        base = 16;
        rest = rest.mid(2);
    }
    if (rest.isEmpty()) return 0;
    // Each character is checked first because toLongLong would itself accept a sign, letting "+-5"
    // through. The limit of 128 keeps out digits of other scripts, which isDigit() also accepts.
    for (QChar c : rest) {
        const bool digit = base == 10 ? c.isDigit() && c.unicode() < 128
                                      : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!digit) return 0;
    }
    bool ok = false;
    const qlonglong value = rest.toLongLong(&ok, base);
    if (!ok) return 0;
    const qlonglong signedValue = negative ? -value : value;
    // Checked before the cast, which would otherwise change the value: 3000000000 fits qlonglong
    // but not int, so it gives 0.
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(signedValue);
}

ProfileEditorBloc::ProfileEditorBloc(ConnectionProfile profile, bool isNew)
    : Bloc(ProfileEditorState{std::move(profile), isNew, false, std::nullopt}) {
    on<ProfileKindChanged>(&ProfileEditorBloc::onKindChanged, EventConcurrency::sequential);
    on<ProfileNameChanged>(&ProfileEditorBloc::onNameChanged, EventConcurrency::sequential);
    on<ProfileAddressChanged>(&ProfileEditorBloc::onAddressChanged, EventConcurrency::sequential);
    on<ProfilePortChanged>(&ProfileEditorBloc::onPortChanged, EventConcurrency::sequential);
    on<ProfileSubmitted>(&ProfileEditorBloc::onSubmitted, EventConcurrency::sequential);
}

void ProfileEditorBloc::onKindChanged(const ProfileKindChanged& event, Emitter<ProfileEditorState> emitter) {
    const ConnectionProfile& old = state().profile;
    // Choosing the same kind again must stop here, or the rebuild below would discard the address
    // and port already entered.
    if (event.kind == old.kind) return;
    // The name follows the kind only while it is still the old kind's default; a name the operator
    // typed is kept.
    const QString name =
        old.name == linkKindDefaultName(old.kind) ? linkKindDefaultName(event.kind) : old.name;
    ProfileEditorState next = state();
    // Built anew from id, kind and name, so the old kind's address and port are not carried over.
    // The enabled flag has to be passed on separately.
    next.profile = ConnectionProfile::create(old.id, event.kind, name).copyWith(std::nullopt, old.enabled);
    emitter(std::move(next));
}

void ProfileEditorBloc::onNameChanged(const ProfileNameChanged& event, Emitter<ProfileEditorState> emitter) {
    ProfileEditorState next = state();
    // Stored as typed; trimming waits for submission, so blanks are not removed while the operator
    // is still writing.
    next.profile.name = event.name;
    emitter(std::move(next));
}

void ProfileEditorBloc::onAddressChanged(const ProfileAddressChanged& event,
                                         Emitter<ProfileEditorState> emitter) {
    ProfileEditorState next = state();
    next.profile.address = event.address;
    emitter(std::move(next));
}

void ProfileEditorBloc::onPortChanged(const ProfilePortChanged& event, Emitter<ProfileEditorState> emitter) {
    ProfileEditorState next = state();
    next.profile.port = parsePortText(event.text);
    emitter(std::move(next));
}

void ProfileEditorBloc::onSubmitted(const ProfileSubmitted&, Emitter<ProfileEditorState> emitter) {
    ConnectionProfile candidate = state().profile;
    candidate.name = candidate.name.trimmed();
    if (candidate.kind == LinkKind::serial) {
        // A serial profile is submitted without a device path or speed, whatever the state held
        // before.
        candidate.address.clear();
        candidate.baudRate = 0;
    } else {
        candidate.address = candidate.address.trimmed();
    }
    ProfileEditorState next = state();
    // The trimmed profile goes into the state even when invalid, so the messages judge the same
    // values as isValid(): a name of blanks alone becomes empty and is reported as such.
    next.profile = candidate;
    next.submitAttempted = true;
    if (candidate.isValid()) next.result = candidate;
    emitter(std::move(next));
}

}  // namespace kestrix

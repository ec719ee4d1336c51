#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "ai/settings/ai_assistant_settings.h"
#include "ai/settings/ai_assistant_settings_section.h"
#include "core/connection_profile.h"
#include "core/failure.h"
#include "core/video_settings.h"

namespace kestrix {

// The settings page's drafts and what it is doing. Nothing here is stored until a save.
struct SettingsState {
    ConnectionSettings draft{{ConnectionProfile{QStringLiteral("default-udp"), QStringLiteral("UDP"), LinkKind::udp,
                                                true, QString(), 14550, 0}}};
    VideoSettings videoDraft;
    AiAssistantSettings aiDraft;
    AiConnectionTest aiTest = AiConnectionTest::idle;
    std::optional<Failure> aiTestFailure;
    bool loading = true;
    bool saving = false;
    bool justSaved = false;
    std::optional<QString> saveError;
    // A stored value that could not be read and that the operator has not edited since:
    // saving leaves it alone, so no default replaces what is stored. The AI key and model
    // count apart, so editing one never writes the other's default.
    bool connectionUnread = false;
    bool videoUnread = false;
    bool aiKeyUnread = false;
    bool aiModelUnread = false;

    bool operator==(const SettingsState&) const = default;

    // Every enabled profile is valid, and video is off or its address is valid.
    bool canSave() const;
};

struct SettingsLoaded {};
struct ProfileAdded {
    ConnectionProfile profile;
};
struct ProfileUpdated {
    ConnectionProfile profile;
};
struct ProfileRemoved {
    QString id;
};
struct ProfileEnabledToggled {
    QString id;
    bool enabled = true;
};
struct VideoEnabledToggled {
    bool enabled = false;
};
struct VideoSourceChanged {
    VideoSource source = VideoSource::udpH264;
};
struct VideoUdpUrlChanged {
    QString udpUrl;
};
struct AiApiKeyChanged {
    QString apiKey;
};
struct AiModelChanged {
    AiModelOption model = AiModelOption::sonnet55;
};
struct AiConnectionTested {};
struct SettingsSaved {};

using SettingsEvent =
    std::variant<SettingsLoaded, ProfileAdded, ProfileUpdated, ProfileRemoved, ProfileEnabledToggled,
                 VideoEnabledToggled, VideoSourceChanged, VideoUdpUrlChanged, AiApiKeyChanged, AiModelChanged,
                 AiConnectionTested, SettingsSaved>;

}  // namespace kestrix

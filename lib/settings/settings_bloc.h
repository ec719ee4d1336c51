/*
 * Declares the state holder behind the settings page. Its constructor takes shared use cases that
 * read and store the three groups of settings, plus one that verifies the AI settings. Loading,
 * saving and the connection test run as coroutines that publish states through an Emitter, and the
 * void helpers take one group's value together with the caller's Emitter.
 */
#pragma once

#include <memory>

#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "core/bloc.h"
#include "link/link_use_cases.h"
#include "settings/settings_state.h"
#include "video/live_video_use_cases.h"

namespace kestrix {

using SettingsHolder = Bloc<SettingsState, SettingsEvent>;

// The settings page's drafts: loads the stored connection, video and AI settings, applies the
// page's edits and saves the three in that order. One per opening of the page.
class SettingsBloc : public SettingsHolder {
  public:
    SettingsBloc(std::shared_ptr<GetConnectionSettings> getConnection,
                 std::shared_ptr<SaveConnectionSettings> saveConnection, std::shared_ptr<GetVideoSettings> getVideo,
                 std::shared_ptr<SaveVideoSettings> saveVideo, std::shared_ptr<GetAiAssistantSettings> getAi,
                 std::shared_ptr<SaveAiAssistantSettings> saveAi,
                 std::shared_ptr<VerifyAiAssistantSettings> verifyAi);

  private:
    // Event and Emitter come by value so that the coroutine frame owns them; a reference parameter
    // could dangle once the handler is suspended.
    QCoro::Task<void> onLoaded(SettingsLoaded event, Emitter<SettingsState> out);
    QCoro::Task<void> onSaved(SettingsSaved event, Emitter<SettingsState> out);
    QCoro::Task<void> onAiTested(AiConnectionTested event, Emitter<SettingsState> out);
    // These are no tasks, so they can borrow the calling handler's Emitter by reference.
    void emitProfiles(QList<ConnectionProfile> profiles, Emitter<SettingsState>& out);
    void emitVideo(VideoSettings video, Emitter<SettingsState>& out);
    void emitAi(AiAssistantSettings ai, bool keyUnread, bool modelUnread, Emitter<SettingsState>& out);

    std::shared_ptr<GetConnectionSettings> _getConnection;
    std::shared_ptr<SaveConnectionSettings> _saveConnection;
    std::shared_ptr<GetVideoSettings> _getVideo;
    std::shared_ptr<SaveVideoSettings> _saveVideo;
    std::shared_ptr<GetAiAssistantSettings> _getAi;
    std::shared_ptr<SaveAiAssistantSettings> _saveAi;
    std::shared_ptr<VerifyAiAssistantSettings> _verifyAi;
};

}  // namespace kestrix

/*
 * Keeps drafts of the connection, video and AI settings, loads them, changes them by events and
 * saves them. Edits go through emitProfiles, emitVideo and emitAi, which clear justSaved and the
 * save error and maintain the unread flags. After a load these flags mark what could not be read;
 * until it is edited, onSaved leaves it out, so a draft that never came from storage does not
 * overwrite it. Handlers that wait check out.isDone afterwards and read state() again, because
 * other events may have changed it.
 */
#include "settings/settings_bloc.h"

#include <algorithm>

namespace kestrix {

// A disabled profile or disabled video may be incomplete without blocking the save, and an empty
// profile list passes. The AI draft plays no part here.
bool SettingsState::canSave() const {
    const bool profilesValid = std::all_of(draft.profiles.begin(), draft.profiles.end(),
                                           [](const ConnectionProfile& p) { return !p.enabled || p.isValid(); });
    return profilesValid && (!videoDraft.enabled || videoDraft.isValid());
}

SettingsBloc::SettingsBloc(std::shared_ptr<GetConnectionSettings> getConnection,
                           std::shared_ptr<SaveConnectionSettings> saveConnection,
                           std::shared_ptr<GetVideoSettings> getVideo, std::shared_ptr<SaveVideoSettings> saveVideo,
                           std::shared_ptr<GetAiAssistantSettings> getAi,
                           std::shared_ptr<SaveAiAssistantSettings> saveAi,
                           std::shared_ptr<VerifyAiAssistantSettings> verifyAi)
    : SettingsHolder(SettingsState{}),
      _getConnection(std::move(getConnection)),
      _saveConnection(std::move(saveConnection)),
      _getVideo(std::move(getVideo)),
      _saveVideo(std::move(saveVideo)),
      _getAi(std::move(getAi)),
      _saveAi(std::move(saveAi)),
      _verifyAi(std::move(verifyAi)) {
    on<SettingsLoaded>(&SettingsBloc::onLoaded);
    on<ProfileAdded>([this](const ProfileAdded& e, Emitter<SettingsState> out) {
        QList<ConnectionProfile> profiles = state().draft.profiles;
        profiles.append(e.profile);
        emitProfiles(std::move(profiles), out);
    });
    on<ProfileUpdated>([this](const ProfileUpdated& e, Emitter<SettingsState> out) {
        QList<ConnectionProfile> profiles = state().draft.profiles;
        for (ConnectionProfile& p : profiles) {
            // Matched by id, in place, so the profile keeps its position; an unknown id adds
            // nothing.
            if (p.id == e.profile.id) p = e.profile;
        }
        emitProfiles(std::move(profiles), out);
    });
    on<ProfileRemoved>([this](const ProfileRemoved& e, Emitter<SettingsState> out) {
        QList<ConnectionProfile> profiles = state().draft.profiles;
        profiles.removeIf([&](const ConnectionProfile& p) { return p.id == e.id; });
        emitProfiles(std::move(profiles), out);
    });
    on<ProfileEnabledToggled>([this](const ProfileEnabledToggled& e, Emitter<SettingsState> out) {
        QList<ConnectionProfile> profiles = state().draft.profiles;
        for (ConnectionProfile& p : profiles) {
            // The empty first argument stands for a field that is not being changed; the video
            // handlers below pass empty optionals in the same way.
            if (p.id == e.id) p = p.copyWith(std::nullopt, e.enabled);
        }
        emitProfiles(std::move(profiles), out);
    });
    on<VideoEnabledToggled>([this](const VideoEnabledToggled& e, Emitter<SettingsState> out) {
        emitVideo(state().videoDraft.copyWith(e.enabled), out);
    });
    on<VideoSourceChanged>([this](const VideoSourceChanged& e, Emitter<SettingsState> out) {
        emitVideo(state().videoDraft.copyWith(std::nullopt, e.source), out);
    });
    on<VideoUdpUrlChanged>([this](const VideoUdpUrlChanged& e, Emitter<SettingsState> out) {
        emitVideo(state().videoDraft.copyWith(std::nullopt, std::nullopt, e.udpUrl), out);
    });
    on<AiApiKeyChanged>([this](const AiApiKeyChanged& e, Emitter<SettingsState> out) {
        AiAssistantSettings ai = state().aiDraft;
        ai.apiKey = e.apiKey;
        // Only the key becomes the operator's own; the model keeps its unread flag, so a model
        // that could not be read is still left out of the save.
        emitAi(std::move(ai), false, state().aiModelUnread, out);
    });
    on<AiModelChanged>([this](const AiModelChanged& e, Emitter<SettingsState> out) {
        AiAssistantSettings ai = state().aiDraft;
        ai.model = e.model;
        emitAi(std::move(ai), state().aiKeyUnread, false, out);
    });
    // A test request that comes while another test is running is dropped instead of queued.
    on<AiConnectionTested>(&SettingsBloc::onAiTested, EventConcurrency::droppable);
    on<SettingsSaved>(&SettingsBloc::onSaved);
}

// The common end of the four profile events. An update or toggle whose id matches nothing yields
// an equal list, and a connection section that could not be read then stays unread and out of the
// next save.
void SettingsBloc::emitProfiles(QList<ConnectionProfile> profiles, Emitter<SettingsState>& out) {
    SettingsState next = state();
    // Only a real change of the list makes it the operator's own.
    if (profiles != next.draft.profiles) next.connectionUnread = false;
    next.draft = ConnectionSettings{std::move(profiles)};
    next.justSaved = false;
    next.saveError.reset();
    out(std::move(next));
}

void SettingsBloc::emitVideo(VideoSettings video, Emitter<SettingsState>& out) {
    SettingsState next = state();
    next.videoDraft = std::move(video);
    // Unlike with the profile list, every video event counts as an edit, even one that sets the
    // value already there.
    next.videoUnread = false;
    next.justSaved = false;
    next.saveError.reset();
    out(std::move(next));
}

// The caller decides both unread flags, because key and model are tracked separately. A test
// result belongs to the exact settings tested, so any edit sets it back to idle.
void SettingsBloc::emitAi(AiAssistantSettings ai, bool keyUnread, bool modelUnread,
                          Emitter<SettingsState>& out) {
    SettingsState next = state();
    next.aiDraft = std::move(ai);
    next.aiKeyUnread = keyUnread;
    next.aiModelUnread = modelUnread;
    next.aiTest = AiConnectionTest::idle;
    next.aiTestFailure.reset();
    next.justSaved = false;
    next.saveError.reset();
    out(std::move(next));
}

QCoro::Task<void> SettingsBloc::onLoaded(SettingsLoaded, Emitter<SettingsState> out) {
    // The three reads run side by side.
    QCoro::Task<Result<ConnectionSettings>> connectionTask = _getConnection->call();
    // A QCoro task starts running when it is called, so all three calls are made before the first
    // co_await; awaiting each call directly would run them one after another.
    QCoro::Task<Result<VideoSettings>> videoTask = _getVideo->call();
    QCoro::Task<Result<AiAssistantSettings>> aiTask = _getAi->call();
    const Result<ConnectionSettings> connection = co_await std::move(connectionTask);
    const Result<VideoSettings> video = co_await std::move(videoTask);
    const Result<AiAssistantSettings> ai = co_await std::move(aiTask);
    if (out.isDone()) co_return;
    SettingsState next = state();
    // A failed read keeps the draft that was there, and the flags below record that it did not
    // come from storage.
    if (connection) next.draft = *connection;
    if (video) next.videoDraft = *video;
    if (ai) next.aiDraft = *ai;
    next.connectionUnread = !connection;
    next.videoUnread = !video;
    next.aiKeyUnread = !ai;
    next.aiModelUnread = !ai;
    // There is room for one message only, so the first failure in the order connection, video, AI
    // wins: if video and AI both fail, the video message is shown.
    if (!connection) {
        next.saveError = connection.error().message;
    } else if (!video) {
        next.saveError = video.error().message;
    } else if (!ai) {
        next.saveError = ai.error().message;
    } else {
        next.saveError.reset();
    }
    next.loading = false;
    out(std::move(next));
}

QCoro::Task<void> SettingsBloc::onSaved(SettingsSaved, Emitter<SettingsState> out) {
    // The saving flag also turns away a second save while one is still waiting on a step.
    if (!state().canSave() || state().saving) co_return;
    {
        SettingsState next = state();
        next.saving = true;
        next.saveError.reset();
        out(std::move(next));
    }
    // Ends a save that failed. Saving has to go back to false here, or the check above would
    // refuse every later save.
    auto failed = [&](const Failure& failure) {
        SettingsState next = state();
        next.saving = false;
        next.saveError = failure.message;
        out(std::move(next));
    };
    // Each step saves the draft as it is when the step starts; a section that could not be read
    // and was not edited is left as stored.
    if (!state().connectionUnread) {
        const Result<void> saved = co_await _saveConnection->call(state().draft);
        if (out.isDone()) co_return;
        // Stops the sequence: sections saved before this one stay saved, and the next attempt
        // writes them again.
        if (!saved) co_return failed(saved.error());
    }
    if (!state().videoUnread) {
        const Result<void> saved = co_await _saveVideo->call(state().videoDraft);
        if (out.isDone()) co_return;
        if (!saved) co_return failed(saved.error());
    }
    if (!state().aiKeyUnread || !state().aiModelUnread) {
        // If the AI settings could not be read and only the key was edited since, this gives model
        // false and apiKey true.
        const AiSettingsParts parts{.model = !state().aiModelUnread, .apiKey = !state().aiKeyUnread};
        const Result<void> saved = co_await _saveAi->call(state().aiDraft, parts);
        if (out.isDone()) co_return;
        if (!saved) co_return failed(saved.error());
    }
    // Copied after the last wait, so edits made during the save stay in the drafts.
    SettingsState next = state();
    next.saving = false;
    next.justSaved = true;
    next.saveError.reset();
    out(std::move(next));
}

// Tests the draft, whether saved or not, and keeps a copy to compare with when the answer comes.
// After an edit, emitAi has already set the test back to idle, so an answer for the old settings
// is simply dropped. If the edit was undone in the meantime, the drafts match again and the answer
// counts.
QCoro::Task<void> SettingsBloc::onAiTested(AiConnectionTested, Emitter<SettingsState> out) {
    const AiAssistantSettings tested = state().aiDraft;
    {
        SettingsState next = state();
        next.aiTest = AiConnectionTest::testing;
        next.aiTestFailure.reset();
        out(std::move(next));
    }
    const Result<void> result = co_await _verifyAi->call(tested);
    if (out.isDone()) co_return;
    // An edit meanwhile has made this answer void.
    if (!(state().aiDraft == tested)) co_return;
    SettingsState next = state();
    if (result) {
        next.aiTest = AiConnectionTest::ok;
    } else {
        next.aiTest = AiConnectionTest::failed;
        next.aiTestFailure = result.error();
    }
    out(std::move(next));
}

}  // namespace kestrix

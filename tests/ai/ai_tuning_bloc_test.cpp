/*
 * Drives the tuning conversation's state holder by sending it events through a rig and then
 * reading the resulting state and the requests the rig recorded. An event such as a question moves
 * the state to sending, and the test decides when the answer arrives by settling it, so the
 * moments before, during and after a request can each be checked. The conversation tests cover
 * settings, context, pictures, cancelling and resetting; the saving tests cover writes, reopening,
 * deleting and renaming. Event order matters throughout, because a reset or a cancel makes results
 * that arrive afterwards irrelevant.
 */
#include <gtest/gtest.h>

#include "ai_tuning_fixture.h"

namespace kestrix {
namespace {

using test::AiTuningRig;
using test::answerWith;
using test::exchangeOf;
using test::pictureInput;

// Neither dereference is checked, so the failure must be set and must be one that carries an
// assistant kind. A plain native failure, like the keyring one below, is not a candidate for this
// helper.
AiAssistantFailureKind kindOf(const std::optional<Failure>& failure) { return *aiFailureKindOf(*failure); }

TEST(AiTuningBloc, OpeningReadsTheSettingsAndKeepsARunningConversationsModel) {
    AiTuningRig rig;
    EXPECT_EQ(rig.state().status, AiTuningStatus::loading);
    // A key made of blanks counts as no key: the settings load and the status becomes idle, yet
    // hasKey() stays false.
    rig.settings->settings = AiAssistantSettings{QStringLiteral(" "), AiModelOption::sonnet55};
    rig.open();
    EXPECT_EQ(rig.state().status, AiTuningStatus::idle);
    EXPECT_FALSE(rig.state().hasKey());

    // From here the stored model and the conversation's model are made to differ. The conversation
    // starts with sonnet55 stored, switches to opus55 and asks once. The store then says haiku55,
    // and reopening must still leave opus55, because an exchange already exists.
    rig.settings->settings = AiAssistantSettings{QStringLiteral("sk"), AiModelOption::sonnet55};
    rig.open();
    rig.add(AiTuningModelChanged{AiModelOption::opus55});
    rig.exchange(QStringLiteral("晃動"));
    ASSERT_EQ(rig.state().exchanges.size(), 1u);
    rig.settings->settings = AiAssistantSettings{QStringLiteral("sk"), AiModelOption::haiku55};
    rig.open();
    EXPECT_EQ(rig.state().settings->model, AiModelOption::opus55);
    // The request itself has to carry the switched model too, not just the state shown on screen.
    EXPECT_EQ(rig.tuning->asked.front().settings.model, AiModelOption::opus55);
}

// Reading the settings again may clear a missing-key failure, since a key may have been entered in
// between. A failure with another cause has to survive a later successful read, so the user still
// gets to see it.
TEST(AiTuningBloc, AMissingKeyFailureIsClearedByALaterReadOnlyWhenItWasThatFailure) {
    AiTuningRig rig;
    rig.settings->settings = fail(Failure::unknownNative(QStringLiteral("keyring locked")));
    rig.open();
    ASSERT_TRUE(rig.state().failure);
    rig.settings->settings = AiAssistantSettings{QStringLiteral("sk"), AiModelOption::sonnet55};
    rig.open();
    EXPECT_TRUE(rig.state().failure) << "only a missing-key failure goes away";
}

// The context is captured with the first question and reused, while the current values are taken
// anew for each question. That lets a later question show what changed since the conversation
// began.
TEST(AiTuningBloc, QuestionsTakeTheFirstContextAndSendTheCurrentValues) {
    AiTuningRig rig;
    rig.open();
    // The surrounding spaces are cut before the text becomes the pending question, which is why
    // the next checks compare against the bare sentence.
    rig.ask(QStringLiteral("  懸停時會左右晃動 "), {{QStringLiteral("MC_ROLLRATE_P"), 0.15}});
    EXPECT_EQ(rig.state().status, AiTuningStatus::sending);
    EXPECT_EQ(rig.state().pendingQuestion, QStringLiteral("懸停時會左右晃動"));
    rig.tuning->answers.settle(exchangeOf(QStringLiteral("懸停時會左右晃動"), answerWith({})));
    EXPECT_EQ(rig.state().status, AiTuningStatus::idle);
    EXPECT_FALSE(rig.state().pendingQuestion);

    rig.ask(QStringLiteral("還是會晃"), {{QStringLiteral("MC_ROLLRATE_P"), 0.12}});
    // The roll gain was 0.15 at the first question and is 0.12 now. The context must still say
    // 0.15 and currentValues 0.12; mixing the two would hide the change from the assistant.
    const AiTuningQuestion& second = rig.tuning->asked.back();
    EXPECT_EQ(second.context.parameters.values(), (ParameterValues{{QStringLiteral("MC_ROLLRATE_P"), 0.15}}));
    EXPECT_EQ(second.currentValues, (ParameterValues{{QStringLiteral("MC_ROLLRATE_P"), 0.12}}));
    EXPECT_EQ(second.history.size(), 1u);
}

TEST(AiTuningBloc, PicturesAloneAskTheFixedPictureQuestion) {
    AiTuningRig rig;
    rig.open();
    rig.add(AiTuningImagesAdded{{pictureInput(QStringLiteral("log.png"))}, 0});
    ASSERT_EQ(rig.state().attachments.size(), 1u);
    // Blank text is normally no question, but with a picture attached it is replaced by a fixed
    // sentence. On sending, the picture moves from attachments to pendingImages, so it is not left
    // in the composer.
    rig.ask(QStringLiteral("  "));
    ASSERT_EQ(rig.tuning->asked.size(), 1u);
    EXPECT_EQ(rig.tuning->asked[0].question, QStringLiteral("請依附上的圖片分析問題"));
    EXPECT_EQ(rig.tuning->asked[0].images.size(), 1u);
    EXPECT_EQ(rig.state().pendingImages.size(), 1u);
    EXPECT_TRUE(rig.state().attachments.empty());
}

TEST(AiTuningBloc, NothingIsAskedWhileAPictureIsPreparedOrWithTooManyPictures) {
    AiTuningRig rig;
    rig.open();
    // Holding pictures keeps the preparation unfinished until the test settles it, which opens the
    // window in which a question must be refused.
    rig.tuning->holdPictures = true;
    rig.add(AiTuningImagesAdded{{pictureInput(QStringLiteral("a.png"))}, 0});
    EXPECT_EQ(rig.state().preparingImages, 1);
    rig.ask(QStringLiteral("問題"));
    EXPECT_TRUE(rig.tuning->asked.empty());
    // Once settled, a.png becomes the first attachment. The five pictures added next bring the
    // total to six, the most a question may carry.
    rig.tuning->pictures.settle(AiImage{QStringLiteral("a.png"), QStringLiteral("image/png"), "x", 10, 10});
    EXPECT_EQ(rig.state().preparingImages, 0);
    rig.tuning->holdPictures = false;

    // A failed question hands six pictures back; a seventh added meanwhile breaks the limit.
    rig.add(AiTuningImagesAdded{{pictureInput("b"), pictureInput("c"), pictureInput("d"), pictureInput("e"),
                                 pictureInput("f")},
                                0});
    rig.ask(QStringLiteral("問題"));
    ASSERT_EQ(rig.tuning->asked.size(), 1u);
    // The six sent pictures are pending at this point, so the attachment list is empty and accepts
    // g. The failure then puts the six back in front of it: 6 + 1 = 7, with a.png first and g
    // last.
    rig.add(AiTuningImagesAdded{{pictureInput("g")}, 0});
    rig.tuning->answers.settle(fail(aiAssistantFailure("busy", AiAssistantFailureKind::overloaded)));
    EXPECT_EQ(rig.state().attachments.size(), 7u);
    EXPECT_EQ(rig.state().attachments.front().name, QStringLiteral("a.png"));
    EXPECT_EQ(rig.state().attachments.back().name, QStringLiteral("g"));
    EXPECT_TRUE(rig.state().tooManyAttachments());
    // With seven pictures against a limit of six the room is reported as 0, not as -1.
    EXPECT_EQ(rig.state().imageRoom(), 0);
    // The refusal leaves the request count at one and reports the reason in attachmentFailure,
    // separate from the failure of the question itself.
    rig.ask(QStringLiteral("再試"));
    EXPECT_EQ(rig.tuning->asked.size(), 1u);
    EXPECT_EQ(kindOf(rig.state().attachmentFailure), AiAssistantFailureKind::tooManyImages);
    EXPECT_EQ(rig.state().attachmentFailure->message, QStringLiteral("Too many pictures"));
}

TEST(AiTuningBloc, ACancelReturnsThePicturesFirstAndTheLateAnswerIsNeverShown) {
    AiTuningRig rig;
    rig.open();
    rig.add(AiTuningImagesAdded{{pictureInput("sent")}, 0});
    rig.ask(QStringLiteral("問題"));
    // This picture is added while the question is in flight, so cancelling has to merge two lists.
    // The sent one goes first, which keeps the order in which they were chosen.
    rig.add(AiTuningImagesAdded{{pictureInput("later")}, 0});
    rig.add(AiTuningCancelled{});
    EXPECT_EQ(rig.state().status, AiTuningStatus::idle);
    ASSERT_EQ(rig.state().attachments.size(), 2u);
    EXPECT_EQ(rig.state().attachments[0].name, QStringLiteral("sent"));
    EXPECT_EQ(rig.state().attachments[1].name, QStringLiteral("later"));
    EXPECT_FALSE(rig.state().context) << "no exchange yet: the next question takes a fresh context";
    // The answer is settled after the cancel on purpose. The request can still complete, but its
    // result no longer belongs to anything and must not become an exchange.
    rig.tuning->answers.settle(exchangeOf(QStringLiteral("問題"), answerWith({})));
    EXPECT_TRUE(rig.state().exchanges.empty());
}

// With no exchange completed there is nothing the old context has to stay consistent with. It is
// dropped, and the next question captures fresh values: A was 1 in the failed attempt and is 2 in
// the retry.
TEST(AiTuningBloc, AFailedFirstQuestionClearsTheContext) {
    AiTuningRig rig;
    rig.open();
    rig.ask(QStringLiteral("問題"), {{QStringLiteral("A"), 1}});
    rig.tuning->answers.settle(fail(aiAssistantFailure("x", AiAssistantFailureKind::network)));
    EXPECT_EQ(kindOf(rig.state().failure), AiAssistantFailureKind::network);
    EXPECT_FALSE(rig.state().context);
    rig.ask(QStringLiteral("問題"), {{QStringLiteral("A"), 2}});
    EXPECT_EQ(rig.tuning->asked.back().context.parameters.values(), (ParameterValues{{QStringLiteral("A"), 2}}));
    EXPECT_FALSE(rig.state().failure) << "a new question clears the failure";
}

TEST(AiTuningBloc, PicturesStopAtTheRoomAndAResetDropsThoseBeingPrepared) {
    AiTuningRig rig;
    rig.open();
    rig.add(AiTuningImagesAdded{{pictureInput("1"), pictureInput("2"), pictureInput("3"), pictureInput("4")}, 0});
    // Four are attached, so two of these four still fit. The first two are kept and the rest
    // refused with tooManyImages, instead of the batch being rejected as a whole.
    rig.add(AiTuningImagesAdded{{pictureInput("5"), pictureInput("6"), pictureInput("7"), pictureInput("8")}, 0});
    EXPECT_EQ(rig.state().attachments.size(), 6u) << "room for two of the second four";
    EXPECT_EQ(kindOf(rig.state().attachmentFailure), AiAssistantFailureKind::tooManyImages);
    // Removing a picture makes room again, so the complaint about too many goes away with it.
    rig.add(AiTuningImageRemoved{0});
    EXPECT_EQ(rig.state().attachments.size(), 5u);
    EXPECT_FALSE(rig.state().attachmentFailure);

    rig.tuning->holdPictures = true;
    rig.add(AiTuningConversationReset{});
    // The number after the pictures is the serial of the conversation they were chosen for. The
    // reset just above raised it from 0 to 1, so 1 is current here and stale after the next reset.
    rig.add(AiTuningImagesAdded{{pictureInput("x"), pictureInput("y"), pictureInput("z")}, 1});
    // Three pictures were offered but the count is 1, because they are prepared one after another
    // and x is still held.
    EXPECT_EQ(rig.state().preparingImages, 1);
    rig.add(AiTuningConversationReset{});
    EXPECT_EQ(rig.state().serial, 2);
    // x finishes after its conversation was reset. Its result is dropped, and the loop that would
    // have gone on to y and z stops as well.
    rig.tuning->pictures.settle(AiImage{QStringLiteral("x"), QStringLiteral("image/png"), "x", 10, 10});
    EXPECT_TRUE(rig.state().attachments.empty());
    EXPECT_EQ(rig.state().preparingImages, 0);
    EXPECT_EQ(rig.tuning->prepared.back(), QStringLiteral("x")) << "y and z were never prepared";
    // Pictures chosen for the old conversation are ignored.
    rig.tuning->holdPictures = false;
    rig.add(AiTuningImagesAdded{{pictureInput("old")}, 1});
    EXPECT_TRUE(rig.state().attachments.empty());
}

// The serial grows even when the name stays the same. A listener that compared only focusedParam
// could not notice a second press on the same parameter.
TEST(AiTuningBloc, FocusingTheSameParameterTwiceCountsTwice) {
    AiTuningRig rig;
    rig.add(AiTuningParamFocused{QStringLiteral("MC_ROLLRATE_P")});
    rig.add(AiTuningParamFocused{QStringLiteral("MC_ROLLRATE_P")});
    EXPECT_EQ(rig.state().focusSerial, 2);
    EXPECT_EQ(rig.state().focusedParam, QStringLiteral("MC_ROLLRATE_P"));
}

// ---- saving and reopening

TEST(AiTuningSaving, SaveShowsTheIdentityAtOnceThenTheWrittenSummary) {
    AiTuningRig rig;
    rig.open();
    rig.add(AiTuningSaveRequested{});
    EXPECT_FALSE(rig.state().saved) << "nothing to save";
    rig.exchange(QStringLiteral("  懸停時機身會\n緩慢左右晃動  "));
    // Holding the write separates the two stages of saving: the identity that is shown at once,
    // and the full summary that appears when the write has finished.
    rig.conversations->holdWrites = true;
    rig.add(AiTuningSaveRequested{});
    ASSERT_TRUE(rig.state().saved);
    // This is a copy, not a reference, since the state's summary is replaced when the write
    // completes and the id is needed again further down.
    const AiSavedConversationSummary first = *rig.state().saved;
    // The id is the creation time in milliseconds times 1000: 1772697849120 becomes
    // 1772697849120000. The title is the first question with its ends trimmed and the line break
    // turned into one space.
    EXPECT_EQ(first.id, QStringLiteral("1772697849120000")) << "microseconds of its creation time";
    EXPECT_EQ(first.createdAt.toMSecsSinceEpoch(), 1772697849120);
    EXPECT_EQ(first.title, QStringLiteral("懸停時機身會 緩慢左右晃動"));
    EXPECT_EQ(first.costUsd, 0.0);
    rig.conversations->held.settle(Result<void>{});
    EXPECT_GT(rig.state().saved->costUsd, 0.0);
    EXPECT_EQ(rig.state().saved->exchangeCount, 1);
    EXPECT_EQ(rig.conversations->files.size(), 1u);

    // Every later answer is written too.
    rig.conversations->holdWrites = false;
    rig.clock.advance(std::chrono::seconds(5));
    rig.exchange(QStringLiteral("追問"));
    EXPECT_EQ(rig.conversations->files.at(first.id).exchanges.size(), 2u);
    // Creation time plus the five seconds advanced: 1772697849120 + 5000 = 1772697854120. The file
    // keeps its id and gains a second exchange.
    EXPECT_EQ(rig.state().saved->updatedAt.toMSecsSinceEpoch(), 1772697854120);
}

TEST(AiTuningSaving, AFailedWriteIsRetriedUnderTheSameIdAndAResetDropsAWriteInFlight) {
    AiTuningRig rig;
    rig.open();
    rig.exchange(QStringLiteral("問題"));
    rig.conversations->failWrites = true;
    rig.add(AiTuningSaveRequested{});
    ASSERT_TRUE(rig.state().saveFailure);
    // The identity stays in the state even though the write failed. A retry one second later must
    // reuse it; an id made from the new time would leave two files for one conversation.
    const QString id = rig.state().saved->id;
    rig.conversations->failWrites = false;
    rig.clock.advance(std::chrono::seconds(1));
    rig.add(AiTuningSaveRequested{});
    EXPECT_FALSE(rig.state().saveFailure);
    EXPECT_EQ(rig.state().saved->id, id);

    rig.add(AiTuningConversationReset{});
    rig.exchange(QStringLiteral("新的"));
    rig.conversations->holdWrites = true;
    rig.add(AiTuningSaveRequested{});
    // The reset comes while the write is held. When the write then reports success, it must not
    // mark the new, empty conversation as saved.
    rig.add(AiTuningConversationReset{});
    rig.conversations->held.settle(Result<void>{});
    EXPECT_FALSE(rig.state().saved);
}

TEST(AiTuningSaving, OpeningTakesTheSavedModelAndIsRefusedWhileAsking) {
    AiTuningRig rig;
    rig.open();
    AiSavedConversation saved{QStringLiteral("42"), QStringLiteral("舊的對話"), QDateTime::fromMSecsSinceEpoch(1000),
                              QDateTime::fromMSecsSinceEpoch(2000), test::contextOf({{QStringLiteral("A"), 1}}),
                              {exchangeOf(QStringLiteral("q"), answerWith({}), {}, AiModelOption::haiku55)}};
    rig.conversations->files[saved.id] = saved;

    // A question in flight blocks opening, because its answer would otherwise land in a
    // conversation it was not asked in.
    rig.ask(QStringLiteral("進行中"));
    rig.add(AiTuningSavedConversationOpened{QStringLiteral("42")});
    EXPECT_FALSE(rig.state().saved);
    rig.tuning->answers.settle(exchangeOf(QStringLiteral("進行中"), answerWith({})));

    rig.add(AiTuningSavedConversationOpened{QStringLiteral("gone")});
    EXPECT_TRUE(rig.state().historyFailure);
    EXPECT_EQ(rig.state().exchanges.size(), 1u) << "the conversation on screen stays";

    rig.add(AiTuningSavedConversationOpened{QStringLiteral("42")});
    EXPECT_EQ(rig.state().saved->id, QStringLiteral("42"));
    EXPECT_EQ(rig.state().exchanges, saved.exchanges);
    EXPECT_EQ(rig.state().settings->model, AiModelOption::haiku55);
    // Opening replaces the conversation, so the serial moves on just as it does for a reset. The
    // next question then uses the saved model and sends the one saved exchange as history.
    EXPECT_EQ(rig.state().serial, 1);
    EXPECT_FALSE(rig.state().historyFailure);
    rig.ask(QStringLiteral("繼續"));
    EXPECT_EQ(rig.tuning->asked.back().settings.model, AiModelOption::haiku55);
    EXPECT_EQ(rig.tuning->asked.back().history.size(), 1u);
}

TEST(AiTuningSaving, DeletingTheConversationOnScreenKeepsItUnsaved) {
    AiTuningRig rig;
    rig.open();
    rig.exchange(QStringLiteral("問題"));
    rig.add(AiTuningSaveRequested{});
    rig.add(AiTuningSavedListRequested{});
    ASSERT_EQ(rig.state().savedList->size(), 1u);
    const QString id = rig.state().saved->id;
    rig.add(AiTuningSavedConversationDeleted{id});
    EXPECT_FALSE(rig.state().saved);
    EXPECT_TRUE(rig.state().savedList->empty());
    EXPECT_EQ(rig.state().exchanges.size(), 1u);
    // The id comes from the clock, so time has to pass before the second save can be told apart
    // from the deleted one.
    rig.clock.advance(std::chrono::seconds(3));
    rig.add(AiTuningSaveRequested{});
    EXPECT_NE(rig.state().saved->id, id) << "saving again makes a new file";
}

TEST(AiTuningSaving, RenamesCleanTheNameAndMoveOnlyTheConversationOnScreen) {
    AiTuningRig rig;
    rig.open();
    AiSavedConversation other{QStringLiteral("7"), QStringLiteral("另一段"), QDateTime::fromMSecsSinceEpoch(1000),
                              QDateTime::fromMSecsSinceEpoch(2000), test::contextOf({}),
                              {exchangeOf(QStringLiteral("q"), answerWith({}))}};
    rig.conversations->files[other.id] = other;
    rig.exchange(QStringLiteral("目前"));
    rig.add(AiTuningSaveRequested{});
    const QString current = rig.state().saved->id;
    rig.add(AiTuningSavedListRequested{});
    ASSERT_EQ(rig.state().savedList->size(), 2u);
    // The number of writes is kept so the two renames below can be shown to cause none. The first
    // equals the present title once trimmed, and the second is empty once trimmed.
    const std::size_t writes = rig.conversations->writes.size();

    rig.add(AiTuningSavedConversationRenamed{current, QStringLiteral("  目前  ")});
    rig.add(AiTuningSavedConversationRenamed{current, QStringLiteral("   ")});
    EXPECT_EQ(rig.conversations->writes.size(), writes) << "same title and blanks write nothing";

    rig.add(AiTuningSavedConversationRenamed{other.id, QStringLiteral("X500  懸停")});
    EXPECT_EQ(rig.conversations->files.at(other.id).title, QStringLiteral("X500 懸停"));
    // Renaming another conversation leaves its update time alone, so it keeps its second place in
    // the list. The double space inside the name is also reduced to one.
    EXPECT_EQ(rig.conversations->files.at(other.id).updatedAt, other.updatedAt);
    EXPECT_EQ((*rig.state().savedList)[1].title, QStringLiteral("X500 懸停")) << "keeps its place";

    rig.clock.advance(std::chrono::seconds(1));
    rig.add(AiTuningSavedConversationRenamed{current, QStringLiteral("新名字")});
    EXPECT_EQ(rig.state().saved->title, QStringLiteral("新名字"));
    EXPECT_EQ(rig.conversations->files.at(current).title, QStringLiteral("新名字"));
    EXPECT_EQ(rig.state().savedList->front().id, current);
}

}  // namespace
}  // namespace kestrix

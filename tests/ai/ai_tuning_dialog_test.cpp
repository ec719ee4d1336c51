/*
 * Shows the assistant's dialog and its parts as real widgets, operates them through clicks, key
 * events, pastes and drops, and checks what appears and what reaches the services. A rig supplies
 * the state holders, the dialog is built on them, and pumping the event loop lets queued work and
 * layout finish before a check. Actions travel from widget to state holder and come back as
 * rebuilt widgets, so children are found by object name. An answer stays open until a test settles
 * it. Several tests also save screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "ai/tuning/ai_answer_card.h"
#include "ai/tuning/ai_conversation_dialogs.h"
#include "ai/tuning/ai_dialog_controls.h"
#include "ai/tuning/ai_param_panel.h"
#include "ai/tuning/ai_tuning_composer.h"
#include "ai/tuning/ai_tuning_dialog.h"
#include "ai_tuning_screen_rig.h"
#include "core/service_registry.h"
#include "core/settings_page_opener.h"
#include "event_loop_turns.h"
#include "task_runner.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "screenshot_support.h"
#include "parameters/parameters_view.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/page/setup_parameters_source.h"

namespace kestrix {
namespace {

using test::AiScreenRig;
using test::exchangeOf;

// Searches the whole subtree by object name and type and gives null when nothing matches. Tests
// rely on that to tell a widget that does not exist from one that is merely hidden; the default
// type accepts any widget.
template <typename T = QWidget>
T* find(const QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// A missing label gives an empty string, so a comparison with expected text fails as an ordinary
// check instead of crashing the test run.
QString labelText(const QWidget* root, const QString& name) {
    auto* label = find<QLabel>(root, name);
    return label ? label->text() : QString();
}

}  // namespace
namespace test {
// Dialog widgets as a person sees them: shown, laid out, events handled.
struct ShownDialogFor {
    AiTuningDialog dialog;
    // The size is set before showing, so the first layout already has the width under test. The
    // dialog works on the rig's objects, so declare the rig first: locals are destroyed in reverse
    // order and the dialog then goes before it.
    ShownDialogFor(AiScreenRig& rig, QSize window) : dialog(rig.bloc, rig.setup, rig.parameters) {
        dialog.fitToWindow(window);
        dialog.show();
        pumpAi();
    }
};
}  // namespace test
namespace {
using ShownDialog = test::ShownDialogFor;

// The width decides two things separately: whether the panel stands beside the conversation or
// moves into a tab, and whether the header is compact. The 900 case lies between the two limits,
// with tabs but a full header.
TEST(AiTuningDialog, LayoutsFollowTheWidthAvailable) {
    AiScreenRig rig;
    struct Case {
        int window;
        bool sideBySide;
        bool compact;
    };
    for (const Case c : {Case{1000, true, false}, Case{800, false, true}, Case{900, false, false}}) {
        ShownDialog shown(rig, QSize(c.window, 800));
        EXPECT_EQ(shown.dialog.sideBySide(), c.sideBySide) << c.window;
        EXPECT_EQ(shown.dialog.tabbed(), !c.sideBySide) << c.window;
        EXPECT_EQ(shown.dialog.compactHeader(), c.compact) << c.window;
    }
}

// The dialog keeps its size rules when the window it belongs to is resized.
TEST(AiTuningDialog, FollowsTheWindowWhenItIsResized) {
    AiScreenRig rig;
    rig.settings->settings = AiAssistantSettings{QStringLiteral("sk"), AiModelOption::sonnet55};
    // A real parent window is needed here, since the dialog has to react to that window's resize
    // and not to a size handed over by the test.
    QWidget window;
    window.resize(1400, 900);
    window.show();
    AiTuningDialog* dialog = showAiTuningDialog(&window, rig.bloc, rig.setup, rig.parameters);
    test::pumpAi();
    // The height is 90 percent of the window in both checks (810 of 900, 540 of 600). The width is
    // not a fixed share: 1280 of 1400 here, 752 of 800 below.
    EXPECT_EQ(dialog->size(), QSize(1280, 810));
    EXPECT_TRUE(dialog->sideBySide());
    window.resize(800, 600);
    test::pumpAi();
    EXPECT_EQ(dialog->size(), QSize(752, 540));
    EXPECT_TRUE(dialog->tabbed());
    EXPECT_TRUE(dialog->compactHeader());
    dialog->close();
}

TEST(AiTuningDialog, WithoutAKeyOnlyTheSettingsAreOffered) {
    AiScreenRig rig;
    rig.settings->settings = AiAssistantSettings{};
    rig.open();
    test::DarkTheme theme;
    ShownDialog shown(rig, QSize(1000, 760));
    const AiTuningDialog& dialog = shown.dialog;
    // The notice is checked for existence and the other controls for visibility. The controls are
    // built either way and hidden while there is no key; the notice exists only as long as it is
    // needed.
    EXPECT_NE(find(&dialog, "ai-no-key"), nullptr);
    EXPECT_FALSE(find(&dialog, "ai-dialog-model")->isVisible());
    EXPECT_FALSE(dialog.composer()->isVisible());
    EXPECT_FALSE(dialog.pendingBar()->isVisible());
    // Dropping is switched off as well, otherwise pictures could be attached to a question that
    // cannot be sent.
    EXPECT_FALSE(dialog.dropZone()->dropEnabled());
    test::saveScreenshot(shown.dialog.grab().toImage(), "ai_tuning_no_key.png");

    // The settings page opens over the dialog; once it closes the key entered there counts.
    struct FakeOpener : SettingsPageOpener {
        std::function<void()> onOpen;
        std::vector<QWidget*> anchors;
        QCoro::Task<bool> open(QWidget* anchor) override {
            // The anchor is recorded to show that the page is opened over this dialog and not over
            // the window behind it.
            anchors.push_back(anchor);
            onOpen();
            co_return true;
        }
    };
    auto opener = std::make_shared<FakeOpener>();
    // Opening the page has the effect of a user entering a key: the stored settings change while
    // the page is open. The dialog must read them again afterwards to notice.
    opener->onOpen = [&] { rig.settings->settings = AiAssistantSettings{QStringLiteral("sk"), AiModelOption::opus55}; };
    // The registry is shared by the whole process, so it is emptied before the opener goes in and
    // again after the click. The opener's callback refers to this test's rig and must not remain
    // reachable once the test ends.
    sl().reset();
    sl().registerSingleton<SettingsPageOpener>(opener);
    find<QPushButton>(&dialog, "ai-dialog-open-settings")->click();
    test::pumpAi();
    sl().reset();
    EXPECT_EQ(opener->anchors, std::vector<QWidget*>{&shown.dialog});
    EXPECT_EQ(shown.dialog.noticeText(), QStringLiteral("設定已儲存"));
    test::pumpFor(30);
    test::saveScreenshot(shown.dialog.grab().toImage(), "ai_tuning_settings_saved.png");
    // The notice is gone, not hidden, and the controls now show the model that was stored together
    // with the key.
    EXPECT_EQ(find(&dialog, "ai-no-key"), nullptr);
    EXPECT_TRUE(dialog.composer()->isVisible());
    EXPECT_EQ(find<QComboBox>(&dialog, "ai-dialog-model")->currentText(), QStringLiteral("Claude Opus 5.5（最強）"));
}

TEST(AiTuningDialog, HeaderWhileAskingAndWithNothingAsked) {
    AiScreenRig rig;
    ShownDialog shown(rig, QSize(1000, 760));
    AiTuningDialog& dialog = shown.dialog;
    auto* model = find<QComboBox>(&dialog, "ai-dialog-model");
    auto* history = find<QToolButton>(&dialog, "ai-dialog-history");
    auto* fresh = find<QPushButton>(&dialog, "ai-dialog-new");
    auto* save = find<QToolButton>(&dialog, "ai-dialog-save");
    // With nothing asked there is nothing to discard, count or save, so the new and save buttons
    // are disabled and the usage text is hidden.
    EXPECT_FALSE(fresh->isEnabled());
    EXPECT_FALSE(find(&dialog, "ai-dialog-usage")->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_NE(find(&dialog, "ai-intro"), nullptr);

    dialog.composer()->field()->setPlainText(QStringLiteral("懸停時會左右晃動"));
    dialog.composer()->sendButton()->click();
    test::pumpAi();
    // While an answer is awaited, the model and the history are locked because changing either
    // would alter the conversation the answer belongs to. Starting anew stays possible as a way
    // out.
    EXPECT_FALSE(model->isEnabled());
    EXPECT_FALSE(history->isEnabled());
    EXPECT_TRUE(fresh->isEnabled());
    EXPECT_NE(find(&dialog, "ai-thinking"), nullptr);
    EXPECT_TRUE(dialog.composer()->field()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.composer()->sendButton()->isEnabled());

    rig.tuning->answers.settle(exchangeOf(QStringLiteral("懸停時會左右晃動"), AiScreenRig::twoSuggestions()));
    EXPECT_TRUE(history->isEnabled());
    auto* usage = find<QLabel>(&dialog, "ai-dialog-usage");
    // The total is the sum of the four counts in the tooltip: 1200 + 0 + 0 + 800 = 2000. The full
    // text is read from a property of the label, not from what the label currently displays.
    EXPECT_EQ(usage->property("fullText").toString(), QStringLiteral("本次對話 2000 tokens，約 US$0.010"));
    EXPECT_EQ(usage->toolTip(),
              QStringLiteral("輸入 1200、快取讀取 0、快取寫入 0、輸出 800 tokens\n費用依各輪所用模型的牌價估算"));
    EXPECT_TRUE(save->isEnabled());
    // Once an exchange exists, the placeholder asks for a follow-up instead of a first
    // description.
    EXPECT_EQ(dialog.composer()->field()->placeholderText(), QStringLiteral("補充說明或追問（⌘/Ctrl + Enter 送出）"));
}

// A suggestion travels from the tile into the setup's list of pending edits and no further. The
// vehicle's recorded writes stay empty, and reverting takes the edit out of the list again.
TEST(AiTuningDialog, ApplyingASuggestionOnlyQueuesAPendingEdit) {
    AiScreenRig rig;
    test::DarkTheme theme;
    ShownDialog shown(rig, QSize(1180, 800));
    AiTuningDialog& dialog = shown.dialog;
    rig.exchange(QStringLiteral("懸停時機身會緩慢左右晃動"), AiScreenRig::twoSuggestions());
    AiParamPanel* panel = dialog.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rowCount(), 4) << "two suggested, one related, one mentioned";
    EXPECT_EQ(labelText(panel, "ai-panel-title"), QStringLiteral("本次對話的參數 (4)"));
    QWidget* roll = panel->tile(QStringLiteral("MC_ROLLRATE_P"));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(find<QLabel>(roll, "ai-tile-suggestion")->text().contains(QStringLiteral("0.120")), true);
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_side_by_side.png");

    find<QPushButton>(roll, "ai-apply-MC_ROLLRATE_P")->click();
    test::pumpAi();
    // The suggested 0.120 arrives as the number 0.12 under the parameter's name, in the same list
    // that edits made elsewhere in the setup go to.
    EXPECT_EQ(rig.setup->state().pending.value(QStringLiteral("MC_ROLLRATE_P")), 0.12);
    EXPECT_TRUE(rig.vehicle->writes.empty()) << "only the setup slide writes to the vehicle";
    // The tile is looked up again after the change, so the following checks do not depend on the
    // panel keeping the same widget.
    roll = panel->tile(QStringLiteral("MC_ROLLRATE_P"));
    EXPECT_TRUE(find<QLabel>(roll, "ai-tile-values")->text().contains(QStringLiteral("待寫")));
    EXPECT_TRUE(find<QLabel>(roll, "ai-tile-suggestion")->text().contains(QStringLiteral("（已加入待寫）")));
    // Applying twice would have no effect, so the button is disabled once the value is queued. The
    // pending bar counts the same edit, which shows that both read one list.
    EXPECT_FALSE(find<QPushButton>(roll, "ai-apply-MC_ROLLRATE_P")->isEnabled());
    EXPECT_EQ(dialog.pendingBar()->countLine()->text(), QStringLiteral("有 1 項參數變更尚未套用"));
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_applied.png");

    find<QPushButton>(roll, "ai-revert-MC_ROLLRATE_P")->click();
    test::pumpAi();
    EXPECT_TRUE(rig.setup->state().pending.isEmpty());

    // Armed: nothing may be edited, but a read-only parameter can still be viewed.
    rig.setup->add(VehicleConfigArmedChanged{true});
    test::pumpAi();
    EXPECT_EQ(labelText(panel, "ai-panel-lock"), QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。"));
    roll = panel->tile(QStringLiteral("MC_ROLLRATE_P"));
    EXPECT_FALSE(find<QPushButton>(roll, "ai-apply-MC_ROLLRATE_P")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(roll, "ai-edit-MC_ROLLRATE_P")->isEnabled());
}

TEST(AiTuningDialog, TileVerdictsForMissingIntegerAndInPlaceSuggestions) {
    AiScreenRig rig;
    ShownDialog shown(rig, QSize(1180, 800));
    // One answer covers three cases: a parameter the vehicle does not have, a fraction for an
    // integer parameter, and a value already in place. None of them can be applied, each for its
    // own reason.
    rig.exchange(QStringLiteral("q"),
                 test::answerWith({AiParamSuggestion{"NO_SUCH_PARAM", 1, "", "", AiRisk::low},
                                   AiParamSuggestion{"COM_LOW_BAT_ACT", 2.5, "", "", AiRisk::high},
                                   AiParamSuggestion{"MC_PITCHRATE_P", 0.15, "", "", AiRisk::low}}));
    AiParamPanel* panel = shown.dialog.panel();
    QWidget* missing = panel->tile(QStringLiteral("NO_SUCH_PARAM"));
    EXPECT_EQ(labelText(missing, "ai-tile-values"), QStringLiteral("飛控沒有此參數"));
    // For a missing parameter the values line already explains the situation, so there is no
    // second complaint and no button at all.
    EXPECT_EQ(find(missing, "ai-tile-issue"), nullptr);
    EXPECT_EQ(find(missing, "ai-edit-NO_SUCH_PARAM"), nullptr) << "no buttons";
    QWidget* integer = panel->tile(QStringLiteral("COM_LOW_BAT_ACT"));
    // The label holds rich text, so the number is searched for between the end of one tag and the
    // start of the next. The suggestion is shown as given, 2.5, and not rounded to something
    // acceptable.
    EXPECT_TRUE(labelText(integer, "ai-tile-suggestion").contains(QStringLiteral(">2.5<")));
    EXPECT_EQ(labelText(integer, "ai-tile-issue"), QStringLiteral("建議值不是整數，此參數只接受整數"));
    EXPECT_FALSE(find<QPushButton>(integer, "ai-apply-COM_LOW_BAT_ACT")->isEnabled());
    QStringList chips;
    // The chips have no names of their own, so the texts of the labels in the header are collected
    // and searched regardless of their order.
    for (const QLabel* label : find(integer, "ai-tile-header-COM_LOW_BAT_ACT")->findChildren<QLabel*>())
        chips << label->text();
    EXPECT_TRUE(chips.contains(QStringLiteral("建議・風險高")));
    EXPECT_TRUE(chips.contains(QStringLiteral("安全相關參數")));
    QWidget* same = panel->tile(QStringLiteral("MC_PITCHRATE_P"));
    EXPECT_TRUE(labelText(same, "ai-tile-suggestion").contains(QStringLiteral("（飛控已是此值）")));
    EXPECT_FALSE(find<QPushButton>(same, "ai-apply-MC_PITCHRATE_P")->isEnabled());
}

TEST(AiTuningDialog, AChipOpensTheParameterTabAndExpandsItsTile) {
    AiScreenRig rig;
    test::DarkTheme theme;
    // A window 800 wide puts the parameters in a tab, so a press on a chip has to change the tab
    // as well as expand the tile.
    ShownDialog shown(rig, QSize(800, 760));
    AiTuningDialog& dialog = shown.dialog;
    rig.exchange(QStringLiteral("懸停時機身會緩慢左右晃動"), AiScreenRig::twoSuggestions());
    ASSERT_TRUE(dialog.tabbed());
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("參數 (4)"));
    EXPECT_EQ(labelText(&dialog, "ai-answer-hint"), QStringLiteral("點參數名稱可在「參數」分頁查看與修改"));
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_tabbed.png");
    test::saveScreenshot(find(&dialog, "ai-answer-card")->grab().toImage(), "ai_tuning_answer_card.png");

    find<QToolButton>(&dialog, "ai-chip-MC_ROLLRATE_I")->click();
    test::pumpAi();
    EXPECT_EQ(dialog.tabs()->currentIndex(), 1);
    EXPECT_TRUE(dialog.panel()->expanded().contains(QStringLiteral("MC_ROLLRATE_I")));
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_tabbed_parameters.png");
    // Going back to the conversation and pressing the same chip leaves the focused name unchanged.
    // The switch still happens because each press counts as a new focus.
    dialog.tabs()->setCurrentIndex(0);
    find<QToolButton>(&dialog, "ai-chip-MC_ROLLRATE_I")->click();
    test::pumpAi();
    EXPECT_EQ(dialog.tabs()->currentIndex(), 1) << "the same chip again switches again";
}

TEST(AiTuningComposer, SendRulesAndTheVehicleContext) {
    // Equal versions collapse into one, differing ones are both named, and a missing first one
    // leaves the vehicle's own. The vehicle label falls back in a similar way, from the exact kind
    // to the autopilot and then to unknown.
    EXPECT_EQ(aiFirmwareText(QStringLiteral("4.5.7"), QStringLiteral("4.5.7")), QStringLiteral("4.5.7"));
    EXPECT_EQ(aiFirmwareText(QStringLiteral("4.5.7"), QStringLiteral("4.6.0")),
              QStringLiteral("4.5.7 (vehicle reports 4.6.0)"));
    EXPECT_EQ(aiFirmwareText(std::nullopt, QStringLiteral("4.6.0")), QStringLiteral("4.6.0"));
    EXPECT_EQ(aiVehicleLabel(ParameterMetadataKind::arduCopter, AutopilotKind::arduPilot),
              QStringLiteral("ArduPilot Copter (ArduCopter)"));
    EXPECT_EQ(aiVehicleLabel(std::nullopt, AutopilotKind::arduPilot), QStringLiteral("ArduPilot"));
    EXPECT_EQ(aiVehicleLabel(std::nullopt, AutopilotKind::unknown), QStringLiteral("unknown"));

    {
        // The argument makes a rig whose parameters were not completely downloaded. The assistant
        // would be reasoning from gaps, so sending is refused even when there is text.
        AiScreenRig incomplete(false);
        ShownDialog shown(incomplete, QSize(1000, 760));
        AiTuningComposer* composer = shown.dialog.composer();
        EXPECT_TRUE(find(composer, "ai-params-incomplete")->isVisible());
        composer->field()->setPlainText(QStringLiteral("問題"));
        EXPECT_FALSE(composer->sendButton()->isEnabled());
        // Calling send() directly goes past the disabled button, which shows that the rule is kept
        // by the composer itself and not just by its button.
        composer->send();
        test::pumpAi();
        EXPECT_TRUE(incomplete.tuning->asked.empty());
    }

    AiScreenRig rig;
    ShownDialog shown(rig, QSize(1000, 760));
    AiTuningComposer* composer = shown.dialog.composer();
    EXPECT_FALSE(find(composer, "ai-params-incomplete")->isVisible());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    rig.add(AiTuningImagesAdded{{test::pictureInput(QStringLiteral("log.png"))}, 0});
    EXPECT_TRUE(composer->sendButton()->isEnabled()) << "a picture alone may be sent";
    EXPECT_EQ(labelText(composer, "ai-attachment-count"), QStringLiteral("1／6 張，約 100 tokens"));
    // A pending edit is part of the context sent.
    rig.setup->add(VehicleConfigParameterEdited{QStringLiteral("MC_ROLLRATE_P"), 0.1});
    test::pumpAi();
    // The event lives on the stack and is delivered synchronously, so Qt takes no ownership and
    // the same object can be sent again below.
    QKeyEvent send(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(composer->field(), &send);
    test::pumpAi();
    ASSERT_EQ(rig.tuning->asked.size(), 1u);
    const AiTuningQuestion& asked = rig.tuning->asked[0];
    EXPECT_EQ(asked.question, QStringLiteral("請依附上的圖片分析問題"));
    EXPECT_EQ(asked.context.vehicle, QStringLiteral("PX4"));
    // The text from the parameter descriptions already contains the vehicle's version, so it is
    // used alone, without the addition that differing versions get.
    EXPECT_EQ(asked.context.firmware, QStringLiteral("PX4 v1.15.2")) << "the descriptions' text holds the vehicle's";
    EXPECT_EQ(asked.context.parameters.values().value(QStringLiteral("MC_ROLLRATE_P")), 0.1);
    // While asking, pictures cannot be removed or picked; Ctrl+Enter does nothing.
    EXPECT_FALSE(composer->attachButton()->isEnabled());
    // New text is typed so that an empty field cannot be what stops the second shortcut. What
    // stops it is the question still being in flight.
    composer->field()->setPlainText(QStringLiteral("再問"));
    QApplication::sendEvent(composer->field(), &send);
    test::pumpAi();
    EXPECT_EQ(rig.tuning->asked.size(), 1u);
}

TEST(AiTuningComposer, PasteTakesPicturesFirstElseReplacesTheSelection) {
    AiScreenRig rig;
    ShownDialog shown(rig, QSize(1000, 760));
    AiTuningComposer* composer = shown.dialog.composer();
    composer->field()->setPlainText(QStringLiteral("左右晃動"));
    QTextCursor cursor = composer->field()->textCursor();
    // Positions 2 to 4 select the last two of the four characters. Pasting replaces just those, so
    // the first two stay and the result has four characters again.
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    composer->field()->setTextCursor(cursor);
    QApplication::clipboard()->setText(QStringLiteral("前後"));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(composer->field(), &paste);
    // Pasting finishes some time after the key event returns, so the test waits for the text
    // instead of reading it straight away.
    ASSERT_TRUE(test::pumpUntil([&] { return composer->field()->toPlainText() == QStringLiteral("左右前後"); }));

    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::red);
    // Setting an image replaces the text on the clipboard. The picture becomes an attachment under
    // a fixed name, since pasted data has no file name, and the text in the field must not change.
    QApplication::clipboard()->setImage(shot);
    QApplication::sendEvent(composer->field(), &paste);
    ASSERT_TRUE(test::pumpUntil([&] { return rig.state().attachments.size() == 1; }));
    EXPECT_EQ(rig.state().attachments[0].name, QStringLiteral("貼上的圖片"));
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("左右前後"));
}

TEST(AiDialogControls, ThumbnailTooltipAndCompactHeaderAction) {
    // The bytes are empty, so the size and the token estimate in the tooltip must come from the
    // stored width and height without decoding anything.
    const AiImage picture{QStringLiteral("graph.png"), QStringLiteral("image/png"), QByteArray(), 1568, 1176};
    EXPECT_EQ(aiThumbnailTooltip(picture), QStringLiteral("graph.png\n1568×1176，約 2459 tokens"));
    AiHeaderAction action;
    // An action without a callback is disabled and ignores the colour it was given. The same call
    // with an empty lambda below enables it and lets the red through. Being compact, it puts its
    // label into the tooltip in front of the explanation.
    action.configure(true, AiIcon::bookmark, QStringLiteral("已保存"), QStringLiteral("說明"), {}, QColor(Qt::red));
    EXPECT_FALSE(action.isEnabled());
    EXPECT_NE(action.shownColor(), QColor(Qt::red)) << "a disabled compact action has no colour";
    EXPECT_EQ(action.toolTip(), QStringLiteral("已保存：說明"));
    action.configure(true, AiIcon::bookmark, QStringLiteral("已保存"), QStringLiteral("說明"), [] {}, QColor(Qt::red));
    EXPECT_EQ(action.shownColor(), QColor(Qt::red));
}

// A big picture is decoded on a worker: the event loop keeps turning meanwhile, and a thumbnail
// rebuilt for the same picture shows it at once instead of decoding it again.
TEST(AiDialogControls, ThumbnailsDecodeAwayFromTheEventLoopAndOnlyOnce) {
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(photo.scanLine(y));
        // Multiplying by large odd constants gives pixels that look like noise and compress badly,
        // so decoding takes long enough to measure. The unsigned products wrap around, which is
        // well defined, and the top byte keeps each pixel opaque.
        for (int x = 0; x < photo.width(); ++x) line[x] = 0xFF000000u | quint32(x * 2654435761u ^ y * 40503u);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG", 100);
    const AiImage picture{QStringLiteral("big.png"), QStringLiteral("image/png"), png, 6000, 4000};

    // The clock starts before construction and keeps running, so the second reading includes the
    // first. Comparing the two as a ratio avoids a fixed limit in milliseconds that would depend
    // on the machine.
    QElapsedTimer built;
    built.start();
    AiThumbnail first(picture, 64);
    const qint64 construction = built.elapsed();
    EXPECT_TRUE(first.decoded().isNull()) << "decoded while being built";
    // Counting begins only after the thumbnail exists, so the turns counted belong to the time
    // spent decoding.
    test::EventLoopTurns loop;
    ASSERT_TRUE(test::pumpUntil([&] { return !first.decoded().isNull(); }));
    const qint64 decoding = built.elapsed();
    EXPECT_GT(loop.turns(), 3) << "the event loop stood still while decoding";
    EXPECT_LT(construction, decoding / 4) << construction << " ms to build, " << decoding << " ms to decode";
    // Decoded at twice the shown size, the shorter edge at 128.
    EXPECT_EQ(first.decoded().height(), 128);

    AiThumbnail again(picture, 64);
    // No events are handled between construction and this check, so the image can only come from
    // the earlier decoding.
    EXPECT_FALSE(again.decoded().isNull());
    EXPECT_EQ(again.decoded(), first.decoded());
}

// ---- history and rename

TEST(AiHistoryDialog, ListsOpensAsksBeforeDiscardingAndDeletes) {
    AiScreenRig rig;
    test::DarkTheme theme;
    AiSavedConversation saved{QStringLiteral("41"), QStringLiteral("X500 懸停晃動調參"),
                              QDateTime(QDate(2026, 3, 5), QTime(8, 4)), QDateTime(QDate(2026, 3, 5), QTime(9, 7)),
                              test::contextOf({{QStringLiteral("MC_ROLLRATE_P"), 0.15}}),
                              {exchangeOf(QStringLiteral("q"), AiScreenRig::twoSuggestions())}};
    // Without a firmware text the row's subtitle goes straight from the vehicle to the number of
    // rounds. Of the two times above it shows the update, 09:07, not the creation at 08:04.
    saved.context.firmware.reset();
    rig.conversations->files[saved.id] = saved;

    std::vector<QString> asked;
    bool answer = false;
    // The confirmation is a coroutine that uses the two variables above by reference, so they are
    // declared before it and before the dialogs that call it. Changing answer later changes what
    // the next question gets as its reply.
    auto confirm = [&](QWidget*, QString title, QString, QString, bool) -> QCoro::Task<bool> {
        asked.push_back(title);
        co_return answer;
    };
    rig.add(AiTuningSavedListRequested{});
    AiHistoryDialog history(*rig.bloc, nullptr, confirm);
    history.show();
    test::pumpAi();
    QWidget* row = find(&history, "ai-history-41");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(labelText(row, "ai-history-subtitle"),
              QStringLiteral("2026-03-05 09:07 · PX4 · 1 輪 · 約 US$0.010"));
    test::saveScreenshot(history.grab().toImage(), "ai_tuning_history.png");

    // The conversation on screen is not saved and not empty: opening another asks first.
    rig.exchange(QStringLiteral("目前的問題"));
    history.openRow(QStringLiteral("41"));
    test::pumpAi();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("目前的對話尚未保存")});
    // The reply was no, so the open event is never sent and the unsaved conversation stays as it
    // was.
    EXPECT_FALSE(rig.state().saved) << "取消 sends nothing";
    answer = true;
    history.openRow(QStringLiteral("41"));
    test::pumpAi();
    EXPECT_EQ(rig.state().saved->id, QStringLiteral("41"));
    EXPECT_FALSE(history.isVisible()) << "closes once the opened conversation is on screen";

    AiHistoryDialog again(*rig.bloc, nullptr, confirm);
    again.show();
    test::pumpAi();
    auto* bin = find<QToolButton>(&again, "ai-history-delete-41");
    // The deleted conversation is the one on screen. Its file goes and it is no longer marked as
    // saved, and the list falls back to its text for having nothing.
    bin->click();
    test::pumpAi();
    EXPECT_TRUE(rig.conversations->files.empty());
    EXPECT_FALSE(rig.state().saved);
    EXPECT_EQ(labelText(&again, "ai-history-empty"),
              QStringLiteral("還沒有保存的對話。對話預設不保存，要保留時按標題列的「保存」。"));
}

TEST(AiHistoryDialog, AListingFailureAloneShowsOnlyTheRedLine) {
    AiScreenRig rig;
    rig.conversations->listFailure =
        aiAssistantFailure(QStringLiteral("Permission denied"), AiAssistantFailureKind::storage);
    rig.add(AiTuningSavedListRequested{});
    AiHistoryDialog history(*rig.bloc);
    history.show();
    test::pumpAi();
    EXPECT_EQ(labelText(&history, "ai-history-failure"), QStringLiteral("無法讀取或刪除保存的對話：Permission denied"));
    // A list that could not be read is not an empty list. Showing the text for no saved
    // conversations next to the error would tell the user something false.
    EXPECT_EQ(find(&history, "ai-history-empty"), nullptr);
}

TEST(AiRenameDialog, BlankNamesAreRefused) {
    test::DarkTheme theme;
    AiRenameDialog dialog(QStringLiteral("X500 懸停晃動調參"));
    dialog.show();
    // The old name starts out selected, so typing replaces it at once.
    EXPECT_EQ(dialog.field()->selectedText(), QStringLiteral("X500 懸停晃動調參"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_rename.png");
    dialog.field()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.errorLabel()->text(), QStringLiteral("名稱不能空白"));
    // Return in the field is a second way to confirm, so it has to obey the same rule as the
    // disabled button and leave the dialog open.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.field(), &enter);
    EXPECT_TRUE(dialog.isVisible());
    test::saveScreenshot(dialog.grab().toImage(), "ai_tuning_rename_blank.png");
    dialog.field()->setText(QStringLiteral(" 新名字 "));
    dialog.okButton()->click();
    // Here result() gives the entered text, not a dialog code. The blanks around it are kept,
    // because trimming and comparing with the old title happen where the rename event is handled.
    EXPECT_EQ(dialog.result(), QStringLiteral(" 新名字 ")) << "as typed; the holder cleans it";
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Dropped files are picked out by what they are. Other files are passed over without an error,
// since a mixed selection is a normal thing to drop.
TEST(AiTuningComposer, DroppedPicturesAreAddedAndOtherFilesSkippedSilently) {
    test::AiScreenRig rig;
    test::DarkTheme theme;
    test::ShownDialogFor shown(rig, QSize(1000, 760));
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    // The file must be closed before it is dropped, so its content has reached the disk by the
    // time the path is used.
    text.close();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The upper-case ending is deliberate: it must be recognised as a picture just like a
    // lower-case one, and the attachment keeps the name as written.
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("graph.PNG"))));

    AiDropZone* zone = shown.dialog.dropZone();
    ASSERT_TRUE(zone->dropEnabled());
    // Dropping is asynchronous, so it is run to its end before the checks; without that, finding
    // nothing prepared would prove little.
    test::finish(zone->dropUrls({QUrl::fromLocalFile(text.fileName())}));
    test::pumpAi();
    EXPECT_TRUE(rig.tuning->prepared.empty());
    EXPECT_FALSE(rig.state().attachmentFailure);
    test::finish(zone->dropUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("graph.PNG"))),
                                 QUrl::fromLocalFile(text.fileName())}));
    test::pumpAi();
    ASSERT_EQ(rig.state().attachments.size(), 1u);
    EXPECT_EQ(rig.state().attachments[0].name, QStringLiteral("graph.PNG"));
    test::pumpFor(30);
    test::saveScreenshot(shown.dialog.grab().toImage(), "ai_tuning_attachments.png");
}

TEST(AiTuningDialog, SaveButtonNamesTheSavedTitle) {
    test::AiScreenRig rig;
    test::ShownDialogFor shown(rig, QSize(1000, 760));
    // The question becomes the title, and the title is what the button's tooltip names after
    // saving.
    rig.exchange(QStringLiteral("懸停時會左右晃動"));
    auto* save = shown.dialog.findChild<QToolButton*>(QStringLiteral("ai-dialog-save"));
    save->click();
    test::pumpAi();
    EXPECT_EQ(save->text(), QStringLiteral("已保存"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("已保存為「懸停時會左右晃動」，之後的問答會自動保存。點一下可改名；要刪除請到「歷史紀錄」"));
    rig.conversations->failWrites = true;
    // The conversation is already saved, so this answer is written without another press. That
    // write fails, and the button changes from saved to retry with the cause in its tooltip.
    rig.exchange(QStringLiteral("追問"));
    EXPECT_EQ(save->text(), QStringLiteral("重試保存"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("保存失敗：disk full"));
}

TEST(AiTuningEntry, TheParametersSectionsButtonFollowsTheDownload) {
    for (const bool complete : {true, false}) {
        test::AiScreenRig rig(complete);
        SetupParametersSource source(*rig.setup);
        ParametersView view(*rig.parameters, source, [](const QString&) {});
        // The view has not been shown yet, so isVisible() would be false in any case.
        // isVisibleTo() asks whether the button would appear with the view, which is what matters
        // here.
        EXPECT_FALSE(view.aiButton()->isVisibleTo(&view)) << "no assistant handed over";
        QWidget* opened = nullptr;
        view.setAiAssistant([&](QWidget* anchor) { opened = anchor; });
        view.resize(800, 600);
        view.show();
        test::pumpAi();
        // The button stays visible when parameters are missing but is disabled, and its tooltip
        // tells the user to download them again.
        EXPECT_EQ(view.aiButton()->isEnabled(), complete);
        EXPECT_EQ(view.aiButton()->toolTip(), complete ? QStringLiteral("AI 助理：描述問題，由 Claude 建議要調整的參數")
                                                       : QStringLiteral("AI 助理：有參數沒有讀到，重新下載參數後可使用"));
        EXPECT_EQ(view.aiButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // At 800 the button has room for its text, at 700 only for the icon. The tooltip set above
        // still explains it then.
        view.resize(700, 600);
        test::pumpAi();
        EXPECT_EQ(view.aiButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        if (complete) {
            view.aiButton()->click();
            EXPECT_EQ(opened, &view);
        }
    }
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

TEST(AiParamPanel, AChipFarDownTheListScrollsItsTileNearTheTop) {
    test::AiScreenRig rig;
    test::DarkTheme theme;
    test::ShownDialogFor shown(rig, QSize(1100, 600));
    std::vector<AiParamSuggestion> many;
    // Nine suggestions in a dialog at most 600 high make the list longer than its viewport. The
    // parameter to be focused comes last, so it cannot be reached without scrolling.
    for (const char* name : {"MC_ROLLRATE_P", "MC_ROLLRATE_D", "MC_PITCHRATE_P", "COM_LOW_BAT_ACT", "A_ONE", "A_TWO",
                             "A_THREE", "A_FOUR", "MC_ROLLRATE_I"})
        many.push_back(AiParamSuggestion{QString::fromLatin1(name), 0.1, QStringLiteral("功能"), QStringLiteral("原因"),
                                         AiRisk::low});
    rig.exchange(QStringLiteral("q"), test::answerWith(many));
    AiParamPanel* panel = shown.dialog.panel();
    ASSERT_TRUE(shown.dialog.sideBySide());
    QScrollBar* bar = panel->scrollArea()->verticalScrollBar();
    // Guards the rest of the test: if everything fitted, the bar would stay at 0 and the scrolling
    // could not be observed.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    shown.dialog.findChild<QToolButton*>(QStringLiteral("ai-chip-MC_ROLLRATE_I"))->click();
    QWidget* tile = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        // The tile is fetched again on each pass, since focusing may rebuild the panel and
        // scrolling needs a finished layout. A bar still at 0 means that scrolling has not begun.
        tile = panel->tile(QStringLiteral("MC_ROLLRATE_I"));
        if (!tile || bar->value() == 0) return false;
        // Its top at a tenth of the height, as far as the list can scroll.
        const int wanted = tile->y() - int(panel->scrollArea()->viewport()->height() * 0.1);
        // A tile near the end cannot reach the wanted place. With the tile at 900, a viewport 500
        // high and a maximum of 700, wanted is 850 but 700 is expected. Two pixels of tolerance
        // absorb rounding.
        return std::abs(std::min(wanted, bar->maximum()) - bar->value()) <= 2;
    })) << bar->value();
    EXPECT_TRUE(panel->expanded().contains(QStringLiteral("MC_ROLLRATE_I")));
    // The focused tile is also marked by colour, so it can be found by eye when the end of the
    // list keeps it from reaching the top.
    EXPECT_TRUE(tile->styleSheet().contains(QStringLiteral("#1e9be9")));
    test::saveScreenshot(shown.dialog.grab().toImage(), "ai_tuning_focused_tile.png");
    // Scrolled away and pressed again: it scrolls back.
    bar->setValue(0);
    shown.dialog.findChild<QToolButton*>(QStringLiteral("ai-chip-MC_ROLLRATE_I"))->click();
    EXPECT_TRUE(test::pumpUntil([&] { return bar->value() > 0; }));
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

TEST(AiTuningDialog, AQuestionInFlightShowsItsPicturesAndTheThinkingRow) {
    test::AiScreenRig rig;
    test::DarkTheme theme;
    test::ShownDialogFor shown(rig, QSize(1000, 760));
    QImage graph(300, 200, QImage::Format_RGB32);
    graph.fill(QColor(0xFF2B5DA0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Real PNG data is needed because the thumbnail in the conversation has to decode it.
    graph.save(&buffer, "PNG");
    rig.add(AiTuningImagesAdded{{AiImageInput{QStringLiteral("roll.png"), png}}, 0});
    shown.dialog.composer()->field()->setPlainText(QStringLiteral("這是橫滾的紀錄圖"));
    shown.dialog.composer()->sendButton()->click();
    test::pumpAi();
    QWidget* thinking = find(&shown.dialog, "ai-thinking");
    ASSERT_NE(thinking, nullptr);
    // The search is limited to the conversation, so a thumbnail in the composer would not be
    // counted. Exactly one is expected, belonging to the question just sent.
    auto thumbs = shown.dialog.conversation()->findChildren<AiThumbnail*>();
    ASSERT_EQ(thumbs.size(), 1);
    EXPECT_EQ(thumbs[0]->width(), 72);
    EXPECT_TRUE(test::pumpUntil([&] { return !thumbs[0]->decoded().isNull(); }));
    test::pumpFor(30);
    test::saveScreenshot(shown.dialog.grab().toImage(), "ai_tuning_thinking.png");
    // Cancelling before a first answer returns the dialog to its starting point: the introduction
    // is back and the picture is attached again, ready for another try.
    find<QPushButton>(thinking, "ai-cancel")->click();
    test::pumpAi();
    EXPECT_EQ(rig.state().status, AiTuningStatus::idle);
    EXPECT_EQ(rig.state().attachments.size(), 1u);
    EXPECT_NE(find(&shown.dialog, "ai-intro"), nullptr);
}

}  // namespace
}  // namespace kestrix

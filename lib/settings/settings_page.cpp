/*
 * Builds the settings page and ties its sections to the state holder. Edits travel one way: a
 * section calls its action, the page adds an event to the holder, and the state that comes back is
 * pushed into the sections by render. Adding and editing a profile first wait for an editor, and
 * removing one waits for a confirmation, before their event is added. The page ends through
 * finish, which reports the outcome once, whether it comes from a save, the close button or the
 * window closing.
 */
#include "settings/settings_page.h"

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ai/settings/ai_assistant_settings_section.h"
#include "core/settings_header.h"
#include "maps/basemap_settings_section.h"
#include "settings/profile_editor_route.h"
#include "settings/settings_about_section.h"
#include "settings/settings_icons.h"
#include "settings/settings_profiles_section.h"
#include "settings/settings_texts.h"
#include "video/video_settings_section.h"

namespace kestrix {

namespace {

constexpr Clock::Duration kMessageDuration{4000};
// Widest the column of sections grows; on a wider page the stretches beside it take up the rest.
constexpr int kMaxColumnWidth = 760;

bool confirmDeleteDialog(QWidget* parent, const QString& name) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("刪除連線設定檔"));
    box.setText(QStringLiteral("確定要刪除「") + name + QStringLiteral("」嗎？按「存檔」後才會生效。"));
    // The profile name is typed by the user, so plain text keeps any markup in it from being
    // interpreted.
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(QStringLiteral("刪除"), QMessageBox::AcceptRole);
    yes->setStyleSheet(QStringLiteral("color: #EF5350;"));
    box.exec();
    // Only the delete button counts as consent. Escape or closing the box resolves to the cancel
    // button and gives false.
    return box.clickedButton() == yes;
}

}  // namespace

SettingsPage::SettingsPage(std::shared_ptr<SettingsHolder> bloc, SettingsPageContext context, Clock& clock,
                           QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _context(std::move(context)), _clock(clock) {
    setObjectName(QStringLiteral("settingsPage"));
    setAutoFillBackground(true);
    // Only hooks left empty get a default, so a caller can replace the editor, the dialog or the
    // time source one by one. After this the three can be called without a check.
    if (!_context.openEditor) _context.openEditor = openConnectionProfileEditor;
    if (!_context.confirmDelete) _context.confirmDelete = confirmDeleteDialog;
    // The system clock is read in milliseconds and scaled, so 5 ms becomes 5000 and the last three
    // digits are zero.
    if (!_context.nowMicros) _context.nowMicros = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new SettingsHeader(
        QStringLiteral("關閉"), std::nullopt, QStringLiteral("存檔"),
        settingsIcon(SettingsIcon::save, QColor(0x10, 0x13, 0x1A)), [this] { _bloc->add(SettingsSaved{}); }, false,
        this);
    _header->leadingButton()->setObjectName(QStringLiteral("settingsClose"));
    _header->actionButton()->setObjectName(QStringLiteral("settingsSave"));
    connect(_header, &SettingsHeader::closeRequested, this, [this] { finish(false); });
    column->addWidget(_header);

    _loadingArea = new QWidget(this);
    auto* loadingLine = new QVBoxLayout(_loadingArea);
    _loading = new QProgressBar(_loadingArea);
    _loading->setObjectName(QStringLiteral("settingsLoading"));
    // An empty range turns the bar into a busy indicator without a percentage.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedSize(64, 6);
    loadingLine->addWidget(_loading, 0, Qt::AlignCenter);
    column->addWidget(_loadingArea, 1);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("settingsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 16, 24, 24);
    auto* sections = new QWidget(content);
    sections->setMaximumWidth(kMaxColumnWidth);
    auto* list = new QVBoxLayout(sections);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    outer->addStretch(1);
    // The factor of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum; then the two stretches share the remainder and centre it.
    outer->addWidget(sections, 100);
    outer->addStretch(1);

    // add and edit return tasks that nobody awaits here. A QCoro task starts at once and runs on
    // after its Task object is dropped, so the callbacks can return while the editor is still
    // open.
    _profiles = new SettingsProfilesSection(
        SettingsProfilesSection::Actions{
            .add = [this](LinkKind kind) { add(kind); },
            .edit = [this](const ConnectionProfile& profile) { edit(profile); },
            .remove = [this](const ConnectionProfile& profile) { remove(profile); },
            .toggle = [this](const QString& id, bool on) { _bloc->add(ProfileEnabledToggled{id, on}); },
        },
        sections);
    list->addWidget(_profiles);
    // This section is wired to the base-map holder alone: render passes it no draft, and the page
    // sends it no SettingsSaved.
    if (_context.basemap) list->addWidget(new BasemapSettingsSection(_context.basemap, sections));
    _video = new VideoSettingsSection(
        VideoSettingsEdits{
            .enabledToggled = [this](bool on) { _bloc->add(VideoEnabledToggled{on}); },
            .sourceChanged = [this](VideoSource source) { _bloc->add(VideoSourceChanged{source}); },
            .udpUrlChanged = [this](const QString& text) { _bloc->add(VideoUdpUrlChanged{text}); },
        },
        sections);
    list->addWidget(_video);
    _ai = new AiAssistantSettingsSection(
        AiAssistantSettingsSection::Actions{
            .apiKeyChanged = [this](const QString& key) { _bloc->add(AiApiKeyChanged{key}); },
            .modelChanged = [this](AiModelOption model) { _bloc->add(AiModelChanged{model}); },
            .connectionTested = [this] { _bloc->add(AiConnectionTested{}); },
        },
        sections);
    list->addWidget(_ai);
    _about = new SettingsAboutSection(_context.currentVersion, _context.checkForUpdate, sections);
    list->addWidget(_about);
    list->addStretch(1);
    _scroll->setWidget(content);
    column->addWidget(_scroll, 1);

    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("settingsMessage"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral(
        "background: #323A46; color: #FFFFFF; border-radius: 4px; padding: 10px 16px;"));
    _message->hide();

    // Order matters: render touches the header, the sections and the message label, so they must
    // exist by now. The current state is drawn first, then the page listens, and only then asks
    // for loading, so that no state resulting from that request is missed.
    render(_bloc->state());
    _subscription = _bloc->stream().listen([this](const SettingsState& state) { render(state); });
    _bloc->add(SettingsLoaded{});
}

SettingsPage::~SettingsPage() {
    // Cancelling first keeps a state emitted during closing from reaching render on a page that is
    // being destroyed. The page closes the holder although it is shared, so a holder must not be
    // reused for another page.
    _subscription.cancel();
    _bloc->close();
}

// isVisible also depends on the parents, so the result is empty while the page itself is not
// shown, even if a message is set.
QString SettingsPage::messageText() const { return _message->isVisible() ? _message->text() : QString(); }

void SettingsPage::setUpdateChecking(bool checking) { _about->setChecking(checking); }

void SettingsPage::render(const SettingsState& state) {
    // Keeps the former state for the comparisons below, which react to changes and not to values;
    // it is empty on the first call.
    const std::optional<SettingsState> previous = std::exchange(_shown, state);
    _loadingArea->setVisible(state.loading);
    _scroll->setVisible(!state.loading);
    _header->setVisible(!state.loading);
    if (!state.loading) {
        _header->setActionLabel(state.saving ? QStringLiteral("存檔中…") : QStringLiteral("存檔"));
        _header->setBusy(state.saving);
        if (state.canSave()) {
            _header->setOnAction([this] { _bloc->add(SettingsSaved{}); });
        } else {
            // While the draft cannot be saved the header holds an empty action; the next state
            // that can be saved installs it again.
            _header->setOnAction({});
        }
        _profiles->setProfiles(state.draft);
        _video->setDraft(state.videoDraft);
        _ai->setState(AiSettingsSectionState{state.aiDraft, state.aiTest, state.aiTestFailure});
    }
    // Only the step from not saved to saved closes the page, so further states that still carry
    // the flag have no effect.
    const bool wasJustSaved = previous && previous->justSaved;
    if (state.justSaved && !wasJustSaved) {
        finish(true);
        return;
    }
    const std::optional<QString> previousError = previous ? previous->saveError : std::nullopt;
    // An error is shown when it differs from the one in the previous state. For the sequence A, A,
    // none, A the message appears twice: at the first A and again after the gap.
    if (state.saveError && state.saveError != previousError) showMessage(*state.saveError);
}

void SettingsPage::showMessage(const QString& text) {
    _message->setText(text);
    // Leaves 16 pixels on either side, within 200 to 480: a page 1000 wide gives 480, one 400 wide
    // gives 368, and one 200 wide gives 200.
    const int width = std::min(480, this->width() - 32);
    _message->setFixedWidth(std::max(width, 200));
    // The width is fixed before this call so that the height fits the wrapped text; the position
    // below needs that height. The label is in no layout and is therefore placed by hand and
    // raised above the scroll area.
    _message->adjustSize();
    _message->move((this->width() - _message->width()) / 2, height() - _message->height() - 24);
    _message->raise();
    _message->show();
    _messageTimer = _clock.singleShot(kMessageDuration, [this] { _message->hide(); });
}

void SettingsPage::closeEvent(QCloseEvent* event) {
    // Has no effect if the page has already finished, so closing the window after a save does not
    // turn the result into false.
    finish(false);
    QWidget::closeEvent(event);
}

void SettingsPage::finish(bool saved) {
    if (_finished) return;
    // Both fields are set before the signal goes out: a slot can read the final result, and one
    // that closes the page comes back here and returns at once.
    _finished = true;
    _saved = saved;
    emit finished(saved);
}

QCoro::Task<void> SettingsPage::add(LinkKind kind) {
    // The page may be destroyed while the editor is open. The guard becomes null then, and the
    // coroutine ends before it touches a member.
    QPointer<SettingsPage> self(this);
    const ConnectionProfile profile = ConnectionProfile::create(newProfileId(_context.nowMicros()), kind);
    // The local copy lives in the coroutine frame, so the callable outlasts the page's _context if
    // the page goes away during the wait.
    auto open = _context.openEditor;
    const std::optional<ConnectionProfile> result = co_await open(this, profile, true);
    if (!self || !result) co_return;
    _bloc->add(ProfileAdded{*result});
}

// The profile is taken by value because the caller's reference need not last until the editor
// returns.
QCoro::Task<void> SettingsPage::edit(ConnectionProfile profile) {
    QPointer<SettingsPage> self(this);
    auto open = _context.openEditor;
    const std::optional<ConnectionProfile> result = co_await open(this, std::move(profile), false);
    // No result means the editor was left without one, so the draft stays as it is.
    if (!self || !result) co_return;
    _bloc->add(ProfileUpdated{*result});
}

void SettingsPage::remove(const ConnectionProfile& profile) {
    if (_context.confirmDelete(this, profile.name)) _bloc->add(ProfileRemoved{profile.id});
}

}  // namespace kestrix

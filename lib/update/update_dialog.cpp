/*
 * Shows a release offer and keeps it in step with the holder's state through download and
 * hand-off. The constructor builds the fixed widgets once; render() then fills, colours and hides
 * them for the state it is given, and makes the note lines and buttons anew. A button changes
 * nothing itself: its click adds an event to the holder, and the state that follows redraws the
 * dialog. Closing takes the same path, since an idle state is what ends the dialog. Living dialogs
 * are counted so that UpdatePrompt can avoid opening a second one.
 */
#include "update/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "update/update_texts.h"

namespace kestrix {

namespace {

// Raised in the constructor and lowered in the destructor, so a dialog that is closed but not yet
// deleted still counts.
int dialogCount = 0;
const char* kAccent = "#00D4FF";
const char* kWarning = "#FF8C00";
const char* kError = "#FF3860";

// Plain text format shows markup in release notes or failure texts literally instead of
// interpreting it.
QLabel* plain(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

UpdateDialog::UpdateDialog(std::shared_ptr<UpdateHolder> holder, QWidget* parent)
    : QDialog(parent), _holder(std::move(holder)) {
    ++dialogCount;
    setObjectName(QStringLiteral("updateDialog"));
    setModal(true);
    setFixedWidth(460);
    // Escape ends in reject(), which is overridden to do nothing; without the close button too,
    // the user leaves through the events of the buttons.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    _title = plain(this);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    column->addWidget(_title);
    _versions = plain(this);
    _versions->setStyleSheet(QStringLiteral("color: %1;").arg(kAccent));
    column->addWidget(_versions);
    _interrupted = plain(this);
    _interrupted->setStyleSheet(QStringLiteral("color: %1;").arg(kWarning));
    column->addWidget(_interrupted);
    _unsupported = plain(this);
    _unsupported->setStyleSheet(QStringLiteral("color: %1;").arg(kWarning));
    column->addWidget(_unsupported);
    auto* notesTitle = plain(this);
    notesTitle->setText(QStringLiteral("更新內容"));
    QFont bold = notesTitle->font();
    bold.setBold(true);
    notesTitle->setFont(bold);
    column->addWidget(notesTitle);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(240);
    auto* notes = new QWidget;
    _notes = new QVBoxLayout(notes);
    _notes->setContentsMargins(0, 0, 0, 0);
    _notes->setSpacing(0);
    scroll->setWidget(notes);
    column->addWidget(scroll);
    _progress = new QProgressBar(this);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    _progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(kAccent));
    column->addWidget(_progress);
    _status = plain(this);
    _status->setObjectName(QStringLiteral("updateStatus"));
    column->addWidget(_status);
    _buttons = new QHBoxLayout;
    // The stretch stays at index 0 for good: it pushes the buttons to the right, and render()
    // relies on it when it clears the row.
    _buttons->addStretch(1);
    column->addLayout(_buttons);

    // Drawn from the current state first, so the dialog has its content before the stream delivers
    // another state.
    render(_holder->state());
    _subscription = _holder->stream().listen([this](const UpdateState& state) { render(state); });
}

UpdateDialog::~UpdateDialog() {
    // The listener captures this, so it must be gone before the members it draws on are destroyed.
    _subscription.cancel();
    --dialogCount;
}

bool UpdateDialog::exists() { return dialogCount > 0; }

// Matches the exact visible text and returns nullptr when the current state offers no such button.
// The pointer is good only until the next render(), which deletes the buttons.
QPushButton* UpdateDialog::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

void UpdateDialog::render(const UpdateState& state) {
    if (state.status == UpdateStatus::idle) {
        // done() closes the dialog directly; reject() would have no effect here.
        done(QDialog::Accepted);
        return;
    }
    // A state without an update leaves the last drawn content standing.
    if (!state.update) return;
    const AvailableUpdate& update = *state.update;
    const AppUpdateInfo& info = update.info;
    _title->setText(update.required ? QStringLiteral("必須更新") : QStringLiteral("有新版本可用"));
    QString versions = state.currentVersion + QStringLiteral("  →  ") + info.version;
    if (info.isBeta()) versions += QStringLiteral("（測試版）");
    if (info.releasedAt) versions += QStringLiteral("（") + *info.releasedAt + QStringLiteral("）");
    _versions->setText(versions);
    _interrupted->setVisible(update.interruptedInstall);
    _interrupted->setText(QStringLiteral("上次更新未完成，已保留目前版本 ") + state.currentVersion + QStringLiteral("。"));
    _unsupported->setVisible(update.required);
    // The text is set even while the label is hidden. A required update reads as mandatory at
    // first; after a failed attempt or an interrupted install it says that the present version can
    // be used for now.
    _unsupported->setText(state.attemptFailed || update.interruptedInstall
                              ? QStringLiteral("目前版本已不再支援。更新未完成時可先繼續使用目前版本，請盡快再試一次。")
                              : QStringLiteral("目前版本已不再支援，請更新後再繼續使用。"));
    // Download states redraw the dialog while the notes stay the same, so the labels are rebuilt
    // only for a new text. The flag covers the first pass: empty notes equal the initial
    // _shownNotes, and without it the placeholder line would never appear.
    if (!_notesShown || _shownNotes != info.notes) {
        _notesShown = true;
        _shownNotes = info.notes;
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here. It returns nullptr once the layout is empty, which ends the loop.
        while (QLayoutItem* item = _notes->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        std::vector<ReleaseNoteLine> lines = releaseNoteLines(info.notes);
        if (lines.empty()) lines.push_back({ReleaseNoteLine::Kind::plain, QStringLiteral("（未提供）")});
        bool first = true;
        for (const ReleaseNoteLine& line : lines) {
            // Created without a parent; addWidget() below gives the label to the widget that owns
            // the layout.
            auto* label = plain(nullptr);
            label->setText(line.text);
            if (line.kind == ReleaseNoteLine::Kind::heading) {
                QFont font = label->font();
                font.setBold(true);
                label->setFont(font);
                // Headings get 8 pixels of space above, except one on the first line, which would
                // otherwise start lower than the top of the area.
                label->setContentsMargins(0, first ? 0 : 8, 0, 2);
            } else {
                label->setContentsMargins(0, 2, 0, 2);
            }
            if (line.kind == ReleaseNoteLine::Kind::warning)
                label->setStyleSheet(QStringLiteral("color: %1;").arg(kWarning));
            _notes->addWidget(label);
            first = false;
        }
    }

    const bool downloading = state.status == UpdateStatus::downloading;
    const bool handingOver = state.status == UpdateStatus::launching || state.status == UpdateStatus::installing;
    _progress->setVisible(downloading || handingOver);
    // The bar counts in thousandths: a progress of 0.4567 becomes 456. With no known progress, or
    // during the hand-off, the range 0 to 0 makes Qt show a busy bar.
    if (downloading && state.progress()) {
        _progress->setRange(0, 1000);
        _progress->setValue(int(*state.progress() * 1000));
    } else {
        _progress->setRange(0, 0);
    }
    // Clears the error colour of an earlier failure, which would otherwise stay on the text of a
    // retry.
    _status->setStyleSheet(QString());
    if (downloading) {
        _status->setText(QStringLiteral("下載中… ") + megabytes(state.received) + QStringLiteral(" / ") +
                         megabytes(state.total) + QStringLiteral(" MB"));
    } else if (handingOver) {
        // A failed skip is tested before the general failure, because both have the status failed
        // and only skipFailed tells them apart.
        _status->setText(QStringLiteral("正在啟動安裝程式，程式即將關閉；安裝完成或未完成都會自動重新開啟。"));
    } else if (state.status == UpdateStatus::failed && state.skipFailed) {
        _status->setText(QStringLiteral("略過此版本失敗：無法儲存設定，請重試。目前版本仍可繼續使用。"));
        _status->setStyleSheet(QStringLiteral("color: %1;").arg(kError));
    } else if (state.status == UpdateStatus::failed) {
        _status->setText(updateFailureText(state.failure) + QStringLiteral("。目前版本仍可繼續使用。"));
        _status->setStyleSheet(QStringLiteral("color: %1;").arg(kError));
    } else {
        _status->setText(QStringLiteral("下載大小約 ") + megabytes(info.size) +
                         QStringLiteral(" MB，下載中可隨時取消。更新時程式會自動關閉並重新開啟；更新未完成會保留目前版本。"));
    }

    // Stops at one item so that the stretch at index 0 survives; removing always at index 1 works
    // because the rest move up.
    while (_buttons->count() > 1) {
        QLayoutItem* item = _buttons->takeAt(1);
        delete item->widget();
        delete item;
    }
    // The click handler keeps its own copy of the event, since it runs long after add() has
    // returned.
    auto add = [this](const QString& text, UpdateEvent event, bool main = false) {
        auto* b = new QPushButton(text, this);
        if (main) b->setDefault(true);
        connect(b, &QPushButton::clicked, this, [this, event] { _holder->add(event); });
        _buttons->addWidget(b);
    };
    // The hand-off matches no branch and so leaves the row empty: from there nothing can be
    // cancelled or postponed.
    if (downloading) {
        add(QStringLiteral("取消下載"), UpdateDownloadCancelled{});
    } else if (state.status == UpdateStatus::failed && state.skipFailed) {
        // Each button does what it says: the retry is the skip's, installing stays its own.
        if (state.canDefer()) add(QStringLiteral("稍後下載"), UpdatePostponed{});
        add(QStringLiteral("立即更新"), UpdateAccepted{});
        add(QStringLiteral("重試"), UpdateVersionSkipped{}, true);
    } else if (!handingOver) {
        // A required update cannot be skipped, and canDefer() decides whether it can be postponed.
        // A required one that can be deferred thus shows two buttons, continue and update; an
        // optional one adds the skip.
        if (!update.required) add(QStringLiteral("略過此版本"), UpdateVersionSkipped{});
        if (state.canDefer())
            add(update.required ? QStringLiteral("繼續使用目前版本") : QStringLiteral("稍後下載"), UpdatePostponed{});
        add(state.status == UpdateStatus::failed ? QStringLiteral("重試") : QStringLiteral("立即更新"),
            UpdateAccepted{}, true);
    }
    // The width is fixed, so only the height follows the labels shown or hidden above.
    adjustSize();
}

}  // namespace kestrix

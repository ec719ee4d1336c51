/*
 * Builds the dialogs around saved conversations: a yes/no question, a rename field and the history
 * list, plus the looks of the save button. User actions become events added to the AiTuningBloc,
 * and the history dialog learns their outcome from the states it listens to. Dialogs open without
 * blocking; the question and the rename field are awaited through their finished signal. Code
 * after such a wait must allow for the history dialog, its rows and the state having changed
 * meanwhile. The bloc is held by reference or raw pointer, so it must outlive the dialogs and the
 * button.
 */
#include "ai/tuning/ai_conversation_dialogs.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_dialog_controls.h"
#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_plain_label.h"
#include "ai/tuning/ai_tuning_bloc.h"

namespace kestrix {

namespace {

constexpr QRgb kBlue = 0xFF1E9BE9;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kLight = 0xFFE0E0E0;

// One line: these texts never wrap.
QLabel* textLabel(const QString& text, QRgb color, int pixelSize, QWidget* parent) {
    QLabel* label = aiPlainLabel(text, color, pixelSize, parent);
    label->setWordWrap(false);
    return label;
}

// A small ring, 20 by 20 with a stroke of 2, beside the row being opened.
class OpeningRing : public QWidget {
  public:
    explicit OpeningRing(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ai-history-opening"));
        setFixedSize(20, 20);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kBlue), 2, Qt::SolidLine, Qt::RoundCap));
        // Angles count in sixteenths of a degree: the arc starts at 90, the top, and runs 270
        // degrees clockwise because the span is negative, ending at the left. The 16 by 16
        // rectangle leaves room for the stroke, which reaches 1 pixel beyond it.
        painter.drawArc(QRectF(2, 2, 16, 16), 90 * 16, -270 * 16);
    }
};

// A history row: a tap opens it while it is enabled.
class HistoryRow : public QFrame {
  public:
    HistoryRow(std::function<void()> tap, QWidget* parent) : QFrame(parent), _tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the row cancels the tap. The callback comes last because it may make
        // the dialog replace its rows, this one included.
        if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) && _tap)
            _tap();
    }

  private:
    std::function<void()> _tap;
};

}  // namespace

QString aiDateText(const QDateTime& time) {
    // Converted before the date is taken, since the day can change: 23:30 UTC on 5 March is
    // 2026-03-06 07:30 at UTC+8.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    return QStringLiteral("%1-%2-%3 %4")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

QCoro::Task<bool> aiConfirmDialog(QWidget* parent, QString title, QString text, QString yes, bool destructive) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("ai-confirm"));
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    auto* heading = textLabel(title, kLight, 16, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* body = textLabel(text, kLight, 13, dialog);
    body->setWordWrap(true);
    body->setMinimumWidth(360);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("ai-confirm-no"));
    auto* ok = new QPushButton(yes, dialog);
    ok->setObjectName(QStringLiteral("ai-confirm-yes"));
    if (destructive) ok->setStyleSheet(QStringLiteral("QPushButton{background:#E53935;color:white;padding:4px 14px;}"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // "取消" is focused first: Enter alone never confirms.
    cancel->setDefault(true);
    cancel->setFocus();
    dialog->open();
    // open() returns at once; the coroutine waits here for the answer. Escape and closing the
    // window reject, so they count as no. The answer comes from the signal's argument, as the
    // dialog deletes itself on closing and must not be read afterwards.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

// ---- rename

AiRenameDialog::AiRenameDialog(const QString& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ai-rename"));
    setWindowTitle(QStringLiteral("對話名稱"));
    auto* column = new QVBoxLayout(this);
    auto* heading = textLabel(QStringLiteral("對話名稱"), kLight, 16, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    _field = new QLineEdit(current, this);
    _field->setObjectName(QStringLiteral("ai-rename-field"));
    _field->setFixedWidth(420);
    // Cuts a longer current title to 80, and must come before selectAll(), because cutting drops
    // the selection. The limit and the counter both use UTF-16 units, so an emoji usually counts
    // as two or more.
    _field->setMaxLength(80);
    _field->setPlaceholderText(QStringLiteral("例如：X500 懸停晃動調參"));
    _field->selectAll();
    column->addWidget(_field);
    auto* under = new QHBoxLayout;
    _error = textLabel(QString(), kRed, 12, this);
    _error->setObjectName(QStringLiteral("ai-rename-error"));
    under->addWidget(_error, 1);
    _count = textLabel(QString(), kGrey, 12, this);
    under->addWidget(_count);
    column->addLayout(under);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAutoDefault(false);
    _ok = new QPushButton(QStringLiteral("確定"), this);
    _ok->setObjectName(QStringLiteral("ai-rename-ok"));
    // With auto-default on, Enter in the field could also click a button, "取消" being the first.
    // With it off on both, Enter reaches confirm() through returnPressed alone.
    _ok->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(_ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_ok, &QPushButton::clicked, this, &AiRenameDialog::confirm);
    connect(_field, &QLineEdit::returnPressed, this, &AiRenameDialog::confirm);
    connect(_field, &QLineEdit::textChanged, this, &AiRenameDialog::refresh);
    // textChanged was not connected when the initial text was set, so the button, error and
    // counter are brought up to date here.
    refresh();
    _field->setFocus();
}

void AiRenameDialog::refresh() {
    const bool valid = AiSavedConversationSummary::cleanName(_field->text()).has_value();
    _ok->setEnabled(valid);
    _error->setText(valid ? QString() : QStringLiteral("名稱不能空白"));
    _count->setText(QStringLiteral("%1/80").arg(_field->text().size()));
}

void AiRenameDialog::confirm() {
    // Enter gets here even while the button is disabled, so the name is checked again. The text is
    // kept as typed, not in the form cleanName() returns, and is stored before accept(), which
    // emits finished and so wakes the waiting coroutine.
    if (!AiSavedConversationSummary::cleanName(_field->text())) return;
    _result = _field->text();
    accept();
}

QCoro::Task<std::optional<QString>> aiAskName(QWidget* parent, QString current) {
    QPointer<AiRenameDialog> dialog = new AiRenameDialog(current, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    // AiRenameDialog::result() hides QDialog::result(): this is the typed name, none after a
    // cancel, and not the accept code.
    const std::optional<QString> result = dialog->result();
    // Without WA_DeleteOnClose the dialog is still there to be read after closing, so it is
    // deleted here. deleteLater() is used since this may be running inside the dialog's own
    // finished signal.
    dialog->deleteLater();
    co_return result;
}

QCoro::Task<void> aiRenameSaved(QWidget* parent, AiTuningBloc& bloc, AiSavedConversationSummary summary,
                                AiAskName askName) {
    const std::optional<QString> name = co_await askName(parent, summary.title);
    // The bloc may have been closed during the wait, and then gets no event. The summary is this
    // coroutine's own copy, so a redrawn list does not affect it.
    if (!name || bloc.isClosed()) co_return;
    bloc.add(AiTuningSavedConversationRenamed{summary.id, *name});
}

// ---- save button

void configureAiSaveButton(AiHeaderAction& button, const AiTuningState& state, bool compact, AiTuningBloc& bloc,
                           std::function<void(AiSavedConversationSummary)> rename) {
    button.setObjectName(QStringLiteral("ai-dialog-save"));
    AiTuningBloc* holder = &bloc;
    // Without a saved copy a click saves, and the action stays empty while there are no exchanges.
    // With a saved copy and no failure a click renames; with a failure it sends the same save
    // request again. saveFailure is looked at only when saved is set.
    if (!state.saved) {
        AiHeaderAction::Action save;
        if (!state.exchanges.empty()) save = [holder] { holder->add(AiTuningSaveRequested{}); };
        button.configure(compact, AiIcon::bookmarkOutline, QStringLiteral("保存"),
                         QStringLiteral("對話預設不保存。保存後可從「歷史紀錄」開啟繼續提問，之後的問答也會自動保存"),
                         save);
    } else if (!state.saveFailure) {
        const AiSavedConversationSummary saved = *state.saved;
        button.configure(compact, AiIcon::bookmark, QStringLiteral("已保存"),
                         QStringLiteral("已保存為「") + saved.title +
                             QStringLiteral("」，之後的問答會自動保存。點一下可改名；要刪除請到「歷史紀錄」"),
                         [rename, saved] { rename(saved); }, QColor::fromRgba(kBlue));
    } else {
        button.configure(compact, AiIcon::errorOutline, QStringLiteral("重試保存"),
                         QStringLiteral("保存失敗：") + aiFailureText(*state.saveFailure),
                         [holder] { holder->add(AiTuningSaveRequested{}); }, QColor::fromRgba(kRed));
    }
}

// ---- history

AiHistoryDialog::AiHistoryDialog(AiTuningBloc& bloc, QWidget* parent, AiConfirm confirm, AiAskName askName)
    : QDialog(parent), _bloc(bloc), _confirm(std::move(confirm)), _askName(std::move(askName)) {
    setObjectName(QStringLiteral("ai-history"));
    setWindowTitle(QStringLiteral("歷史紀錄"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(8);
    auto* heading = textLabel(QStringLiteral("歷史紀錄"), kLight, 17, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* content = new QWidget(this);
    // Fixed, so the dialog keeps its size as the progress bar, the notice and the rows replace one
    // another.
    content->setFixedSize(560, 420);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(6);
    _failure = textLabel(QString(), kRed, 13, content);
    _failure->setObjectName(QStringLiteral("ai-history-failure"));
    _failure->setWordWrap(true);
    contentColumn->addWidget(_failure);
    _waiting = textLabel(QStringLiteral("等待回答中，回答後才能開啟其他對話。"), kGrey, 13, content);
    _waiting->setObjectName(QStringLiteral("ai-history-waiting"));
    contentColumn->addWidget(_waiting);
    _listHost = new QVBoxLayout;
    _listHost->setContentsMargins(0, 0, 0, 0);
    contentColumn->addLayout(_listHost, 1);
    column->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("ai-history-close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);

    // render() uses the labels and _listHost, so it can run only now. Drawing the current state
    // here means the first view does not depend on the stream delivering it.
    render(_bloc.state());
    _subscription = _bloc.stream().listen([this](const AiTuningState& state) { render(state); });
}

// openRow() and deleteRow() keep their own share of this flag, so after a wait they can tell that
// the dialog is gone without touching it.
AiHistoryDialog::~AiHistoryDialog() { *_alive = false; }

void AiHistoryDialog::render(const AiTuningState& state) {
    // While an opening is pending, a state whose saved conversation has that id means success and
    // closes the dialog, with no rows built for it. A history failure ends the wait instead; the
    // key below then differs, and the rows are built again without the ring.
    if (_opening) {
        if (state.saved && state.saved->id == *_opening) {
            // The tuning dialog shows the opened conversation now.
            _opening.reset();
            accept();
            return;
        }
        if (state.historyFailure) _opening.reset();
    }
    _failure->setVisible(state.historyFailure.has_value());
    if (state.historyFailure)
        _failure->setText(QStringLiteral("無法讀取或刪除保存的對話：") + aiFailureText(*state.historyFailure));
    _waiting->setVisible(state.status == AiTuningStatus::sending);

    // The rows change only with what they show; other changes of the conversation keep them.
    const ListKey key{state.savedList, state.savedListLoading, state.historyFailure.has_value(),
                      state.saved ? std::optional(state.saved->id) : std::nullopt,
                      state.status == AiTuningStatus::sending, _opening};
    // A state that differs only in its exchanges leaves the key equal, so the list keeps its
    // widgets and scroll position. Starting to send changes the key, and the new rows are built
    // disabled. The key records only whether there is a failure, as its text is in the label
    // above.
    if (_list && _shownList == key) return;
    _shownList = key;
    // Later: a tap on a row may be what led here.
    if (QWidget* old = std::exchange(_list, nullptr)) {
        // deleteLater() leaves the old list in the layout until the event loop runs; hiding it
        // keeps it from taking room beside the new one.
        old->hide();
        old->deleteLater();
    }
    // The progress bar is for a load with nothing to show yet. With a list already at hand, a
    // reload keeps the rows on screen.
    if (!state.savedList && state.savedListLoading) {
        _list = new QWidget;
        auto* middle = new QVBoxLayout(_list);
        auto* busy = new QProgressBar(_list);
        busy->setObjectName(QStringLiteral("ai-history-loading"));
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(120, 6);
        middle->addWidget(busy, 0, Qt::AlignCenter);
    } else if (!state.savedList || state.savedList->empty()) {
        _list = new QWidget;
        auto* middle = new QVBoxLayout(_list);
        // With a failure and no list it is unknown whether anything is saved, so the notice is
        // left out and the failure label speaks alone.
        if (!(state.historyFailure && !state.savedList)) {
            auto* empty = textLabel(
                QStringLiteral("還沒有保存的對話。對話預設不保存，要保留時按標題列的「保存」。"), kGrey, 13, _list);
            empty->setObjectName(QStringLiteral("ai-history-empty"));
            empty->setWordWrap(true);
            empty->setAlignment(Qt::AlignCenter);
            middle->addWidget(empty, 0, Qt::AlignCenter);
        }
    } else {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* rows = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        bool first = true;
        for (const AiSavedConversationSummary& summary : *state.savedList) {
            if (!first) {
                auto* divider = new QFrame(rows);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background:#444444;"));
                rowsColumn->addWidget(divider);
            }
            first = false;
            rowsColumn->addWidget(row(summary, state));
        }
        rowsColumn->addStretch(1);
        scroll->setWidget(rows);
        _list = scroll;
    }
    // The list had no parent until now; the layout gives it to the content widget, which owns it
    // from here.
    _listHost->addWidget(_list);
}

QWidget* AiHistoryDialog::row(const AiSavedConversationSummary& summary, const AiTuningState& state) {
    const bool onScreen = state.saved && state.saved->id == summary.id;
    const bool sending = state.status == AiTuningStatus::sending;
    auto* row = new HistoryRow([this, id = summary.id] { openRow(id); }, nullptr);
    row->setObjectName(QStringLiteral("ai-history-") + summary.id);
    // An answer or an opening in progress blocks every row, not just its own.
    row->setEnabled(!sending && !_opening);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 4, 8);
    layout->setSpacing(10);
    if (_opening && *_opening == summary.id) {
        layout->addWidget(new OpeningRing(row));
    } else {
        auto* mark = new QLabel(row);
        mark->setFixedSize(20, 20);
        mark->setPixmap(onScreen ? aiIcon(AiIcon::bookmark, QColor::fromRgba(kBlue), 20).pixmap(20, 20)
                                 : aiIcon(AiIcon::bookmarkOutline, QColor::fromRgba(kGrey), 20).pixmap(20, 20));
        layout->addWidget(mark);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(QString(), kLight, 14, row);
    title->setObjectName(QStringLiteral("ai-history-title"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // QLabel does not shorten text itself, so the title is cut to 330 pixels with an ellipsis and
    // kept whole in the tooltip. The Ignored policy stops the title from setting the row's width.
    title->setText(title->fontMetrics().elidedText(summary.title, Qt::ElideRight, 330));
    title->setToolTip(summary.title);
    texts->addWidget(title);
    auto* subtitle = textLabel(aiDateText(summary.updatedAt) + QStringLiteral(" · ") +
                                   summary.firmware.value_or(summary.vehicle) + QStringLiteral(" · ") +
                                   QString::number(summary.exchangeCount) + QStringLiteral(" 輪 · ") +
                                   aiCostText(summary.costUsd),
                               kGrey, 12, row);
    subtitle->setObjectName(QStringLiteral("ai-history-subtitle"));
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    if (onScreen) layout->addWidget(textLabel(QStringLiteral("目前對話"), kBlue, 12, row));
    // The rename and delete buttons do not depend on whether the row may be opened.
    auto* rename = new QToolButton(this);
    rename->setObjectName(QStringLiteral("ai-history-rename-") + summary.id);
    rename->setIcon(aiIcon(AiIcon::pencil, QColor::fromRgba(kLight), 18));
    rename->setAutoRaise(true);
    rename->setToolTip(QStringLiteral("改名"));
    connect(rename, &QToolButton::clicked, this,
            [this, summary] { aiRenameSaved(this, _bloc, summary, _askName); });
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("ai-history-delete-") + summary.id);
    remove->setIcon(aiIcon(AiIcon::bin, QColor::fromRgba(kLight), 18));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("刪除"));
    // Only the conversation that is waiting for an answer is kept from deletion; the others can be
    // deleted during the wait.
    remove->setEnabled(!(onScreen && sending));
    connect(remove, &QToolButton::clicked, this, [this, summary] { deleteRow(summary); });
    // Outside the row, so a disabled row keeps them usable.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(row, 1);
    rename->setParent(holder);
    remove->setParent(holder);
    line->addWidget(rename);
    line->addWidget(remove);
    return holder;
}

QCoro::Task<void> AiHistoryDialog::openRow(QString id) {
    const AiTuningState& state = _bloc.state();
    if (state.status == AiTuningStatus::sending || _opening) co_return;
    if (state.saved && state.saved->id == id) {
        accept();
        co_return;
    }
    // Only an unsaved conversation with exchanges would be lost, so only then is the user asked.
    // The state reference is not used after the wait, as it may be outdated.
    if (!state.saved && !state.exchanges.empty()) {
        const std::shared_ptr<bool> alive = _alive;
        const bool discard = co_await _confirm(
            this, QStringLiteral("目前的對話尚未保存"),
            QStringLiteral("開啟其他對話後，目前這段對話會被捨棄。要先保存，請取消後按「保存」。"),
            QStringLiteral("捨棄並開啟"), false);
        // *alive must be tested before isVisible(): if the dialog was destroyed during the wait,
        // only the flag shared with this coroutine may be touched. isVisible() catches a dialog
        // that was closed but still exists.
        if (!discard || !*alive || !isVisible()) co_return;
    }
    // Set before render(), which builds the rows from it, and before the event, whose resulting
    // states render() compares with it.
    _opening = id;
    render(_bloc.state());
    _bloc.add(AiTuningSavedConversationOpened{id});
}

QCoro::Task<void> AiHistoryDialog::deleteRow(AiSavedConversationSummary summary) {
    const std::shared_ptr<bool> alive = _alive;
    const bool yes =
        co_await _confirm(this, QStringLiteral("刪除保存的對話"),
                          QStringLiteral("要刪除「") + summary.title + QStringLiteral("」嗎？刪除後無法復原。"),
                          QStringLiteral("刪除"), true);
    // The same order of tests as in openRow(). The summary is a copy, since the list, and the
    // button that started this, may be replaced while the question is open.
    if (!yes || !*alive || !isVisible()) co_return;
    // The row is not removed here; it goes when a state with a changed list arrives.
    _bloc.add(AiTuningSavedConversationDeleted{summary.id});
}

AiHistoryDialog* showAiHistory(QWidget* parent, AiTuningBloc& bloc) {
    // Requested at each showing, even if the state already holds a list.
    bloc.add(AiTuningSavedListRequested{});
    auto* dialog = new AiHistoryDialog(bloc, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace kestrix

/*
 * Builds the tuning dialog around one bloc state: a header, a body that changes with state and
 * width, the pending changes bar and the composer. A state from the bloc's stream goes to render,
 * which updates the header, picks the body layout and then feeds the conversation and the tab
 * title. User actions travel back as bloc events, and the next state redraws the view. The body is
 * rebuilt only when the layout kind changes, so the pointers to the tabs, panel and conversation
 * may be null and are tested before use. Resizing takes the same path through render.
 */
#include "ai/tuning/ai_tuning_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_answer_card.h"
#include "ai/tuning/ai_conversation_dialogs.h"
#include "ai/tuning/ai_dialog_controls.h"
#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_param_panel.h"
#include "ai/tuning/ai_plain_label.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "ai/tuning/ai_tuning_composer.h"
#include "core/flow_layout.h"
#include "core/service_registry.h"
#include "core/settings_page_opener.h"
#include "parameters/parameters_bloc.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

constexpr QRgb kBackground = 0xFF1B2230;
constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kLight = 0xFFE0E0E0;
constexpr QRgb kCyan = 0xFF00D4FF;

// One line, cut with an ellipsis to the room it is given.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // The text is kept apart from QLabel's own, which stays empty, so a long text doesn't widen
    // the label's size hint. The property makes the uncut text readable from outside.
    void setFullText(const QString& text) {
        _full = text;
        setProperty("fullText", text);
        update();
    }

  protected:
    // Cuts the text anew at each paint, so a change of width needs no further handling.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

  private:
    QString _full;
};

// The thickness is fixed at one pixel across the line, while the layout stretches it along its
// length.
QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setStyleSheet(QStringLiteral("background:#3A4252;"));
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

QWidget* questionBubble(const QString& question, const std::vector<AiImage>& images, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(64, 0, 0, 0);  // clear of the left edge
    // The stretch takes the free room on the left and pushes the bubble to the right edge.
    line->addStretch(1);
    auto* bubble = new QFrame(row);
    bubble->setObjectName(QStringLiteral("ai-question-bubble"));
    bubble->setStyleSheet(QStringLiteral("#ai-question-bubble{background:rgba(30,155,233,0.22);border-radius:10px;}"));
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    if (!images.empty()) {
        auto* strip = new QWidget(bubble);
        auto* flow = new FlowLayout(strip, 6, 6);
        for (const AiImage& image : images) flow->addWidget(new AiThumbnail(image, 72, strip));
        column->addWidget(strip, 0, Qt::AlignRight);
    }
    auto* text = aiPlainLabel(question, kLight, 13, bubble, true);
    text->setObjectName(QStringLiteral("ai-question-text"));
    // Short questions on one line; long ones wrap within the bubble's width.
    text->setMinimumWidth(std::min(text->fontMetrics().horizontalAdvance(question) + 4, 560));
    column->addWidget(text);
    bubble->setMaximumWidth(640);
    line->addWidget(bubble);
    return row;
}

QWidget* thinkingRow(AiTuningBloc& bloc, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ai-thinking"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* busy = new QProgressBar(row);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(28, 4);
    line->addWidget(busy);
    auto* waiting = aiPlainLabel(QStringLiteral("Claude 分析中…（通常需要 10–60 秒）"), kGrey, 13, row);
    waiting->setWordWrap(false);
    line->addWidget(waiting);
    auto* cancel = new QPushButton(QStringLiteral("取消"), row);
    cancel->setObjectName(QStringLiteral("ai-cancel"));
    // Keeps Enter in the dialog from pressing this button and cancelling the running question.
    cancel->setAutoDefault(false);
    AiTuningBloc* holder = &bloc;
    // The row is the connection's context, so the connection ends when the row is deleted with its
    // conversation content.
    QObject::connect(cancel, &QPushButton::clicked, row, [holder] { holder->add(AiTuningCancelled{}); });
    line->addWidget(cancel);
    line->addStretch(1);
    return row;
}

QWidget* introView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("ai-intro"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    column->addWidget(aiPlainLabel(
        QStringLiteral("描述你遇到的問題，Claude 會依目前的參數值分析可能原因，列出可調整的參數、"
                       "說明功能並建議數值。"),
        kLight, 14, view));
    column->addWidget(aiPlainLabel(
        QStringLiteral("分析到的參數會列在參數面板，可直接套用建議、修改或還原，再於下方「套用…」"
                       "滑動確認寫入飛控，不必離開這個視窗。飛控全部參數的目前值會一併送給 Claude。"),
        kGrey, 13, view));
    column->addWidget(aiPlainLabel(QStringLiteral("例如："), kLight, 13, view));
    // The literals are narrow strings, so they are converted as UTF-8 when the bullet is put in
    // front.
    for (const char* example : {"懸停時機身會緩慢左右晃動", "定點模式下會慢慢漂移，GPS 訊號正常", "油門推到底爬升速度很慢",
                                "降落時會彈跳、觸地後又升起"})
        column->addWidget(aiPlainLabel(QStringLiteral("・") + QString::fromUtf8(example), kLight, 13, view));
    column->addStretch(1);
    return view;
}

}  // namespace

// ---- conversation

AiConversationView::AiConversationView(AiTuningBloc& bloc, bool sideBySide, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _sideBySide(sideBySide) {
    setObjectName(QStringLiteral("ai-conversation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the content is held to the width of the view, and long texts
    // wrap.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll);
    // Anchored at the bottom: the newest entry stays in view as the list grows.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { _scroll->verticalScrollBar()->setValue(max); });
    render(_bloc.state());
}

// Builds the whole list anew instead of patching it. The comparison covers the four fields drawn
// here, so resizing or other state changes keep the widgets and the reader's scroll position; a
// further field drawn below has to join it.
void AiConversationView::render(const AiTuningState& state) {
    if (_shown && _shown->exchanges == state.exchanges && _shown->pendingQuestion == state.pendingQuestion &&
        _shown->pendingImages == state.pendingImages && _shown->saved == state.saved)
        return;
    _shown = state;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    // The introduction gives way as soon as a first question is pending, before an answer exists.
    if (state.exchanges.empty() && !state.pendingQuestion) {
        column->addWidget(introView(content));
    } else {
        // A short conversation is pushed down to the bottom, next to the composer.
        column->addStretch(1);
        if (state.saved) {
            // The brackets name the firmware stored with the conversation, or the vehicle label
            // when no firmware was stored.
            auto* note = aiPlainLabel(
                QStringLiteral("已保存的對話，建立於 ") + aiDateText(state.saved->createdAt) +
                    QStringLiteral("（") + state.saved->firmware.value_or(state.saved->vehicle) +
                    QStringLiteral("）。參數以第一次提問時的值為基準，繼續提問時會附上與當時不同的參數。"),
                kGrey, 11, content);
            note->setObjectName(QStringLiteral("ai-saved-note"));
            column->addWidget(note);
        }
        for (const AiExchange& exchange : state.exchanges) {
            column->addWidget(questionBubble(exchange.question, exchange.images, content));
            column->addWidget(new AiAnswerCard(exchange, _sideBySide, _bloc, content));
        }
        // A question without an answer yet is not among the exchanges, so it is drawn last,
        // followed by the busy row with its cancel button.
        if (state.pendingQuestion) {
            column->addWidget(questionBubble(*state.pendingQuestion, state.pendingImages, content));
            column->addWidget(thinkingRow(_bloc, content));
        }
    }
    // setWidget would delete the previous content at once. Taking it out first and deferring the
    // deletion keeps a widget in it that is still handling an event from being destroyed under
    // that event.
    if (QWidget* old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(content);
}

// ---- dialog

AiTuningDialog::AiTuningDialog(std::shared_ptr<AiTuningBloc> bloc, std::shared_ptr<VehicleConfigBloc> setup,
                               std::shared_ptr<ParametersBloc> parameters, QWidget* parent)
    : QDialog(parent), _bloc(std::move(bloc)), _setup(std::move(setup)), _parameters(std::move(parameters)) {
    setObjectName(QStringLiteral("ai-tuning-dialog"));
    setWindowTitle(QStringLiteral("AI 調參助理"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kLight));
    setPalette(palette);
    QFont base = font();
    base.setPixelSize(13);
    setFont(base);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ai-dialog-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 8, 8);
    headerRow->setSpacing(6);
    auto* icon = new QLabel(header);
    icon->setPixmap(aiIcon(AiIcon::sparkle, QColor::fromRgba(kCyan), 20).pixmap(20, 20));
    headerRow->addWidget(icon);
    auto* title = aiPlainLabel(QStringLiteral("AI 調參助理"), kLight, 16, header);
    title->setWordWrap(false);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    headerRow->addWidget(title);
    _model = new QComboBox(header);
    _model->setObjectName(QStringLiteral("ai-dialog-model"));
    // The option travels as an integer in the item data, from which the handler below and
    // renderHeader translate between row and option.
    for (AiModelOption option : kAiModelOptions) _model->addItem(aiModelLabel(option), int(option));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing
    // the stored model in renderHeader doesn't send a change back.
    connect(_model, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;  // a cleared choice sends nothing
        _bloc->add(AiTuningModelChanged{AiModelOption(_model->itemData(index).toInt())});
    });
    headerRow->addWidget(_model);
    // The box keeps the room when the line is absent, so the actions stay at the end.
    auto* usageBox = new QWidget(header);
    usageBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* usageRow = new QHBoxLayout(usageBox);
    usageRow->setContentsMargins(4, 0, 4, 0);
    _usage = new ElidedLabel(usageBox);
    _usage->setObjectName(QStringLiteral("ai-dialog-usage"));
    QFont usageFont = _usage->font();
    usageFont.setPixelSize(12);
    _usage->setFont(usageFont);
    QPalette usagePalette = _usage->palette();
    usagePalette.setColor(QPalette::WindowText, QColor::fromRgba(kGrey));
    _usage->setPalette(usagePalette);
    // Gives way to the other controls; cut with an ellipsis when short of room.
    _usage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _usage->setMinimumWidth(0);
    usageRow->addWidget(_usage);
    headerRow->addWidget(usageBox, 1);
    _save = new AiHeaderAction(header);
    headerRow->addWidget(_save);
    _history = new AiHeaderAction(header);
    _history->setObjectName(QStringLiteral("ai-dialog-history"));
    headerRow->addWidget(_history);
    _newConversation = new QPushButton(QStringLiteral("新對話"), header);
    _newConversation->setObjectName(QStringLiteral("ai-dialog-new"));
    _newConversation->setFlat(true);
    _newConversation->setAutoDefault(false);
    connect(_newConversation, &QPushButton::clicked, this, [this] { _bloc->add(AiTuningConversationReset{}); });
    headerRow->addWidget(_newConversation);
    _close = new QToolButton(header);
    _close->setObjectName(QStringLiteral("ai-dialog-close"));
    _close->setIcon(aiIcon(AiIcon::close, QColor::fromRgba(kLight), 18));
    _close->setAutoRaise(true);
    _close->setToolTip(QStringLiteral("關閉"));
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(_close);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, this));

    // Left empty here; chooseLayout puts the current body into it.
    _bodyHost = new QVBoxLayout;
    _bodyHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyHost, 1);

    _barDivider = divider(Qt::Horizontal, this);
    column->addWidget(_barDivider);
    _barHost = new QWidget(this);
    auto* barColumn = new QVBoxLayout(_barHost);
    barColumn->setContentsMargins(0, 0, 0, 0);
    // The bar gets a plain pointer, while the dialog holds the shared one.
    _bar = new PendingChangesBar(_setup.get(), _barHost);
    barColumn->addWidget(_bar);
    column->addWidget(_barHost);
    _composerDivider = divider(Qt::Horizontal, this);
    column->addWidget(_composerDivider);
    _composer = new AiTuningComposer(*_bloc, *_setup, *_parameters, this);
    column->addWidget(_composer);

    // Neither the drop zone nor the notice is put into the dialog's layout; they lie over it.
    _dropZone = new AiDropZone(*_bloc, this);
    _notice = new TransientNotice(systemClock(), this);

    resize(1000, 720);
    // Comes after the whole construction, because render reaches into the header, bars, composer,
    // drop zone and notice. The size set just before decides the first body layout.
    render(_bloc->state());
    _subscription = _bloc->stream().listen([this](const AiTuningState& state) { render(state); });
    // The parameter tab's count follows the pending edits and the downloaded set.
    _setupSubscription = _setup->stream().listen([this](const VehicleConfigState&) {
        // Without tabs there is no title to update: in the side-by-side layout the panel is
        // visible and carries no tab.
        if (_tabs && _panel)
            _tabs->setTabText(1, QStringLiteral("參數 (%1)").arg(aiTuningRows(_bloc->state(), _setup->state(), *_parameters).size()));
    });
}

AiTuningDialog::~AiTuningDialog() {
    *_alive = false;
    // The child widgets are deleted by the base class after this body, so the listeners are cut
    // first and no state is drawn into a dialog being taken apart.
    _subscription.cancel();
    _setupSubscription.cancel();
}

// A window of 1600 by 1000 gives 1280 by 900, and one of 800 by 600 gives 752 by 540. The margin
// of 48 beats the minimum width: a window 300 wide gives 252. Under 48 pixels the difference is
// negative and becomes 0.
void AiTuningDialog::fitToWindow(QSize window) {
    _windowWidth = window.width();
    const int width = std::min(std::clamp(window.width(), 320, 1280), window.width() - 48);
    const int height = std::min(int(window.height() * 0.9), window.height() - 48);
    resize(std::max(width, 0), std::max(height, 0));
    // Called directly because resizing to an unchanged size sends no resize event, yet the stored
    // window width may have changed and the compact header depends on it.
    render(_bloc->state());
}

// Watches one window at a time: the filter is taken off the previous one first. Passing null stops
// the following and leaves the size as it is.
void AiTuningDialog::followWindow(QWidget* window) {
    if (_followed) _followed->removeEventFilter(this);
    _followed = window;
    if (!window) return;
    window->installEventFilter(this);
    fitToWindow(window->size());
}

bool AiTuningDialog::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on after the dialog has adapted, so the window still handles its own
    // resize.
    if (watched == _followed && event->type() == QEvent::Resize) fitToWindow(_followed->size());
    return QDialog::eventFilter(watched, event);
}

QString AiTuningDialog::noticeText() const { return _notice->shownText(); }

void AiTuningDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Dragging the dialog across the wide body limit must switch between tabs and side by side,
    // and render makes that choice.
    render(_bloc->state());
}

// The order matters: chooseLayout may replace the body, and the lines after it use the
// conversation and tab pointers it has just set.
void AiTuningDialog::render(const AiTuningState& state) {
    renderHeader(state);
    chooseLayout(state);
    // While loading the answer about the key is not settled, so the composer, the bars and
    // dropping stay off as they do without a key.
    const bool hasKey = state.status != AiTuningStatus::loading && state.hasKey();
    _barDivider->setVisible(hasKey);
    // The bar shows and hides itself by the pending edits; without a key it stays away.
    _barHost->setVisible(hasKey);
    _composerDivider->setVisible(hasKey);
    _composer->setVisible(hasKey);
    _dropZone->setDropEnabled(hasKey);
    // There is no conversation in the loading and missing key layouts.
    if (_conversation) _conversation->render(state);
    if (_tabs) {
        _tabs->setTabText(1, QStringLiteral("參數 (%1)").arg(aiTuningRows(state, _setup->state(), *_parameters).size()));
        // A changed serial brings the parameter tab forward once; comparing it with the last one
        // seen lets the user go back to the conversation without being moved again by the next
        // render.
        if (state.focusSerial != _focusSerial) _tabs->setCurrentIndex(1);
    }
    // Stored even without tabs, so a focus request seen side by side doesn't switch tabs later
    // when the dialog becomes narrow.
    _focusSerial = state.focusSerial;
    // A body built anew would cover the notice.
    if (_notice->isVisible()) _notice->raise();
}

void AiTuningDialog::renderHeader(const AiTuningState& state) {
    // Follows the width of the watched window once it is known, and the dialog's own width until
    // then. The body layout goes by the dialog's width in both cases.
    _compact = _windowWidth ? *_windowWidth < kWideBody : width() < kWideBody;
    const bool sending = state.status == AiTuningStatus::sending;
    _model->setVisible(state.hasKey());
    _model->setEnabled(!sending);
    if (state.settings) {
        // findData gives -1 for a model not in the list, which clears the choice in the box.
        const int index = _model->findData(int(state.settings->model));
        if (index != _model->currentIndex()) _model->setCurrentIndex(index);
    }
    const AiUsage usage = state.usage();
    // Cached tokens count towards the total: 1000 in, 500 out, 8000 read from the cache and 2000
    // written to it show as 11500. The tooltip lists the four apart.
    const long long total = usage.inputTokens + usage.outputTokens + usage.cacheReadTokens + usage.cacheWriteTokens;
    const bool showUsage = state.settings && total > 0;
    _usage->setVisible(showUsage);
    if (showUsage) {
        const QString text =
            QStringLiteral("本次對話 %1 tokens，").arg(total) + aiCostText(state.costUsd());
        // The downcast holds because the constructor creates this label as an ElidedLabel; setting
        // the text through QLabel would not reach the custom painting.
        static_cast<ElidedLabel*>(_usage)->setFullText(text);
        _usage->setToolTip(QStringLiteral("輸入 %1、快取讀取 %2、快取寫入 %3、輸出 %4 tokens")
                               .arg(usage.inputTokens)
                               .arg(usage.cacheReadTokens)
                               .arg(usage.cacheWriteTokens)
                               .arg(usage.outputTokens) +
                           QStringLiteral("\n費用依各輪所用模型的牌價估算"));
    }
    AiTuningBloc* bloc = _bloc.get();
    // The actions below may run when the dialog is already gone; the guarded pointer turns null
    // then, and they do nothing.
    QPointer<AiTuningDialog> self = this;
    configureAiSaveButton(*_save, state, _compact, *bloc, [self, bloc](AiSavedConversationSummary summary) {
        if (self) aiRenameSaved(self, *bloc, std::move(summary));
    });
    AiHeaderAction::Action history;
    // During sending the action stays empty, so no saved conversation is opened over a running
    // question.
    if (!sending) history = [self, bloc] {
            if (self) showAiHistory(self, *bloc);
        };
    _history->configure(_compact, AiIcon::history, QStringLiteral("歷史紀錄"), QStringLiteral("開啟保存的對話繼續提問"),
                        history);
    // There is something to reset once an exchange exists, or while the first question is still
    // under way.
    _newConversation->setEnabled(!state.exchanges.empty() || sending);
}

void AiTuningDialog::chooseLayout(const AiTuningState& state) {
    Layout next;
    if (state.status == AiTuningStatus::loading) {
        next = Layout::loading;
    } else if (!state.hasKey()) {
        next = Layout::noKey;
    } else {
        next = width() >= kWideBody ? Layout::sideBySide : Layout::tabbed;
    }
    // An unchanged layout keeps its widgets, and with them the scroll position and the chosen tab.
    if (next == _layout) return;
    _layout = next;
    // These point into the old body, so they are cleared together with it; a layout that doesn't
    // set them again leaves them null for render to test.
    _tabs = nullptr;
    _panel = nullptr;
    _conversation = nullptr;
    if (QWidget* old = std::exchange(_body, nullptr)) {
        // Hidden at once so it doesn't show beside the new body, but deleted later, since an event
        // from one of its widgets may still be running.
        old->hide();
        old->deleteLater();
    }
    switch (next) {
        // The layout choice above doesn't yield none; it shares the busy view so that the switch
        // covers each value and a body exists in every case.
        case Layout::none:
        case Layout::loading: {
            _body = new QWidget(this);
            auto* middle = new QVBoxLayout(_body);
            auto* busy = new QProgressBar(_body);
            busy->setObjectName(QStringLiteral("ai-dialog-loading"));
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setFixedSize(160, 6);
            middle->addWidget(busy, 0, Qt::AlignCenter);
            break;
        }
        case Layout::noKey: _body = noKeyView(); break;
        case Layout::sideBySide: {
            _body = new QWidget(this);
            _body->setObjectName(QStringLiteral("ai-side-by-side"));
            auto* row = new QHBoxLayout(_body);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            // The flag is passed on to the answer cards, which are told this way whether the
            // parameter panel stands beside them.
            _conversation = new AiConversationView(*_bloc, true, _body);
            row->addWidget(_conversation, 1);
            row->addWidget(divider(Qt::Vertical, _body));
            _panel = new AiParamPanel(*_bloc, _setup, *_parameters, _body);
            _panel->setFixedWidth(kPanelWidth);
            row->addWidget(_panel);
            break;
        }
        case Layout::tabbed: {
            _tabs = new QTabWidget(this);
            _tabs->setObjectName(QStringLiteral("ai-tabs"));
            _tabs->setDocumentMode(true);
            _conversation = new AiConversationView(*_bloc, false, _tabs);
            _tabs->addTab(_conversation, QStringLiteral("對話"));
            _panel = new AiParamPanel(*_bloc, _setup, *_parameters, _tabs);
            // The zero is a placeholder: render sets the real count right after the layout has
            // been chosen.
            _tabs->addTab(_panel, QStringLiteral("參數 (0)"));
            _tabs->tabBar()->setExpanding(true);
            _body = _tabs;
            break;
        }
    }
    _bodyHost->addWidget(_body);
}

QWidget* AiTuningDialog::noKeyView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("ai-no-key"));
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* icon = new QLabel(view);
    icon->setPixmap(aiIcon(AiIcon::keyOff, QColor::fromRgba(kGrey), 48).pixmap(48, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = aiPlainLabel(QStringLiteral("尚未設定 Claude API Key"), kLight, 16, view);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* hint = aiPlainLabel(QStringLiteral("請到「設定」頁的「AI 調參助理」輸入 API Key 並選擇模型。"),
                              kGrey, 13, view);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    auto* toSettings = new QPushButton(aiIcon(AiIcon::settings, QColor::fromRgba(kLight), 16),
                                       QStringLiteral("前往設定"), view);
    toSettings->setObjectName(QStringLiteral("ai-dialog-open-settings"));
    toSettings->setAutoDefault(false);
    connect(toSettings, &QPushButton::clicked, this, [this] { openSettings(); });
    column->addWidget(toSettings, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// A free function holding its own guarded dialog pointer and shared bloc, both by value in the
// coroutine's frame. The dialog may be closed while the settings page is open, and the bloc stays
// alive until the wait is over.
QCoro::Task<void> openSettingsAndReread(QPointer<AiTuningDialog> dialog, std::shared_ptr<AiTuningBloc> bloc) {
    // Without a registered opener the button does nothing.
    if (!sl().isRegistered<SettingsPageOpener>()) co_return;
    std::shared_ptr<SettingsPageOpener> opener = sl().get<SettingsPageOpener>();
    const bool saved = co_await opener->open(dialog);
    // The page has closed with its save: said here, where the operator is back.
    if (saved && dialog) dialog->_notice->showText(QStringLiteral("設定已儲存"), std::chrono::seconds(4));
    // A key entered there takes effect at once.
    if (!bloc->isClosed()) bloc->add(AiTuningOpened{});
}

// The task is dropped and runs on by itself; this turns into the guarded pointer on the call.
void AiTuningDialog::openSettings() { openSettingsAndReread(this, _bloc); }

AiTuningDialog* showAiTuningDialog(QWidget* parent, std::shared_ptr<AiTuningBloc> bloc,
                                   std::shared_ptr<VehicleConfigBloc> setup,
                                   std::shared_ptr<ParametersBloc> parameters) {
    // Has to come before the next statement, which moves the bloc into the dialog and leaves this
    // pointer empty.
    bloc->add(AiTuningOpened{});
    auto* dialog = new AiTuningDialog(std::move(bloc), std::move(setup), std::move(parameters), parent);
    // The dialog deletes itself when closed, so a caller must not use the returned pointer after
    // that without a guard.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Fitting to the parent's window happens before showing, so the dialog appears at its final
    // size. Without a parent it keeps the size from its constructor.
    if (parent) dialog->followWindow(parent->window());
    dialog->show();
    return dialog;
}

}  // namespace kestrix

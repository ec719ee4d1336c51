/*
 * Shows one analysis: a card with the message, a body rebuilt for each state of the cubit, and
 * buttons to ask again, copy and save a picture. render() runs once for the current state and then
 * for those from the stream; it swaps the body and decides which buttons are enabled. Card and
 * body sit in one widget inside the scroll area, and that widget is what gets painted into the
 * PNG. The function at the end builds the dialog before it starts the request. Saving and the
 * settings page are coroutines that may outlast the dialog, so both check that it still exists
 * before they touch it.
 */
#include "ai/diagnosis/ai_error_diagnosis_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ai/client/ai_assistant_failure.h"
#include "ai/diagnosis/ai_diagnosis_text.h"
#include "core/service_registry.h"
#include "core/settings_page_opener.h"
#include "core/status_colors.h"
#include "telemetry/alert_icons.h"

namespace kestrix {

using namespace status_colors;

namespace {

// Used for the dialog, the scrolled widget and the fill of the saved image, so that the picture
// looks like the screen.
constexpr QRgb kBackground = 0xFF1B2230;
constexpr QRgb kSolutionGreen = 0xFF4CAF50;
constexpr QRgb kLowGrey = 0xFF9E9E9E;
constexpr auto kToastTime = std::chrono::seconds(2);
constexpr auto kSavedNoticeTime = std::chrono::seconds(4);

QColor levelColor(MessageLevel level) {
    switch (level) {
        case MessageLevel::error: return color(0xFFFF3860);
        case MessageLevel::warning: return color(0xFFFFB300);
        case MessageLevel::info: break;
    }
    return color(0xFF00D4FF);
}

QColor likelihoodColor(AiLikelihood likelihood) {
    switch (likelihood) {
        case AiLikelihood::high: return color(0xFFFF3860);
        case AiLikelihood::medium: return color(kAmber);
        case AiLikelihood::low: break;
    }
    return color(kLowGrey);
}

// Outside texts are never read as rich text.
QLabel* plainLabel(const QString& text, const QColor& tint, int pixelSize, bool bold, QWidget* parent,
                   bool selectable = false) {
    auto* label = new QLabel(parent);
    // Set before the text because the default format guesses from the content; a reply with HTML
    // tags shows them as plain characters.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // The scroll area has no horizontal scroll bar, so a long text has to grow downwards.
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, tint);
    label->setPalette(palette);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* iconLabel(AlertIcon icon, const QColor& tint, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(alertIcon(icon, tint, size).pixmap(size, size));
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, color(kCyan), 15, true, parent);
    label->setContentsMargins(0, 10, 0, 2);
    return label;
}

// The message asked about, tinted by its level with a bar at the left.
class ErrorCard : public QFrame {
  public:
    ErrorCard(const VehicleMessage& message, QWidget* parent) : QFrame(parent), _tint(levelColor(message.level)) {
        setObjectName(QStringLiteral("ai-dialog-error-card"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 10, 12, 10);
        layout->setSpacing(4);
        layout->addWidget(plainLabel(aiDiagnosisMessageHeader(message), color(kMuted), 12, false, this));
        auto* text = plainLabel(message.text, _tint, 15, true, this, true);
        text->setObjectName(QStringLiteral("ai-dialog-message-text"));
        layout->addWidget(text);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The faint tint fills the card and the full one draws the bar. The bar is 4 pixels wide,
        // which leaves 12 of the layout's left margin of 16 before the text.
        painter.setBrush(withOpacity(_tint, 0.08));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setBrush(_tint);
        painter.drawRoundedRect(QRectF(0, 0, 4, height()), 2, 2);
    }

  private:
    QColor _tint;
};

// A label with a rounded outline in its own text colour. The fixed size policy keeps it at its
// hint, so the cause title beside it takes the spare width.
class LikelihoodBadge : public QLabel {
  public:
    LikelihoodBadge(AiLikelihood likelihood, QWidget* parent) : QLabel(parent), _tint(likelihoodColor(likelihood)) {
        setTextFormat(Qt::PlainText);
        setText(aiLikelihoodLabel(likelihood));
        QFont f = font();
        f.setPixelSize(11);
        setFont(f);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, _tint);
        setPalette(palette);
        setContentsMargins(6, 1, 6, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(_tint, 0.8), 1));
        // A pen 1 pixel wide is centred on its path. Moved in by half a pixel, a badge 60 wide is
        // outlined from 0.5 to 59.5 and the line fills whole pixels; on the edge itself half of it
        // would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // The base class opens its own painter on this widget, and Qt allows only one active
        // painter per device, so this one must end first.
        painter.end();
        QLabel::paintEvent(event);
    }

  private:
    QColor _tint;
};

QWidget* loadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("ai-dialog-loading"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->setSpacing(12);
    auto* spinner = new QProgressBar(view);
    spinner->setRange(0, 0);  // busy
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = plainLabel(QStringLiteral("正在分析原因與解決方案…"), color(kMuted), 14, false, view);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    return view;
}

// Without a key the operator is offered the settings page, where it is entered.
QWidget* failureView(const Failure& failure, const std::function<void()>& openSettings, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("ai-dialog-failure"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(AlertIcon::error, color(kRed), 40, view), 0, Qt::AlignHCenter);
    auto* text = plainLabel(aiFailureText(failure), color(kWhite), 14, false, view, true);
    text->setObjectName(QStringLiteral("ai-dialog-failure-text"));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    // openSettings is empty when render() found no settings page registered; the button is then
    // left out, and the failure text stands alone.
    if (aiFailureKindOf(failure) == AiAssistantFailureKind::missingKey && openSettings) {
        auto* toSettings = new QPushButton(QStringLiteral("前往設定"), view);
        toSettings->setObjectName(QStringLiteral("ai-dialog-open-settings"));
        // With the view as context the connection ends when render() deletes the body.
        QObject::connect(toSettings, &QPushButton::clicked, view, openSettings);
        layout->addWidget(toSettings, 0, Qt::AlignHCenter);
    }
    return view;
}

QWidget* causeRow(int number, const AiErrorCause& cause, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // The stretch of 1 gives the title the remaining width. When it wraps, the badge stays level
    // with its first line because it is aligned to the top.
    head->addWidget(plainLabel(QStringLiteral("%1. ").arg(number) + cause.title, color(kWhite), 14, true, row, true),
                    1);
    head->addWidget(new LikelihoodBadge(cause.likelihood, row), 0, Qt::AlignTop);
    layout->addLayout(head);
    if (!cause.detail.isEmpty()) {
        auto* detail = plainLabel(cause.detail, color(kMuted), 13, false, row, true);
        detail->setContentsMargins(20, 0, 0, 0);
        layout->addWidget(detail);
    }
    return row;
}

}  // namespace

// An empty choosePath selects the platform's save dialog. That chooser merely stores the pointer
// to this until a save, so it can be made while the dialog is still under construction.
AiErrorDiagnosisDialog::AiErrorDiagnosisDialog(VehicleMessage message, std::shared_ptr<AiErrorDiagnosisCubit> cubit,
                                               Retry onRetry, Clock& clock, ChooseImagePath choosePath,
                                               QWidget* parent)
    : QDialog(parent),
      _message(std::move(message)),
      _cubit(std::move(cubit)),
      _onRetry(std::move(onRetry)),
      _clock(clock),
      _choosePath(choosePath ? std::move(choosePath) : platformImagePathChooser(this)) {
    setObjectName(QStringLiteral("ai-dialog"));
    setWindowTitle(QStringLiteral("AI 錯誤分析"));
    setMaximumSize(kMaxWidth, kMaxHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(kBackground));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(AlertIcon::sparkle, color(kCyan), 22, this));
    titleRow->addWidget(plainLabel(QStringLiteral("AI 錯誤分析"), color(kWhite), 18, true, this), 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ai-dialog-close"));
    close->setIcon(alertIcon(AlertIcon::close, color(kMuted), 20));
    close->setToolTip(QStringLiteral("關閉"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("ai-dialog-scroll"));
    // The picture follows the width of the viewport, so labels wrap to it, while its height may
    // exceed what is visible.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() takes ownership. The layout has to be in place
    // before that call, or the scroll area would not show the content properly.
    _picture = new QWidget;
    _picture->setObjectName(QStringLiteral("ai-dialog-picture"));
    _picture->setAutoFillBackground(true);
    _picture->setPalette(palette);
    _pictureLayout = new QVBoxLayout(_picture);
    _pictureLayout->setContentsMargins(4, 4, 4, 4);
    _pictureLayout->setSpacing(12);
    // The card takes index 0 and the stretch comes last. render() inserts the body at index 1,
    // between them, and the stretch keeps a short body at the top.
    _pictureLayout->addWidget(new ErrorCard(_message, _picture));
    _pictureLayout->addStretch(1);
    _scroll->setWidget(_picture);
    _scroll->viewport()->setAutoFillBackground(true);
    _scroll->viewport()->setPalette(palette);
    layout->addWidget(_scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    _retry = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("重新分析"), this);
    _retry->setObjectName(QStringLiteral("ai-dialog-retry"));
    _copyAll = new QPushButton(QStringLiteral("複製全部"), this);
    _copyAll->setObjectName(QStringLiteral("ai-dialog-copy-all"));
    _saveImage = new QPushButton(QStringLiteral("存成圖片"), this);
    _saveImage->setObjectName(QStringLiteral("ai-dialog-save-image"));
    _saveImage->setDefault(true);
    for (QPushButton* button : {_retry, _copyAll, _saveImage}) {
        // A focused button with auto-default would take over the Enter key; with it off, Enter
        // stays with the save button, set as default above.
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    // The cubit is passed in rather than captured by the retry function, so that function holds no
    // share of it.
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_onRetry) _onRetry(*_cubit);
    });
    connect(_copyAll, &QPushButton::clicked, this, [this] { copyAll(); });
    // The returned task is dropped. A QCoro task starts at once and goes on without its owner,
    // which is why saveImage() has to find out for itself whether the dialog is still there.
    connect(_saveImage, &QPushButton::clicked, this, [this] { saveImage(); });

    _toast = new TransientNotice(_clock, this);

    resize(kMaxWidth, kMaxHeight);
    // The buttons and the picture's layout must exist by now, since render() uses them. The
    // current state is drawn directly, later ones come through the subscription.
    render(_cubit->state());
    _subscription = _cubit->stream().listen([this](const AiErrorDiagnosisState& state) { render(state); });
}

// Clearing the flag tells a save still waiting that its members are gone. The subscription ends
// before the cubit closes, so no state reaches render() during teardown; closing also makes a
// running analysis drop its answer.
AiErrorDiagnosisDialog::~AiErrorDiagnosisDialog() {
    *_alive = false;
    _subscription.cancel();
    _cubit->close();
}

QWidget* AiErrorDiagnosisDialog::pictureRegion() const { return _picture; }

QString AiErrorDiagnosisDialog::toastText() const { return _toast->shownText(); }

void AiErrorDiagnosisDialog::render(const AiErrorDiagnosisState& state) {
    const bool loading = state.status == AiErrorDiagnosisStatus::loading;
    // A success without a diagnosis counts as a failure here, so the branch that reads
    // *state.diagnosis can rely on it being set.
    const bool success = state.status == AiErrorDiagnosisStatus::success && state.diagnosis;
    _retry->setEnabled(!loading);
    _copyAll->setEnabled(success);
    // A new result may arrive while a save is still under way, for example after asking again;
    // _saving keeps the button off until that save ends.
    _saveImage->setEnabled(success && !_saving);

    // The old body goes at once, with its child widgets, their connections and its layout item, so
    // index 1 is free for the new one. On the first call the pointer is null and nothing happens.
    delete std::exchange(_body, nullptr);
    if (loading) {
        _body = loadingView(_picture);
    } else if (!success) {
        std::function<void()> toSettings;
        // Looked up on each render, so a page registered after the dialog was built still counts.
        if (sl().isRegistered<SettingsPageOpener>()) toSettings = [this] { openSettings(); };
        // A state that carries no failure, such as a success without a diagnosis, falls back to an
        // unknown one, so the view has something to show.
        _body = failureView(state.failure.value_or(Failure::unknownNative(QString())), toSettings, _picture);
    } else {
        const AiErrorDiagnosis& diagnosis = *state.diagnosis;
        _body = new QWidget(_picture);
        _body->setObjectName(QStringLiteral("ai-dialog-diagnosis"));
        auto* layout = new QVBoxLayout(_body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(sectionTitle(QStringLiteral("說明"), _body));
        layout->addWidget(plainLabel(diagnosis.summary, color(kWhite), 14, false, _body, true));
        if (!diagnosis.causes.empty()) {
            layout->addWidget(sectionTitle(QStringLiteral("可能原因"), _body));
            for (std::size_t i = 0; i < diagnosis.causes.size(); ++i)
                layout->addWidget(causeRow(static_cast<int>(i) + 1, diagnosis.causes[i], _body));
        }
        if (!diagnosis.solutions.empty()) {
            layout->addWidget(sectionTitle(QStringLiteral("建議解決方案"), _body));
            for (std::size_t i = 0; i < diagnosis.solutions.size(); ++i) {
                const AiErrorSolution& solution = diagnosis.solutions[i];
                // Counted from one for the title, the object name and the toast: i = 0 gives "方案
                // 1：" and ai-dialog-copy-solution-1.
                const int number = static_cast<int>(i) + 1;
                auto* card = new QFrame(_body);
                card->setObjectName(QStringLiteral("ai-dialog-solution"));
                // The selector limits the style to the card itself; a rule without one would pass
                // the background and the radius on to the labels and the button inside.
                card->setStyleSheet(QStringLiteral("#ai-dialog-solution{background:#222B3A;border-radius:6px;}"));
                auto* cardLayout = new QVBoxLayout(card);
                cardLayout->setContentsMargins(12, 8, 8, 10);
                cardLayout->setSpacing(4);
                auto* head = new QHBoxLayout;
                head->addWidget(plainLabel(QStringLiteral("方案 %1：").arg(number) + solution.title,
                                           color(kSolutionGreen), 14, true, card, true),
                                1);
                auto* copy = new QToolButton(card);
                copy->setObjectName(QStringLiteral("ai-dialog-copy-solution-%1").arg(number));
                copy->setText(QStringLiteral("複製"));
                copy->setToolTip(QStringLiteral("複製此方案"));
                copy->setAutoRaise(true);
                // The solution is captured by value because the diagnosis it comes from belongs to
                // a state that a later one replaces, while the click comes at some later time.
                connect(copy, &QToolButton::clicked, this, [this, solution, number] {
                    QApplication::clipboard()->setText(aiSolutionText(solution));
                    showToast(QStringLiteral("已複製方案 %1").arg(number));
                });
                head->addWidget(copy, 0, Qt::AlignTop);
                cardLayout->addLayout(head);
                for (std::size_t s = 0; s < solution.steps.size(); ++s) {
                    cardLayout->addWidget(plainLabel(QStringLiteral("%1. ").arg(s + 1) + solution.steps[s],
                                                     color(kWhite), 13, false, card, true));
                }
                layout->addWidget(card);
            }
        }
        if (!diagnosis.warnings.empty()) {
            layout->addWidget(sectionTitle(QStringLiteral("注意事項"), _body));
            for (const QString& warning : diagnosis.warnings) {
                // A layout owns no widgets, so the icon and the text are created as children of
                // the body and are deleted with it.
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(iconLabel(AlertIcon::warning, color(kAmber), 16, _body), 0, Qt::AlignTop);
                row->addWidget(plainLabel(warning, color(kWhite), 13, false, _body, true), 1);
                layout->addLayout(row);
            }
        }
        // Parts that are absent are left out before joining, so no separator is left over: with a
        // cost and a time but no model name, one separator stands between the two. The name is the
        // one the service reported, while the cost uses the prices of the model in the settings.
        QStringList footer;
        if (!diagnosis.model.isEmpty()) footer << diagnosis.model;
        if (state.model) footer << aiCostText(aiUsageCost(diagnosis.usage, *state.model));
        if (state.analyzedAt) footer << QStringLiteral("分析時間 ") + formatMessageTime(*state.analyzedAt);
        auto* footerLabel = plainLabel(footer.join(QStringLiteral("　·　")), color(kMuted), 11, false, _body, true);
        footerLabel->setObjectName(QStringLiteral("ai-dialog-footer"));
        footerLabel->setContentsMargins(0, 12, 0, 0);
        layout->addWidget(footerLabel);
        layout->addWidget(plainLabel(QStringLiteral("以上內容為自動產生的建議，操作前請依現場狀況確認。"),
                                     color(kMuted), 11, false, _body));
    }
    // Goes in below the card and above the stretch, whichever of the three views was built.
    _pictureLayout->insertWidget(1, _body);
}

void AiErrorDiagnosisDialog::showToast(const QString& text) { _toast->showText(text, kToastTime); }

void AiErrorDiagnosisDialog::copyAll() {
    // The state is read at the moment of the click, and the check holds even if this is reached
    // while the button is disabled.
    const AiErrorDiagnosisState& state = _cubit->state();
    if (state.status != AiErrorDiagnosisStatus::success || !state.diagnosis) return;
    QApplication::clipboard()->setText(aiDiagnosisText(_message, *state.diagnosis));
    showToast(QStringLiteral("已複製全部內容"));
}

// Paints the whole scrolled widget, including what lies outside the visible part, into an image of
// its current size.
QImage AiErrorDiagnosisDialog::renderPicture() const {
    _picture->ensurePolished();
    // Layout changes normally wait for the event loop. Activating the layout applies those still
    // pending after render(), so that child widgets are not painted at outdated positions.
    if (QLayout* layout = _picture->layout()) layout->activate();
    QImage image(_picture->size(), QImage::Format_ARGB32);
    // One image pixel per logical pixel: a picture of 600 by 900 gives a PNG of 600 by 900 on a
    // high-density screen too.
    image.setDevicePixelRatio(1.0);
    // A new QImage holds undefined pixels, so it needs a fill before anything is painted over it.
    image.fill(color(kBackground));
    _picture->render(&image);
    return image;
}

QCoro::Task<void> AiErrorDiagnosisDialog::saveImage() {
    // A second call during a save ends here, as does one for a picture without area, which could
    // not be encoded.
    if (_saving || _picture->size().isEmpty()) co_return;
    _saving = true;
    _saveImage->setEnabled(false);
    // This copy lives in the coroutine's frame and can be read after the dialog, with its own
    // _alive, has been destroyed.
    const std::shared_ptr<bool> alive = _alive;
    QString toast;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded before the first wait, so the file shows the analysis as it was at the click,
    // whatever the dialog shows by the time a path is chosen.
    if (!renderPicture().save(&buffer, "PNG") || bytes.isEmpty()) {
        toast = QStringLiteral("圖片儲存失敗");  // PNG encoding failed
    } else {
        // The event loop runs during this wait: the state may change and the dialog may be closed
        // before the result is in.
        switch (co_await saveDiagnosisImage(bytes, diagnosisImageName(QDateTime::currentDateTime()), _choosePath)) {
            case DiagnosisImageSave::written: toast = QStringLiteral("已存成圖片"); break;
            case DiagnosisImageSave::exists: toast = QStringLiteral("已有同名檔案，請換個檔名"); break;
            case DiagnosisImageSave::failed: toast = QStringLiteral("圖片儲存失敗"); break;
            // The toast stays empty, so cancelling ends without a notice.
            case DiagnosisImageSave::cancelled: break;
        }
    }
    // Must come before any member is used; the locals above belong to the coroutine and remain
    // valid.
    if (!*alive) co_return;
    _saving = false;
    const AiErrorDiagnosisState& state = _cubit->state();
    // Taken from the state as it is now, not as it was at the click: if an analysis was started
    // meanwhile, the button stays off until its result is rendered.
    _saveImage->setEnabled(state.status == AiErrorDiagnosisStatus::success && state.diagnosis);
    if (!toast.isEmpty()) showToast(toast);
}

QCoro::Task<void> AiErrorDiagnosisDialog::openSettings() {
    // The dialog stays open below the page; analysing again reads the settings anew.
    std::shared_ptr<SettingsPageOpener> opener = sl().get<SettingsPageOpener>();
    // Becomes null if the dialog is destroyed while the page is open; the notice is then skipped,
    // as it is when nothing was saved.
    QPointer<AiErrorDiagnosisDialog> self = this;
    const bool saved = co_await opener->open(this);
    // The page has closed with its save: said here, where the operator is back.
    if (saved && self) self->_toast->showText(QStringLiteral("設定已儲存"), kSavedNoticeTime);
}

// Opens the dialog for one message and starts its analysis. Without a message list the message
// itself is the whole list, and without telemetry the vehicle's status stays empty. The returned
// dialog deletes itself once closed, so a caller must not keep the plain pointer beyond that.
AiErrorDiagnosisDialog* showAiErrorDiagnosisDialog(QWidget* parent, const VehicleMessage& message,
                                                   const std::shared_ptr<Cubit<MessagesState>>& messages,
                                                   const std::shared_ptr<Cubit<TelemetryState>>& telemetry) {
    // Taken once: analysing again asks about the same list and telemetry.
    std::vector<VehicleMessage> list = messages ? messages->state().messages : std::vector<VehicleMessage>{message};
    std::optional<DroneStatus> status;
    if (telemetry) {
        // find() gives null for a vehicle without telemetry. The entry is copied because the
        // pointer leads into the cubit's state, which later updates may replace.
        if (const DroneStatus* entry = telemetry->state().vehicles.find(message.systemId)) status = *entry;
    }
    // Holds copies of all three, so it depends on neither cubit and can be called for as long as
    // the dialog lives.
    auto retry = [message, list, status](AiErrorDiagnosisCubit& cubit) { cubit.ask(message, list, status); };
    // The dialog closes this cubit in its destructor, so the registry has to supply a new one for
    // each dialog.
    auto cubit = sl().get<AiErrorDiagnosisCubit>();
    auto* dialog = new AiErrorDiagnosisDialog(message, cubit, retry, systemClock(), {}, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (parent) {
        // Leaves 48 pixels of the parent window free on each axis: a window of 1000 by 600 gives
        // room for 952 by 552, and the smaller of room and maximum is used for width and height
        // separately.
        const QSize room = parent->window()->size() - QSize(48, 48);
        dialog->resize(std::min(AiErrorDiagnosisDialog::kMaxWidth, room.width()),
                       std::min(AiErrorDiagnosisDialog::kMaxHeight, room.height()));
    }
    dialog->show();
    // The first analysis takes the same path as the retry button. The dialog is already listening
    // and shows the loading view, which is the cubit's initial state.
    retry(*cubit);
    return dialog;
}

}  // namespace kestrix

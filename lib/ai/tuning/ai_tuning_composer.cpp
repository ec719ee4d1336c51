/*
 * Turns typed text, chosen, pasted or dropped pictures and the current vehicle parameters into
 * events for the tuning bloc, and draws the bloc's state back. The composer reads that state on
 * each render and hands it to the attachments strip, which rebuilds its thumbnails when something
 * it shows has changed. Reading pictures is asynchronous, so picking, pasting and dropping note
 * the conversation serial and a shared alive flag before waiting, and test the flag before going
 * on. The question text lives in the field until it is sent.
 */
#include "ai/tuning/ai_tuning_composer.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_dialog_controls.h"
#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_image_inputs.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "core/flow_layout.h"
#include "parameters/parameters_bloc.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kBlue = 0xFF1E9BE9;

// Plain text format keeps inserted text, such as a failure message, from being read as markup. The
// colour goes through the palette and the optional name becomes the object name.
QLabel* line(QColor color, int pixelSize, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A 64 × 64 square with a small busy bar, for a picture being prepared.
QWidget* preparingPlaceholder(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ai-attachment-preparing"));
    box->setFixedSize(64, 64);
    box->setStyleSheet(QStringLiteral("#ai-attachment-preparing{background:#2A2F38;border-radius:6px;}"));
    auto* layout = new QVBoxLayout(box);
    auto* busy = new QProgressBar(box);
    // A range of 0 to 0 makes QProgressBar show an endless busy movement instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(36, 4);
    layout->addWidget(busy, 0, Qt::AlignCenter);
    return box;
}

}  // namespace

// The description kind wins because it tells the ArduPilot vehicle types apart; without one the
// autopilot family decides. No kind with arduPilot gives "ArduPilot", and no kind with an unknown
// family gives "unknown".
QString aiVehicleLabel(std::optional<ParameterMetadataKind> kind, AutopilotKind autopilot) {
    if (kind) {
        switch (*kind) {
            case ParameterMetadataKind::px4: return QStringLiteral("PX4");
            case ParameterMetadataKind::arduCopter: return QStringLiteral("ArduPilot Copter (ArduCopter)");
            case ParameterMetadataKind::arduPlane: return QStringLiteral("ArduPilot Plane (ArduPlane)");
            case ParameterMetadataKind::arduRover: return QStringLiteral("ArduPilot Rover (Rover)");
        }
    }
    switch (autopilot) {
        case AutopilotKind::px4: return QStringLiteral("PX4");
        case AutopilotKind::arduPilot: return QStringLiteral("ArduPilot");
        case AutopilotKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

// With one text missing the other is returned, and with both missing the result is empty. The
// containment test runs one way: described "Copter 4.5.1" with reported "4.5.1" stays as it is,
// while described "4.5" with reported "4.5.1" becomes "4.5 (vehicle reports 4.5.1)".
std::optional<QString> aiFirmwareText(const std::optional<QString>& described,
                                      const std::optional<QString>& reported) {
    if (described && reported) {
        if (described->contains(*reported)) return described;
        return *described + QStringLiteral(" (vehicle reports ") + *reported + QStringLiteral(")");
    }
    return described ? described : reported;
}

AiTuningContext aiTuningContextNow(const VehicleConfigState& setup, const ParametersBloc& parameters) {
    ParameterValues pending;
    // The edits are gathered into a ParameterValues so that they can be laid over the downloaded
    // set below: a parameter read as 0.135 with a pending 0.150 goes into the context as 0.150.
    for (const auto& [name, value] : setup.pending) pending.set(name, value);
    const ParametersState& described = parameters.state();
    // Without an identity there is no reported version, and the firmware text rests on the
    // descriptions alone.
    const std::optional<QString> reported = setup.identity ? setup.identity->firmwareVersion : std::nullopt;
    return AiTuningContext{
        .vehicle = aiVehicleLabel(described.metadataKind, described.target.autopilot),
        .firmware = aiFirmwareText(described.metadata.firmware(), reported),
        .parameters = setup.params.overlay(pending),
    };
}

// ---- question field

AiQuestionField::AiQuestionField(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("ai-question"));
    // Tab moves on to the next control, so a tab character can't be typed into a question.
    setTabChangesFocus(true);
    // Dropped files go to the dialog's drop zone, not into the text.
    setAcceptDrops(false);
    connect(this, &QPlainTextEdit::textChanged, this, &AiQuestionField::fitLines);
    // The signal fires on changes only, so the height of the still empty field is set here once.
    fitLines();
}

// Enter without a modifier falls through to the base class and starts a new line. Both modifiers
// are tested because Qt reports the macOS Command key as ControlModifier and the Control key there
// as MetaModifier.
void AiQuestionField::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (onSend) onSend();
        return;
    }
    // Returning without the base class keeps the text from being inserted here as well; the
    // composer's paste looks for pictures first and inserts text itself.
    if (event->matches(QKeySequence::Paste)) {
        if (onPaste) onPaste();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The height was already fixed by fitLines, so the hint repeats it and adds a preferred width.
QSize AiQuestionField::sizeHint() const { return QSize(320, height()); }

// One to five lines high.
void AiQuestionField::fitLines() {
    // Beyond five lines the field keeps its height and scrolls. Three lines at a spacing of 16, a
    // document margin of 4 and no contents margins give 3 * 16 + 8 + 4 = 60 pixels.
    const int lines = std::clamp(document()->lineCount(), 1, 5);
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins m = contentsMargins();
    setFixedHeight(lines * lineHeight + int(document()->documentMargin() * 2) + m.top() + m.bottom() + 4);
}

// ---- attachments

AiAttachmentsStrip::AiAttachmentsStrip(AiTuningBloc& bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    setObjectName(QStringLiteral("ai-attachments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _row = new QWidget(this);
    _flow = new FlowLayout(_row, 8, 8);
    column->addWidget(_row);
    _problem = line(QColor::fromRgba(kRed), 12, this);
    column->addWidget(_problem);
    // Hidden until render finds a picture, a preparation or a failure to show.
    hide();
}

void AiAttachmentsStrip::render(const AiTuningState& state) {
    // The composer renders on each text change too, so without this test typing would rebuild the
    // thumbnails at every key. A new field drawn below must be added to the comparison, or its
    // changes won't appear.
    if (_shown && _shown->attachments == state.attachments && _shown->preparingImages == state.preparingImages &&
        _shown->attachmentFailure == state.attachmentFailure && _shown->status == state.status &&
        _shown->tooManyAttachments() == state.tooManyAttachments())
        return;
    _shown = state;
    // takeAt hands over the layout item, which doesn't own its widget, so both are deleted here.
    while (QLayoutItem* item = _flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool empty = state.attachments.empty() && state.preparingImages == 0 && !state.attachmentFailure;
    setVisible(!empty);
    if (empty) return;
    const bool sending = state.status == AiTuningStatus::sending;
    long long tokens = 0;
    for (int i = 0; i < static_cast<int>(state.attachments.size()); ++i) {
        const AiImage& image = state.attachments[i];
        tokens += aiImageTokenEstimate(image.width, image.height);
        auto* thumb = new AiThumbnail(image, 64, _row);
        auto* remove = new QToolButton(thumb);
        remove->setObjectName(QStringLiteral("ai-attachment-remove-%1").arg(i));
        remove->setIcon(aiIcon(AiIcon::close, Qt::white, 10));
        remove->setFixedSize(18, 18);
        remove->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,0.7);border-radius:9px;}"
                                             "QToolButton:disabled{background:rgba(0,0,0,0.35);}"));
        // The 18 pixel button starts at 44 and ends at 62, two pixels inside the right edge of the
        // 64 pixel thumbnail.
        remove->move(64 - 20, 2);
        remove->setEnabled(!sending);
        // The captured index is a position in the attachments list. It stays right because a
        // changed list makes render build new buttons with new indices.
        connect(remove, &QToolButton::clicked, this, [this, i] { _bloc.add(AiTuningImageRemoved{i}); });
        _flow->addWidget(thumb);
    }
    for (int i = 0; i < state.preparingImages; ++i) _flow->addWidget(preparingPlaceholder(_row));
    if (!state.attachments.empty()) {
        auto* count = line(QColor::fromRgba(kGrey), 12, _row, "ai-attachment-count");
        count->setWordWrap(false);
        count->setText(QStringLiteral("%1／%2 張，約 %3 tokens")
                           .arg(state.attachments.size())
                           .arg(kAiImagesPerQuestion)
                           .arg(tokens));
        // As high as a thumbnail, so the text sits at mid-height beside the pictures.
        count->setFixedHeight(64);
        _flow->addWidget(count);
    }
    // Exceeding the limit takes precedence over a failed picture, since it is what blocks sending.
    // One label serves both cases and changes its object name with the message. The 6 and 20 are
    // literal text, separate from the constant used in the count above.
    if (state.tooManyAttachments()) {
        _problem->setObjectName(QStringLiteral("ai-too-many-images"));
        _problem->setText(
            QStringLiteral("圖片超過上限（每次最多 6 張、整段對話最多 20 張），移除幾張後才能送出"));
        _problem->show();
    } else if (state.attachmentFailure) {
        _problem->setObjectName(QStringLiteral("ai-attachment-failure"));
        _problem->setText(aiFailureText(*state.attachmentFailure));
        _problem->show();
    } else {
        _problem->hide();
    }
    // Asks the surrounding layout to measure the row again, as the flow may now need more or fewer
    // lines.
    _row->updateGeometry();
}

// ---- composer

AiTuningComposer::AiTuningComposer(AiTuningBloc& bloc, VehicleConfigBloc& setup, ParametersBloc& parameters,
                                   QWidget* parent)
    : QWidget(parent), _bloc(bloc), _setup(setup), _parameters(parameters), _pick(&pickAiImages) {
    setObjectName(QStringLiteral("ai-composer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    _failure = line(QColor::fromRgba(kRed), 13, this, "ai-failure");
    column->addWidget(_failure);
    _incomplete = line(QColor::fromRgba(kGrey), 12, this, "ai-params-incomplete");
    _incomplete->setText(QStringLiteral("參數尚未完整讀取（下載中或有參數沒有讀到），讀取完整後才能提問"));
    column->addWidget(_incomplete);
    _strip = new AiAttachmentsStrip(bloc, this);
    column->addWidget(_strip);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    _attach = new QToolButton(this);
    _attach->setObjectName(QStringLiteral("ai-attach"));
    _attach->setIcon(aiIcon(AiIcon::addPhoto, QColor(0xFFE0E0E0), 20));
    _attach->setIconSize(QSize(20, 20));
    _attach->setAutoRaise(true);
    _attach->setToolTip(QStringLiteral("附加圖片（可複選，也可以 Ctrl+V 貼上或拖進視窗）"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(_attach, &QToolButton::clicked, this, [this] { pick(); });
    row->addWidget(_attach, 0, Qt::AlignBottom);
    _field = new AiQuestionField(this);
    _field->onSend = [this] { send(); };
    _field->onPaste = [this] { paste(); };
    // Whether a question can be sent depends on the text, so the button is brought up to date at
    // each edit.
    connect(_field, &QPlainTextEdit::textChanged, this, [this] { render(); });
    row->addWidget(_field, 1);
    _send = new QPushButton(aiIcon(AiIcon::send, Qt::white, 14), QStringLiteral("送出"), this);
    _send->setObjectName(QStringLiteral("ai-send"));
    // Buttons in a QDialog are auto-default otherwise, and Enter elsewhere in the dialog could
    // press this one.
    _send->setAutoDefault(false);
    connect(_send, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(_send, 0, Qt::AlignBottom);
    column->addLayout(row);

    auto* note = line(QColor::fromRgba(kGrey), 11, this, "ai-composer-note");
    note->setText(QStringLiteral("AI 建議僅供參考，可能有誤。寫入前請確認數值，並在安全環境下低空試飛。"));
    column->addWidget(note);

    // Comes after all widgets are built, because render touches the labels, the strip, the field
    // and both buttons.
    render();
    _stateSubscription = _bloc.stream().listen([this](const AiTuningState&) { render(); });
    // Only the completeness of the parameter set matters here.
    _setupSubscription = _setup.stream().listen([this](const VehicleConfigState&) { render(); });
}

bool AiTuningComposer::parametersComplete() const {
    return _setup.state().params.status() == ParameterSyncStatus::complete;
}

// Pictures alone make a valid question: blank text with one attachment passes, blank text without
// any does not. A picture still being prepared blocks sending, so it can't be left behind.
bool AiTuningComposer::canSend() const {
    const AiTuningState& state = _bloc.state();
    return state.status != AiTuningStatus::sending && state.preparingImages == 0 && !state.tooManyAttachments() &&
           (!_field->toPlainText().trimmed().isEmpty() || !state.attachments.empty());
}

void AiTuningComposer::render() {
    const AiTuningState& state = _bloc.state();
    _failure->setVisible(state.failure.has_value());
    if (state.failure) _failure->setText(aiFailureText(*state.failure));
    _incomplete->setVisible(!parametersComplete());
    _strip->render(state);
    // Adding is closed while a question is on its way and once the state reports no room for more
    // pictures.
    _attach->setEnabled(state.status != AiTuningStatus::sending && state.imageRoom() > 0);
    _field->setPlaceholderText(state.exchanges.empty()
                                   ? QStringLiteral("描述遇到的問題，例如：懸停時會左右晃動（⌘/Ctrl + Enter 送出）")
                                   : QStringLiteral("補充說明或追問（⌘/Ctrl + Enter 送出）"));
    _send->setEnabled(parametersComplete() && canSend());
}

void AiTuningComposer::send() {
    const QString question = _field->toPlainText().trimmed();
    // Checked again although the button is disabled in these cases, because Ctrl+Enter calls send
    // directly.
    if (!canSend() || !parametersComplete()) return;
    // The context is taken at this moment, so parameter edits made later don't alter a question
    // already submitted.
    _bloc.add(AiTuningQuestionSubmitted{question, aiTuningContextNow(_setup.state(), _parameters)});
    // Clearing fires textChanged, which shrinks the field to one line and renders again.
    _field->clear();
}

QCoro::Task<void> AiTuningComposer::pick() {
    const int serial = _bloc.state().serial;
    const std::shared_ptr<bool> alive = _alive;
    AiTuningBloc* bloc = &_bloc;
    // The composer may be destroyed while the file dialog is open. The flag is a shared copy that
    // outlives it, and the members are not read after the wait; a cancelled choice comes back as
    // an empty list and adds nothing.
    std::vector<AiImageInput> images = co_await _pick(window());
    if (!*alive || images.empty()) co_return;
    bloc->add(AiTuningImagesAdded{std::move(images), serial});
}

QCoro::Task<void> AiTuningComposer::paste() {
    // Noted before reading: pictures that arrive after the conversation changed are dropped.
    const int serial = _bloc.state().serial;
    const std::shared_ptr<bool> alive = _alive;
    std::vector<AiImageInput> images = co_await readClipboardImages();
    if (!*alive) co_return;
    // Pictures win: when the clipboard holds both a picture and text, the text is not inserted.
    if (!images.empty()) {
        _bloc.add(AiTuningImagesAdded{std::move(images), serial});
        co_return;
    }
    const QString text = QApplication::clipboard()->text();
    // Nothing is inserted if the composer was hidden while the clipboard was being read.
    if (text.isEmpty() || !isVisible()) co_return;
    QTextCursor cursor = _field->textCursor();
    if (cursor.isNull()) {
        cursor = QTextCursor(_field->document());
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText(text);  // replaces the selection
    // textCursor returns a copy, so it is set back to place the visible cursor behind the inserted
    // text.
    _field->setTextCursor(cursor);
}

// ---- drop zone

AiDropZone::AiDropZone(AiTuningBloc& bloc, QWidget* over) : QWidget(over), _bloc(bloc) {
    setObjectName(QStringLiteral("ai-drop-zone"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // The zone watches its parent's events instead of receiving drops itself. Qt offers a drag to
    // the nearest ancestor that accepts drops, which is why the question field refuses them.
    over->installEventFilter(this);
}

void AiDropZone::setDropEnabled(bool enabled) {
    _enabled = enabled;
    parentWidget()->setAcceptDrops(enabled);
    // Takes the layer away if dropping is switched off in the middle of a drag.
    if (!enabled) setDragging(false);
}

void AiDropZone::setDragging(bool dragging) {
    _dragging = dragging;
    if (dragging) {
        // The layer belongs to no layout, so it is sized to the parent and raised above its
        // siblings each time it is shown.
        setGeometry(parentWidget()->rect());
        raise();
        show();
    } else {
        hide();
    }
}

bool AiDropZone::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parentWidget()) return false;
    switch (event->type()) {
        case QEvent::Resize:
            if (_dragging) setGeometry(parentWidget()->rect());
            return false;
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // Drags without URLs, such as selected text, are left to the normal handling and show
            // no layer.
            if (!_enabled || !drag->mimeData()->hasUrls()) return false;
            drag->acceptProposedAction();
            setDragging(true);
            return true;
        }
        case QEvent::DragMove:
            if (!_enabled) return false;
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            setDragging(false);
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Comes before the enabled test, so the layer goes away whether or not the drop is
            // taken.
            setDragging(false);
            if (!_enabled) return false;
            drop->acceptProposedAction();
            dropUrls(drop->mimeData()->urls());
            return true;
        }
        default: return false;
    }
}

// The list is taken by value because it must live in the coroutine's frame: the drop event and its
// mime data are gone once the handler returns.
QCoro::Task<void> AiDropZone::dropUrls(QList<QUrl> urls) {
    const int serial = _bloc.state().serial;
    const std::shared_ptr<bool> alive = _alive;
    AiTuningBloc* bloc = &_bloc;
    std::vector<AiImageInput> images = co_await readDroppedImages(std::move(urls));
    if (!*alive || images.empty()) co_return;
    bloc->add(AiTuningImagesAdded{std::move(images), serial});
}

void AiDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor layer = QColor::fromRgba(kBlue);
    layer.setAlphaF(0.18);
    painter.fillRect(rect(), layer);
    const QString text = QStringLiteral("放開以附加圖片");
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    // Adds 24 pixels left and right and 16 above and below the text. A text of 144 by 24 gives a
    // box of 192 by 56, placed at (404, 322) in a layer of 1000 by 700.
    const QSize box = QFontMetrics(font).boundingRect(text).size() + QSize(48, 32);
    const QRect boxRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    painter.setPen(QPen(QColor::fromRgba(kBlue), 2, Qt::DashLine));
    painter.setBrush(QColor(0xE01B2230));
    painter.drawRoundedRect(boxRect, 10, 10);
    painter.setPen(Qt::white);
    painter.drawText(boxRect, Qt::AlignCenter, text);
}

}  // namespace kestrix

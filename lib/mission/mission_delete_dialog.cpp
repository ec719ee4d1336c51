/*
 * Asks how a plan is to be deleted and turns the answer into the value of an awaited coroutine. A
 * layer is laid over the window of the caller, and a small awaiter suspends the flow until the
 * layer hands over a choice. Clicks, Escape and taps beside the panel all go through answer(),
 * which closes the layer and calls deliver(); the destructor calls deliver() directly. The
 * recorded choice is the shared state: once it is set, later answers are ignored. The waiting flow
 * resumes synchronously inside deliver(), so its code runs before the event handler or destructor
 * returns.
 */
#include "mission/mission_delete_dialog.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <coroutine>

#include "core/color_opacity.h"

namespace kestrix {

namespace {

// The colours are written as 0xAARRGGBB and are fully opaque here; translucent uses get their
// share from withOpacity() when they are painted.
constexpr QRgb kAccentYellow = 0xFFFFE000;
constexpr QRgb kDangerOrange = 0xFFFF8C00;
constexpr QRgb kMutedText = 0xFF8BAFC9;
constexpr QRgb kPanelBackground = 0xFF161B24;
constexpr double kScrimOpacity = 0.55;
constexpr int kMaxPanelWidth = 420;
constexpr int kSideInset = 40;
constexpr int kVerticalInset = 24;

// A wrapped text in the given size and colour, with a line height as a share of the font size.
QLabel* spacedText(const QString& text, int pixelSize, QRgb color, int lineHeightPercent, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // QLabel has no line height of its own, so the text goes into a styled HTML paragraph.
    // Escaping keeps characters such as < visible instead of having them read as markup.
    label->setText(QStringLiteral("<p style=\"line-height:%1%; color:%2; margin:0;\">%3</p>")
                       .arg(lineHeightPercent)
                       .arg(QColor::fromRgba(color).name(), text.toHtmlEscaped()));
    // The label's own text is markup by now, so the plain text is given for screen readers.
    label->setAccessibleName(text);
    return label;
}

// The panel's look: near-opaque dark fill, thin accent-yellow frame.
class DialogPanel : public QWidget {
  public:
    explicit DialogPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("mission-delete-panel"));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(28);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 150));
        setGraphicsEffect(shadow);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 1.2 wide and centred on its path, so the rectangle is inset by half of that,
        // 0.6, to keep the frame from being clipped at the widget's edge.
        painter.setPen(QPen(QColor::fromRgba(kAccentYellow), 1.2));
        painter.setBrush(withOpacity(kPanelBackground, 0.98));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
    }
};

class AccentBar : public QWidget {
  public:
    explicit AccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 18); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(kAccentYellow));
    }
};

// Resumes the awaiting flow with the dialog's answer. Keep it in a named local: g++ 12
// destroys an aggregate temporary inside a co_await twice.
struct DeleteAnswer {
    // Becomes null if the dialog is destroyed before the wait begins; await_ready() then reports
    // `cancelled` without suspending.
    QPointer<MissionDeleteDialog> dialog;
    MissionDeleteChoice result = MissionDeleteChoice::cancelled;

    bool await_ready() {
        if (!dialog) return true;
        // A choice made between open() and the co_await is picked up here. Without this check the
        // flow would wait for a callback that has already had its turn.
        result = dialog->choice().value_or(MissionDeleteChoice::cancelled);
        return dialog->choice().has_value();
    }
    void await_suspend(std::coroutine_handle<> handle) {
        // The callback keeps the address of this awaiter, which must therefore stay in place until
        // the answer comes. The result is stored before resume(), because await_resume() reads it
        // during that call.
        dialog->setOnChoice([this, handle](MissionDeleteChoice choice) {
            result = choice;
            handle.resume();
        });
    }
    MissionDeleteChoice await_resume() const { return result; }
};

}  // namespace

MissionDeleteChoiceButton::MissionDeleteChoiceButton(const QString& title, const QString& subtitle,
                                                     bool danger, QWidget* parent)
    : QAbstractButton(parent),
      _title(title),
      _subtitle(subtitle),
      _danger(danger),
      _animation(new QVariantAnimation(this)) {
    // Reached by Tab but not focused by a click, so a mouse press does not leave the keyboard
    // highlight on the box.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _animation->setDuration(200);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _brightness = value.toDouble();
        update();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(3);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("choice-title"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(titleLabel);
    QLabel* subtitleLabel = spacedText(subtitle, 12, kMutedText, 135, this);
    subtitleLabel->setObjectName(QStringLiteral("choice-subtitle"));
    column->addWidget(subtitleLabel);
    // The whole box is the button: the texts never take the pointer.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor MissionDeleteChoiceButton::fillColor() const {
    // The danger box is stronger at rest and when bright. Halfway through the animation, with
    // _brightness at 0.5, its opacity is 0.12 + 0.10 * 0.5 = 0.17; the normal box has 0.06 + 0.08
    // * 0.5 = 0.10.
    const double resting = _danger ? 0.12 : 0.06;
    const double bright = _danger ? 0.22 : 0.14;
    return withOpacity(_danger ? kDangerOrange : kAccentYellow, resting + (bright - resting) * _brightness);
}

QColor MissionDeleteChoiceButton::borderColor() const {
    return _danger ? QColor::fromRgba(kDangerOrange) : withOpacity(kAccentYellow, 0.75);
}

void MissionDeleteChoiceButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    animateFill();
    QAbstractButton::enterEvent(event);
}

void MissionDeleteChoiceButton::leaveEvent(QEvent* event) {
    _hovered = false;
    animateFill();
    QAbstractButton::leaveEvent(event);
}

// Qt has already moved the focus when it sends this event, so hasFocus() in animateFill() gives
// the new state. The same holds for the focus-out event, after which a box still under the mouse
// stays bright.
void MissionDeleteChoiceButton::focusInEvent(QFocusEvent* event) {
    animateFill();
    QAbstractButton::focusInEvent(event);
}

void MissionDeleteChoiceButton::focusOutEvent(QFocusEvent* event) {
    animateFill();
    QAbstractButton::focusOutEvent(event);
}

void MissionDeleteChoiceButton::animateFill() {
    // Keyboard focus shows like the hover, so Tab shows which answer Space would give.
    const double target = (_hovered || hasFocus()) ? 1.0 : 0.0;
    // Stopped before the comparison, since a run towards the other target may have barely begun:
    // if the mouse enters and leaves at once, _brightness can still equal the target while the old
    // run would carry on to 1.
    _animation->stop();
    if (_brightness == target) return;
    // Starting from the current value lets a change of direction midway continue without a jump.
    _animation->setStartValue(_brightness);
    _animation->setEndValue(target);
    _animation->start();
}

void MissionDeleteChoiceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1.0));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The parent is the top-level window of the context, not the context itself, so the layer covers
// everything in that window. The window also owns the dialog until an answer schedules its
// deletion.
MissionDeleteDialog::MissionDeleteDialog(QWidget* context)
    : QWidget(context ? context->window() : nullptr), _panel(new DialogPanel(this)) {
    setObjectName(QStringLiteral("mission-delete-dialog"));
    setFocusPolicy(Qt::ClickFocus);
    // An explicit hide keeps the layer from appearing together with its window if that is shown
    // before open() is called.
    hide();

    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new AccentBar(_panel), 0, Qt::AlignVCenter);
    auto* title = new QLabel(QStringLiteral("刪除航點"), _panel);
    title->setObjectName(QStringLiteral("mission-delete-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white;"));
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(titleRow);

    column->addSpacing(14);
    QLabel* question =
        spacedText(QStringLiteral("確定要刪除目前的航點任務嗎？"), 14, kMutedText, 145, _panel);
    question->setObjectName(QStringLiteral("mission-delete-question"));
    column->addWidget(question);

    column->addSpacing(20);
    _localOnly = new MissionDeleteChoiceButton(QStringLiteral("是，只有刪除本機"),
                                               QStringLiteral("僅清除地圖與任務清單上的航點"), false, _panel);
    _localOnly->setObjectName(QStringLiteral("mission-delete-local"));
    column->addWidget(_localOnly);
    column->addSpacing(8);
    _localAndVehicle =
        new MissionDeleteChoiceButton(QStringLiteral("是，刪除本機+飛控電腦上的資料"),
                                      QStringLiteral("同時清除本機與飛控內的任務"), true, _panel);
    _localAndVehicle->setObjectName(QStringLiteral("mission-delete-vehicle"));
    column->addWidget(_localAndVehicle);

    column->addSpacing(14);
    _cancel = new QPushButton(QStringLiteral("否"), _panel);
    _cancel->setObjectName(QStringLiteral("mission-delete-cancel"));
    // Keeps Enter from acting as a preset answer through the dialog-button mechanism.
    _cancel->setAutoDefault(false);
    _cancel->setDefault(false);
    _cancel->setFocusPolicy(Qt::TabFocus);
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                       " padding: 8px 14px; font-size: 14px; border-radius: 4px; }"
                       "QPushButton:hover, QPushButton:focus { background: rgba(139, 175, 201, 30); }")
            .arg(QColor::fromRgba(kMutedText).name()));
    column->addWidget(_cancel, 0, Qt::AlignRight);

    connect(_localOnly, &QAbstractButton::clicked, this, [this] { answer(MissionDeleteChoice::localOnly); });
    connect(_localAndVehicle, &QAbstractButton::clicked, this,
            [this] { answer(MissionDeleteChoice::localAndVehicle); });
    connect(_cancel, &QAbstractButton::clicked, this, [this] { answer(MissionDeleteChoice::cancelled); });

    // No layout manages the layer, so it has to watch its window to keep covering it after a
    // resize.
    if (parentWidget()) parentWidget()->installEventFilter(this);
}

MissionDeleteDialog::~MissionDeleteDialog() {
    // Destroyed with its window before an answer: the waiting flow still goes on.
    if (!_choice) deliver(MissionDeleteChoice::cancelled);
}

void MissionDeleteDialog::open() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Remembered before the layer takes the focus, so that answer() can give it back. The guarded
    // pointer turns null if that widget is deleted meanwhile.
    _focusBefore = QApplication::focusWidget();
    show();
    raise();
    // Called directly because setGeometry() sends no resize event when the size stays the same.
    placePanel();
    // The layer holds the focus so keys do not reach the screen beneath; no button has it.
    setFocus(Qt::PopupFocusReason);
}

bool MissionDeleteDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the size is followed, and the event is not consumed, so the window still handles its
    // own resize. The new geometry leads to resizeEvent(), which centres the panel again.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void MissionDeleteDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, qRound(255 * kScrimOpacity)));
}

void MissionDeleteDialog::resizeEvent(QResizeEvent*) { placePanel(); }

void MissionDeleteDialog::placePanel() {
    // The panel is at most 420 wide and leaves 40 free on both sides. A window 800 wide gives a
    // panel of 420 at x = 190; one 400 wide gives 320 at x = 40. In a window narrower than 80 the
    // width becomes 0, not negative.
    const int available = std::max(0, width() - 2 * kSideInset);
    const int panelWidth = std::min(kMaxPanelWidth, available);
    QLayout* layout = _panel->layout();
    layout->activate();
    // The texts wrap, so a narrower panel needs more height; the plain size hint would not take
    // the chosen width into account. The result is then capped to leave 24 above and below.
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(panelWidth)
                                                   : layout->totalSizeHint().height();
    const int panelHeight = std::min(wanted, std::max(0, height() - 2 * kVerticalInset));
    _panel->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
}

// Presses on the panel's background and its texts arrive here too, because those widgets leave
// them unhandled and Qt passes them to the parent in the layer's coordinates.
void MissionDeleteDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A tap on the darkened area dismisses; one on the panel's own background does nothing.
    if (!_panel->geometry().contains(event->position().toPoint())) answer(MissionDeleteChoice::cancelled);
}

void MissionDeleteDialog::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// An unaccepted wheel event would travel on to the parent window.
void MissionDeleteDialog::wheelEvent(QWheelEvent* event) { event->accept(); }

void MissionDeleteDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        answer(MissionDeleteChoice::cancelled);
        return;
    }
    // Nothing else reaches the screen beneath while the question is open.
    event->accept();
}

// Qt passes a Tab press on a child button up to its parent, so this handles Tab from the buttons
// as well as from the layer itself.
bool MissionDeleteDialog::focusNextPrevChild(bool next) {
    QWidget* const order[] = {_localOnly, _localAndVehicle, _cancel};
    const QWidget* current = QApplication::focusWidget();
    int index = -1;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == current) index = i;
    }
    // With no button focused, Tab starts at the first and Shift+Tab at the last. Otherwise the
    // step wraps round: forward from 2 gives (2 + 1) % 3 = 0, and back from 0 gives (0 + 2) % 3 =
    // 2, where adding 2 avoids a negative remainder.
    const int target = index < 0 ? (next ? 0 : 2) : (index + (next ? 1 : 2)) % 3;
    order[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MissionDeleteDialog::answer(MissionDeleteChoice choice) {
    if (_choice) return;
    // Hidden before the focus is restored, so that any focus change caused by hiding cannot
    // override the restored one.
    hide();
    if (_focusBefore) _focusBefore->setFocus(Qt::OtherFocusReason);
    // The button that answered may still be in its click handler: go later.
    deleteLater();
    // Last, because the resumed flow runs inside this call and should find the layer hidden and
    // the focus back in place.
    deliver(choice);
}

void MissionDeleteDialog::deliver(MissionDeleteChoice choice) {
    if (_choice) return;
    // Recorded before the callback runs, so an answer given from within it is ignored. Moving the
    // callback into a local limits it to one call and keeps it alive even if the callback destroys
    // the dialog; no member is touched afterwards.
    _choice = choice;
    if (auto onChoice = std::exchange(_onChoice, nullptr)) onChoice(choice);
}

QCoro::Task<MissionDeleteChoice> showMissionDeleteDialog(QWidget* context) {
    // Without a widget there is no window to cover, so the question counts as declined.
    if (!context) co_return MissionDeleteChoice::cancelled;
    auto* dialog = new MissionDeleteDialog(context);
    dialog->open();
    DeleteAnswer answer{dialog};
    co_return co_await answer;
}

}  // namespace kestrix

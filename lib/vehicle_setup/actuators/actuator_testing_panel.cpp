/*
 * Draws the controls for spinning motors by hand and turns their use into events for the motor
 * test. A drag goes from DeadManSlider through TestSlider, as a fraction of 0..1, to the panel,
 * which adds it to the test. The resulting state comes back over the stream into render, which
 * sets the widgets from it. Switching the test on passes through PropsOffDialog first; switching
 * it off does not. The constructor and render must agree on the order of the sliders, as render
 * finds them by index.
 */
#include "vehicle_setup/actuators/actuator_testing_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionSlider>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/setup_dialog_title.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

constexpr QRgb kSwitchText = 0xFFE57373;
constexpr QRgb kAccent = 0xFF1E9BE9;

// QColor::name() writes #rrggbb without the alpha, so 0xFFE57373 becomes "color: #e57373;".
QString colored(QRgb color) { return QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()); }

// Starts hidden, so a note takes no room until render has a reason to show it. The parent owns the
// label.
QLabel* note(QRgb color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(colored(color));
    label->hide();
    return label;
}

// The on/off switch of the test; it only reports clicks, the panel decides.
class TestSwitch : public QWidget {
  public:
    std::function<void()> clicked;
    bool on = false;
    // Changes only how the switch is drawn. A dimmed switch still reports clicks, and
    // switchClicked turns them down.
    bool responsive = true;

    explicit TestSwitch(QWidget* parent) : QWidget(parent) {
        setFixedSize(44, 26);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(responsive ? 1.0 : 0.45);
        // The 44 by 26 widget leaves a track 38 wide and 16 high, from x 3 to 41. The knob's
        // radius is 16 / 2 + 2 = 10, so it stands out 2 above and below the track. Its centre is
        // at x 33 when on and 11 when off, which keeps the circle inside the widget.
        const QRectF track = QRectF(rect()).adjusted(3, 5, -3, -5);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor::fromRgba(kAccent) : QColor(0x4a, 0x55, 0x66));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double r = track.height() / 2 + 2;
        const QPointF knob(on ? track.right() - r + 2 : track.left() + r - 2, track.center().y());
        p.setBrush(Qt::white);
        p.drawEllipse(knob, r, r);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Counts on release and only inside the widget, so a press can be taken back by dragging
        // away. The last test skips an unset callback, which would throw when called.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked) clicked();
    }
};

// A small grey label written upwards, cut with an ellipsis.
class UpwardLabel : public QWidget {
  public:
    UpwardLabel(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text)) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        setFont(small);
        // The height is the room for the text's length, since the text runs upwards; longer text
        // is cut and stays readable in the tooltip.
        setFixedSize(fontMetrics().height() + 2, 64);
        setToolTip(_text);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor::fromRgba(setup_colors::kMuted));
        // Moving the origin to the bottom left and turning by -90 degrees makes x run up the
        // widget. The box therefore swaps width and height, and left-aligned text starts at the
        // bottom.
        p.translate(0, height());
        p.rotate(-90);
        const QRect box(0, 0, height(), width());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(_text, Qt::ElideRight, box.width()));
    }

  private:
    QString _text;
};

// A filled square in the button's text colour; the style's own stop icon is dark on the dark theme.
QIcon stopIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE6, 0xE6, 0xE6));
    p.drawRoundedRect(QRectF(7, 7, 18, 18), 3, 3);
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    QIcon icon(pixmap);
    QPixmap disabled(32, 32);
    disabled.fill(Qt::transparent);
    QPainter q(&disabled);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(QColor(0x6B, 0x6F, 0x76));
    q.drawRoundedRect(QRectF(7, 7, 18, 18), 3, 3);
    q.end();
    // The stop button is disabled while no motor runs; its own pixmap for that mode keeps the
    // style from deriving one.
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

}  // namespace

DeadManSlider::DeadManSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    // Without focus the slider is not reached by tabbing or clicking, so keys normally go
    // elsewhere; keyPressEvent covers a key event that arrives all the same.
    setFocusPolicy(Qt::NoFocus);
}

// Ignoring the event hands it on to the parent widget, while the throttle keeps its value.
void DeadManSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void DeadManSlider::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void DeadManSlider::mousePressEvent(QMouseEvent* event) {
    // Only the knob moves the throttle: a press on the groove would step or jump the value to
    // wherever the pointer is, far beyond what the hand has dragged.
    if (event->button() == Qt::LeftButton && !handleRect().contains(event->position().toPoint())) {
        // The press ends here without reaching QSlider, so the value stays. The release that
        // follows still emits letGo, which TestSlider drops when the value is 0.
        event->accept();
        return;
    }
    QSlider::mousePressEvent(event);
}

// Asks the style for the rectangle with the slider's current option, so the press test matches the
// knob as drawn at the present value, size and theme.
QRect DeadManSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void DeadManSlider::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first so that the slider no longer counts as held when letGo is handled.
    // Otherwise a state applied during the handler would be kept off the knob by the isSliderDown
    // test in setPosition.
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit letGo();
}

TestSlider::TestSlider(const QString& label, QWidget* parent) : QWidget(parent), _label(label) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _percent = new QLabel(this);
    _percent->setAlignment(Qt::AlignCenter);
    _percent->setFixedWidth(34);
    QFont small = _percent->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _percent->setFont(small);
    // The caption comes and goes while the knob is held: its line is always there, so the
    // slider never moves under the pointer.
    _percent->setFixedHeight(QFontMetrics(small).height());
    column->addWidget(_percent, 0, Qt::AlignHCenter);
    _slider = new DeadManSlider(this);
    _slider->setObjectName(QStringLiteral("test-slider-") + label);
    _slider->setAccessibleName(label + QStringLiteral(" 測試輸出"));
    // QSlider only knows whole numbers, so 0..1 is spread over 1000 steps: 0.25 is step 250, and
    // one step is 0.1 percent.
    _slider->setRange(0, kSteps);
    _slider->setPageStep(kSteps / 10);
    _slider->setFixedHeight(130);
    column->addWidget(_slider, 0, Qt::AlignHCenter);
    column->addWidget(new UpwardLabel(label, this), 0, Qt::AlignHCenter);
    // Only a change made by the hand is reported. Without the _applying test, each state that
    // setPosition shows would go back to the motor test as a new command. Step 370 is reported as
    // 0.37.
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!_applying && _enabled) emit moved(double(value) / kSteps);
    });
    connect(_slider, &DeadManSlider::letGo, this, [this] {
        // A knob already dragged to 0 has reported 0 through moved, so there is nothing left to
        // stop.
        if (_slider->value() == 0) return;
        // The jump back to 0 is silenced, so letting go gives one released signal and not a
        // moved(0) as well.
        _applying = true;
        _slider->setValue(0);
        _applying = false;
        if (_enabled) emit released();
    });
    setPosition(0, false);
}

// Sets the enabled flag before touching the knob, since the signal handlers read it. The caption
// is blank at 0 or when disabled. A position of 0.456 shows "46%" and puts the knob at step 456;
// values outside 0..1 are clamped.
void TestSlider::setPosition(double position, bool enabled) {
    _enabled = enabled;
    _slider->setEnabled(enabled);
    const double clamped = std::clamp(position, 0.0, 1.0);
    _percent->setText(enabled && clamped > 0 ? QString::number(std::lround(clamped * 100)) + QLatin1Char('%')
                                             : QString());
    // While the knob is held, the state may lag behind the hand and would pull it back, so only
    // the caption follows. A slider being disabled is moved even when held.
    if (_slider->isSliderDown() && enabled) return;
    _applying = true;
    _slider->setValue(int(std::lround(clamped * kSteps)));
    _applying = false;
}

QString TestSlider::percentText() const { return _percent->text(); }

// The answer is the dialog's result code: accepted from the confirm button, rejected from cancel
// or from closing. The ArduPilot text adds that failsafes are off during the test and that the
// flight controller needs a restart.
PropsOffDialog::PropsOffDialog(bool arduPilot, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("propsOffDialog"));
    setWindowTitle(QStringLiteral("確認已拆除螺旋槳"));
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* title = setupDialogTitle(windowTitle(), this);
    layout->addWidget(title);
    QString text = QStringLiteral("開啟後拖動滑桿會讓馬達真的轉動。請確認所有螺旋槳都已拆除，且機體已固定、周圍沒有人。");
    if (arduPilot) text += QStringLiteral("\n\nArduPilot 測試期間會暫時關閉油門與 GCS 失效保護，測試完畢請重新開機飛控。");
    _text = new QLabel(text, this);
    _text->setWordWrap(true);
    layout->addWidget(_text);
    layout->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off on both buttons neither becomes the dialog's default, so pressing
    // Enter does not confirm by accident.
    _cancel->setAutoDefault(false);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(_cancel);
    _confirm = new QPushButton(QStringLiteral("已拆除，開啟測試"), this);
    _confirm->setAutoDefault(false);
    _confirm->setStyleSheet(QStringLiteral("QPushButton { background: #1E9BE9; color: white; border: none;"
                                           " border-radius: 4px; padding: 6px 14px; }"));
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(_confirm);
    layout->addLayout(actions);
    _cancel->setFocus();
    // A window does not grow by itself for its wrapped text.
    ensurePolished();
    // The wrapped label needs more height the narrower it is, so the height is computed for the
    // fixed width of 420.
    setMinimumHeight(layout->totalHeightForWidth(width()));
}

QString PropsOffDialog::text() const { return _text->text(); }

// The same outcome reads differently per autopilot: denied has its own text on PX4 and failed on
// ArduPilot. The opposite pairs, such as denied on ArduPilot, fall through to the general text at
// the end.
QString actuatorRefusalText(ActuatorTestOutcome outcome, bool arduPilot) {
    if (outcome == ActuatorTestOutcome::denied && !arduPilot)
        return QStringLiteral("飛控拒絕馬達測試：可能已解鎖、安全開關未解除，或 COM_MOT_TEST_EN 未啟用。");
    if (outcome == ActuatorTestOutcome::failed && arduPilot)
        return QStringLiteral("飛控拒絕馬達測試：前置檢查未通過（需在地面、RC 已校正、安全開關已解除）。");
    if (outcome == ActuatorTestOutcome::unsupported) return QStringLiteral("飛控不支援這項馬達測試。");
    return QStringLiteral("飛控拒絕馬達測試，已停止所有馬達。");
}

QString actuatorFailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::Unsupported: return QStringLiteral("目前的通訊核心不支援馬達測試，請更新地面站。");
        case FailureKind::Link: return QStringLiteral("連線中斷，已停止馬達測試。");
        default: return QStringLiteral("無法送出馬達測試指令。");
    }
}

ActuatorTestingPanel::ActuatorTestingPanel(ActuatorTestBloc& test, std::vector<MotorGeometry> motors,
                                           std::optional<QString> blockingNote, QWidget* parent)
    : QWidget(parent),
      _test(test),
      _motors(std::move(motors)),
      _blockingNote(std::move(blockingNote)),
      _arduPilot(test.isArduPilot()) {
    setObjectName(QStringLiteral("actuatorTestingPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SectionTitle(QStringLiteral("Actuator Testing"), this));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(8);
    auto* toggle = new TestSwitch(body);
    toggle->setObjectName(QStringLiteral("testEnableSwitch"));
    // Capturing this is fine for the switch's lifetime, as the panel owns it through the body.
    toggle->clicked = [this] { switchClicked(); };
    _switch = toggle;
    switchRow->addWidget(_switch, 0, Qt::AlignTop);
    _switchText = new QLabel(body);
    _switchText->setWordWrap(true);
    _switchText->setStyleSheet(colored(kSwitchText));
    switchRow->addWidget(_switchText, 1);
    column->addLayout(switchRow);

    _armedNote = note(setup_colors::kFailed, body);
    _armedNote->setText(QStringLiteral("載具已解鎖，無法測試馬達。"));
    column->addWidget(_armedNote);
    _blockingLabel = note(setup_colors::kPending, body);
    if (_blockingNote) _blockingLabel->setText(*_blockingNote);
    column->addWidget(_blockingLabel);
    _refusalNote = note(setup_colors::kFailed, body);
    column->addWidget(_refusalNote);
    _failureNote = note(setup_colors::kFailed, body);
    column->addWidget(_failureNote);

    auto* sliders = new QWidget;
    auto* row = new QHBoxLayout(sliders);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Both signals of a slider end in the same callback: moved passes its fraction and released
    // passes 0.0, which is how letting go stops the output. The callback is captured by value
    // because the parameter is gone once addSlider returns.
    auto addSlider = [this, sliders, row](const QString& label, std::function<void(double)> move) {
        auto* slider = new TestSlider(label, sliders);
        connect(slider, &TestSlider::moved, this, move);
        connect(slider, &TestSlider::released, this, [move] { move(0.0); });
        _sliders << slider;
        row->addWidget(slider);
    };
    // ArduPilot tests one motor at a time, so it gets no common slider. On PX4 this slider must be
    // added first, as render expects it at index 0.
    if (!_arduPilot) {
        addSlider(QStringLiteral("All Motors"), [this](double v) { _test.add(ActuatorTestAllChanged{v}); });
    }
    for (const auto& motor : _motors) {
        const int number = motor.number;
        addSlider(QStringLiteral("Motor %1").arg(number),
                  [this, number](double v) { _test.add(ActuatorTestMotorChanged{number, v}); });
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("testSliders"));
    scroll->setWidget(sliders);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The vertical scroll bar is off, so the area is made as tall as a slider column, with 14
    // pixels to spare. Many motors scroll sideways.
    scroll->setFixedHeight(sliders->sizeHint().height() + 14);
    column->addWidget(scroll);

    _stopAll = new QToolButton(body);
    _stopAll->setObjectName(QStringLiteral("testStopAll"));
    _stopAll->setText(QStringLiteral("全部停止"));
    _stopAll->setIcon(stopIcon());
    _stopAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _stopAll->setAutoRaise(true);
    connect(_stopAll, &QToolButton::clicked, this, [this] { _test.add(ActuatorTestStopAll{}); });
    column->addWidget(_stopAll, 0, Qt::AlignRight);

    if (_arduPilot) {
        auto* grey = new QLabel(
            QStringLiteral("ArduPilot 一次只測一顆馬達；測試期間會暫時關閉油門與 GCS 失效保護，測試完畢請重新開機飛控。"), body);
        grey->setObjectName(QStringLiteral("arduPilotTestNote"));
        grey->setWordWrap(true);
        grey->setStyleSheet(colored(setup_colors::kMuted));
        column->addWidget(grey);
    }
    outer->addWidget(new ConfigPanel(body, this));

    // Shows the present state first; the subscription then brings the later ones. Both need the
    // widgets above to exist, so they come last.
    render(_test.state());
    _subscription = _test.stream().listen([this](const ActuatorTestState& state) { render(state); });
}

ActuatorTestingPanel::~ActuatorTestingPanel() {
    // Ends the subscription before the widgets go, so no state is rendered into a panel being torn
    // down. The confirmation may still be open and goes with the panel.
    _subscription = {};
    delete _confirm;
}

bool ActuatorTestingPanel::switchOn() const { return static_cast<TestSwitch*>(_switch)->on; }

QString ActuatorTestingPanel::switchText() const { return _switchText->text(); }

QStringList ActuatorTestingPanel::notes() const {
    QStringList out;
    // isHidden tells whether the label itself was hidden. isVisible would also be false while a
    // parent is not on screen, and the list would then come out empty.
    for (QLabel* label : {_armedNote, _blockingLabel, _refusalNote, _failureNote}) {
        if (!label->isHidden()) out << label->text();
    }
    if (auto* grey = findChild<QLabel*>(QStringLiteral("arduPilotTestNote"))) out << grey->text();
    return out;
}

TestSlider* ActuatorTestingPanel::slider(const QString& label) const {
    for (TestSlider* s : _sliders) {
        if (s->label() == label) return s;
    }
    return nullptr;
}

void ActuatorTestingPanel::render(const ActuatorTestState& state) {
    // Kept for switchClicked, which decides by the state last shown.
    _state = state;
    auto* toggle = static_cast<TestSwitch*>(_switch);
    toggle->on = state.enabled;
    toggle->responsive = !state.armed && !_blockingNote;
    toggle->setCursor(toggle->responsive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    toggle->update();
    _switchText->setText(state.enabled ? QStringLiteral("Careful: Motors will spin when moving sliders")
                                       : QStringLiteral("Propellers are removed - Enable sliders"));
    _armedNote->setVisible(state.armed);
    _blockingLabel->setVisible(!state.armed && _blockingNote.has_value());
    _refusalNote->setVisible(state.refusal.has_value());
    if (state.refusal) _refusalNote->setText(actuatorRefusalText(*state.refusal, _arduPilot));
    _failureNote->setVisible(state.failure.has_value());
    if (state.failure) _failureNote->setText(actuatorFailureText(*state.failure));

    // Sliders work only with the test enabled and the state not armed. Positions are still passed
    // on otherwise, so a disabled slider follows its value without a caption.
    const bool live = state.enabled && !state.armed;
    // Walks the sliders in the order they were added. On PX4 index 0 is "All Motors" and the first
    // motor is at 1; on ArduPilot the first motor is at 0.
    int index = 0;
    if (!_arduPilot) _sliders[index++]->setPosition(state.allMotors, live);
    for (const auto& motor : _motors) _sliders[index++]->setPosition(state.valueOf(motor.number), live);
    _stopAll->setEnabled(state.anyRunning());
}

// Switching off takes effect at once, while switching on has to be confirmed. A set _confirm means
// the dialog is already open, so a second click does not open another.
void ActuatorTestingPanel::switchClicked() {
    if (_state.armed || _blockingNote || _confirm) return;
    if (_state.enabled) {
        _test.add(ActuatorTestEnabled{false});
        return;
    }
    _confirm = new PropsOffDialog(_arduPilot, this);
    _confirm->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the answer arrives here. The pointer is cleared first to let the
    // next click ask again, and the test is checked because it may have been closed while the
    // dialog was up.
    connect(_confirm, &QDialog::finished, this, [this](int result) {
        _confirm = nullptr;
        if (result == QDialog::Accepted && !_test.isClosed()) _test.add(ActuatorTestEnabled{true});
    });
    _confirm->open();
}

}  // namespace kestrix

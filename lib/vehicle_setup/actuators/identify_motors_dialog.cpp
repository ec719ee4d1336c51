/*
 * Guides the operator through spinning one motor output at a time and clicking the motor that
 * really turns. The dialog keeps no progress of its own: buttons and clicks on the drawing call
 * the holder, the holder emits a new state, and render() redraws from it. Apply copies the
 * holder's edits and accepts; other ways out leave them empty. showIdentifyMotorsDialog() owns the
 * run and closes the holder afterwards, which sends a stop command if a motor is still spinning.
 */
#include "vehicle_setup/actuators/identify_motors_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"
#include "vehicle_setup/controls/setup_dialog_title.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

constexpr int kDiagramSide = 220;

QString statusOf(const MotorIdentifyState& state) {
    switch (state.phase) {
        case IdentifyPhase::spinning:
            // Steps count from 0 and the text from 1: with order 1, 2, 3, 4 and step 1 it reads 2
            // of 4, Motor 2. This phase has no current motor only when the order is empty, and
            // then skipping takes the run straight to done.
            if (const auto motor = state.current()) {
                return QStringLiteral("第 %1／%2 顆：輸出「Motor %3」正在低速轉動，請在圖上點選實際轉動的馬達。")
                    .arg(state.step + 1)
                    .arg(state.order.size())
                    .arg(*motor);
            }
            return QStringLiteral("沒有設定為馬達功能的輸出，沒有馬達會轉動。請按「沒有轉／跳過」結束。");
        case IdentifyPhase::done:
            return state.observed.empty()
                       ? QStringLiteral("已完成，沒有需要修改的輸出。")
                       : QStringLiteral("已完成。按「套用指派」後會列為待寫入的變更，仍需滑動確認才會寫入飛控。");
        case IdentifyPhase::stopped:
            // No refusal means the run did not end on a reply from the vehicle, for example when
            // the operator pressed stop. Of the refusals, only denied lists likely causes.
            if (!state.refusal) return QStringLiteral("已停止，馬達都已停止轉動。");
            if (*state.refusal == ActuatorTestOutcome::denied)
                return QStringLiteral("飛控拒絕馬達測試：可能已解鎖、安全開關未解除，或 COM_MOT_TEST_EN 未啟用。");
            return QStringLiteral("飛控拒絕馬達測試，已停止。");
    }
    return {};
}

QString observedOf(const MotorIdentifyState& state) {
    QStringList entries;
    for (const auto& [motor, position] : state.observed)
        entries << QStringLiteral("Motor %1 → 位置 %2").arg(motor).arg(position);
    return entries.join(QChar(0x3000));
}

}  // namespace

IdentifyMotorsDialog::IdentifyMotorsDialog(std::shared_ptr<MotorIdentifyCubit> holder,
                                           std::vector<MotorGeometry> motors, QWidget* parent)
    : QDialog(parent), _holder(std::move(holder)) {
    setObjectName(QStringLiteral("identifyMotorsDialog"));
    setWindowTitle(QStringLiteral("Identify & Assign Motors"));
    auto* layout = new QVBoxLayout(this);
    auto* content = new QWidget(this);
    content->setFixedWidth(360);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = setupDialogTitle(windowTitle(), content);
    column->addWidget(title);
    _status = new QLabel(content);
    _status->setObjectName(QStringLiteral("identifyStatus"));
    _status->setWordWrap(true);
    column->addWidget(_status);
    _diagram = new AirframeDiagram(std::move(motors), kDiagramSide, content);
    column->addWidget(_diagram, 0, Qt::AlignHCenter);
    _observed = new QLabel(content);
    _observed->setObjectName(QStringLiteral("identifyObserved"));
    _observed->setWordWrap(true);
    _observed->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(setup_colors::kMuted).name()));
    column->addWidget(_observed);
    _warning = new QLabel(content);
    _warning->setObjectName(QStringLiteral("identifyWarning"));
    _warning->setWordWrap(true);
    _warning->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(setup_colors::kPending).name()));
    _warning->setText(QStringLiteral("這次的點選會讓同一個馬達功能留在兩個輸出上，無法套用指派。"
                                     "請關閉後重新辨識，為每顆轉動的馬達點選位置。"));
    column->addWidget(_warning);
    layout->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto button = [this, actions](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so without this the Enter key could press
        // one, such as skip, while a motor turns.
        b->setAutoDefault(false);
        actions->addWidget(b);
        return b;
    };
    _skip = button(QStringLiteral("沒有轉／跳過"), "identifySkip");
    _stop = button(QStringLiteral("停止"), "identifyStop");
    _stop->setStyleSheet(QStringLiteral("QPushButton { background: rgba(30,155,233,0.25); color: #CFE9FB;"
                                        " border: none; border-radius: 4px; padding: 6px 14px; }"));
    _close = button(QStringLiteral("關閉"), "identifyClose");
    _apply = button(QString(), "identifyApply");
    _apply->setStyleSheet(QStringLiteral("QPushButton { background: #1E9BE9; color: white; border: none;"
                                         " border-radius: 4px; padding: 6px 14px; }"));
    layout->addLayout(actions);

    connect(_skip, &QPushButton::clicked, this, [this] { _holder->skip(); });
    connect(_stop, &QPushButton::clicked, this, [this] {
        // Sends the stop command at once instead of leaving it to the close in
        // showIdentifyMotorsDialog().
        _holder->stop();
        reject();
    });
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_apply, &QPushButton::clicked, this, [this] {
        // The only place _edits is filled, so a dialog closed any other way reports no edits.
        _edits = _holder->edits();
        accept();
    });
    _diagram->setTapAction([this](int motor) { _holder->choose(motor); });

    render(_holder->state());
    _subscription = _holder->stream().listen([this](const MotorIdentifyState& state) { render(state); });
}

IdentifyMotorsDialog::~IdentifyMotorsDialog() = default;

QString IdentifyMotorsDialog::statusText() const { return _status->text(); }
// isHidden() is true only for a widget hidden explicitly, so the text can be read even before the
// dialog is on screen, when isVisible() would be false.
QString IdentifyMotorsDialog::observedText() const { return _observed->isHidden() ? QString() : _observed->text(); }
QString IdentifyMotorsDialog::warningText() const { return _warning->isHidden() ? QString() : _warning->text(); }

// What is visible follows from the state: while spinning, skip and stop; when done with one-to-one
// edits, close and apply; when done with conflicting edits, close and the warning; otherwise close
// without apply or warning.
void IdentifyMotorsDialog::render(const MotorIdentifyState& state) {
    const bool spinning = state.phase == IdentifyPhase::spinning;
    // Motors clicked at their own position need no edit, so this can be smaller than the number of
    // clicks: motor 1 at 2, motor 2 at 1 and motor 3 at 3 give two edits.
    const std::size_t editCount = _holder->edits().size();
    const bool offer = state.phase == IdentifyPhase::done && editCount > 0;
    const bool oneToOne = _holder->editsAreOneToOne();
    // Without an assignment to offer, the status does not point at its button.
    _status->setText(offer && !oneToOne ? QStringLiteral("已完成。") : statusOf(state));
    if (spinning) {
        // Positions not yet clicked light up; choose() ignores a click on one already taken.
        const auto available = state.available();
        _diagram->setHighlight(QSet<int>(available.begin(), available.end()));
        _diagram->setTapAction([this](int motor) { _holder->choose(motor); });
    } else {
        _diagram->setHighlight(QSet<int>{});
        _diagram->setTapAction({});
    }
    _observed->setText(observedOf(state));
    _observed->setVisible(!state.observed.empty());

    _skip->setVisible(spinning);
    _stop->setVisible(spinning);
    _close->setVisible(!spinning);
    _apply->setText(QStringLiteral("套用指派（%1 項）").arg(editCount));
    _apply->setVisible(offer && oneToOne);
    _warning->setVisible(offer && !oneToOne);
}

std::optional<MotorAssignmentEdits> showIdentifyMotorsDialog(QWidget* parent,
                                                             const MotorTestViews::MakeIdentifyHolder& makeHolder,
                                                             const std::vector<MotorGeometry>& motors) {
    std::shared_ptr<MotorIdentifyCubit> holder = makeHolder();
    if (!holder) return std::nullopt;
    std::optional<MotorAssignmentEdits> result;
    // On the heap: the parent may go while the dialog runs, and takes the dialog with it.
    QPointer<IdentifyMotorsDialog> dialog = new IdentifyMotorsDialog(holder, motors, parent);
    const int outcome = dialog->exec();
    // QPointer turns null when the parent destroyed the dialog during exec(), so this check guards
    // both the read and the delete. The edits are copied out before the dialog goes.
    if (dialog) {
        if (outcome == QDialog::Accepted) result = dialog->edits();
        delete dialog;
    }
    // Reached after Escape or the loss of the parent too, so a motor still spinning then gets its
    // stop command here. The local shared pointer keeps the holder alive until this call.
    holder->close();
    return result;
}

}  // namespace kestrix

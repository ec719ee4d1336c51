/*
 * Builds a modal form with four number entries, each paired with a slider and an error label, and
 * turns them into a ReconSettings. A text change, typed or coming from a slider, runs refresh(),
 * which updates the error labels, sliders and confirm button; the entry texts are the only source
 * of the values. confirm() parses the texts again, stores the result and only then accepts, and
 * showReconDialog reads it after exec() returns. Edits of the standoff entry also go to the
 * callback while the dialog is open.
 */
#include "mission/recon_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_theme.h"
#include "mission/command_value_slider.h"
#include "mission/command_values.h"
#include "mission/digits_and_point_validator.h"
#include "mission/recon_mission.h"

namespace kestrix {

namespace {

const QString kAltitudeError = QString::fromUtf8(kAltitudeFieldError);

bool validAltitude(const QString& text) { return parseChangeAltitude(text).has_value(); }

}  // namespace

ReconDialog::ReconDialog(int systemId, StandoffChanged onStandoffChanged, QWidget* parent)
    : QDialog(parent), _onStandoffChanged(std::move(onStandoffChanged)) {
    setObjectName(QStringLiteral("recon-dialog"));
    setWindowTitle(QStringLiteral("偵察"));
    setMinimumWidth(440);

    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    // Has to exist before the first addField call, which appends to the content widget's layout.
    // The rows appear in the order of the calls.
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    auto* message = new QLabel(QStringLiteral("#") + QString::number(systemId) +
                               QStringLiteral(" 號機會解鎖、起飛，飛到距 P 點指定距離的操場型航線順時針繞行，"
                                              "直到下達返航或降落。飛控上原有的任務會被覆蓋。"),
                               content);
    message->setObjectName(QStringLiteral("recon-message"));
    message->setWordWrap(true);
    column->addWidget(message);

    _takeoffAltitude = addField(content, QStringLiteral("起飛高度（相對 Home）"), QStringLiteral("m"),
                                QStringLiteral("30"), 1, 120, kAltitudeError, QStringLiteral("recon-takeoff-altitude"),
                                validAltitude);
    // The range in the error text is written out by hand, so it has to be changed together with
    // the slider limits and what the parser accepts.
    _speed = addField(content, QStringLiteral("飛行速度"), QStringLiteral("km/h"), QStringLiteral("36"),
                      kChangeSpeedMinKmh, kChangeSpeedMaxKmh, QStringLiteral("請輸入 18–72 km/h"),
                      QStringLiteral("recon-speed"),
                      [](const QString& text) { return parseChangeSpeedKmh(text).has_value(); });
    _reconAltitude = addField(content, QStringLiteral("偵察高度（相對 Home）"), QStringLiteral("m"),
                              QStringLiteral("30"), 1, 120, kAltitudeError, QStringLiteral("recon-altitude"),
                              validAltitude);
    // 10 and 1000 also stand in the error text and as the limits in parseReconStandoff; a slider
    // reaching further would produce text that the entry reports as an error.
    _standoff = addField(content, QStringLiteral("偵察距離 R（P 點到航線最近距離）"), QStringLiteral("m"),
                         QStringLiteral("100"), 10, 1000, QStringLiteral("請輸入 10–1000 m"),
                         QStringLiteral("recon-standoff"),
                         [](const QString& text) { return parseReconStandoff(text).has_value(); });
    column->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tall enough to show every field at once; the scroll bar is for small screens.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 600));

    _cancelButton = new QPushButton(QStringLiteral("取消"), this);
    _cancelButton->setObjectName(QStringLiteral("recon-cancel"));
    _confirmButton = new QPushButton(QStringLiteral("確定"), this);
    _confirmButton->setObjectName(QStringLiteral("recon-confirm"));
    // No default button: Enter acts only on the entries and the focused button (keyPressEvent).
    _cancelButton->setAutoDefault(false);
    _confirmButton->setAutoDefault(false);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirmButton, &QPushButton::clicked, this, &ReconDialog::confirm);

    // Flat text buttons, as dialog actions are drawn throughout the program.
    const QString flat = QStringLiteral(
        "QPushButton { background: transparent; border: none; padding: 8px 12px; color: %1; }"
        "QPushButton:hover { background: rgba(176, 198, 255, 20); border-radius: 16px; }"
        "QPushButton:focus { background: rgba(176, 198, 255, 30); border-radius: 16px; }"
        "QPushButton:disabled { color: rgba(226, 226, 233, 97); }")
                             .arg(QColor::fromRgba(AppTheme::kPrimary).name());
    _cancelButton->setStyleSheet(flat);
    _confirmButton->setStyleSheet(flat);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);

    // The title stands inside the dialog, as on every command dialog: a window frame may show
    // no title at all.
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("recon-title"));
    // Same left margin as the form's column, so that the title lines up with the fields below it.
    title->setContentsMargins(column->contentsMargins().left(), 0, 0, 0);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 22px;").arg(QColor::fromRgba(AppTheme::kOnSurface).name()));

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(title);
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons);

    // Connected only after all four fields are set, because refresh() visits each of them and
    // would dereference null entries in a half-built form.
    for (Field* field : {&_takeoffAltitude, &_speed, &_reconAltitude, &_standoff}) {
        connect(field->entry, &QLineEdit::textChanged, this, &ReconDialog::refresh);
    }
    // Runs after refresh() for the same edit, as slots are called in the order they were
    // connected. An edit to "5" reports none and one to "250" reports 250; the initial "100" is
    // not reported, since it was set before this connection.
    connect(_standoff.entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_onStandoffChanged) {
            _onStandoffChanged(parseReconStandoff(text));
        }
    });
    // The initial texts were set before the connections, so the error labels, sliders and button
    // need this first pass.
    refresh();
    // A stray Enter must not launch a vehicle: the safe button has the focus at first.
    _cancelButton->setFocus();
}

// Appends one block to the parent's layout and returns pointers to its widgets, which the parent
// owns. keyPrefix yields the object names: "recon-speed" gives "recon-speed-field",
// "recon-speed-error" and "recon-speed-slider".
ReconDialog::Field ReconDialog::addField(QWidget* parent, const QString& label, const QString& unit,
                                         const QString& initialText, double sliderMin, double sliderMax,
                                         const QString& errorText, const QString& keyPrefix,
                                         std::function<bool(const QString&)> valid) {
    Field field;
    field.valid = std::move(valid);

    auto* caption = new QLabel(label, parent);
    field.entry = new QLineEdit(initialText, parent);
    field.entry->setObjectName(keyPrefix + QStringLiteral("-field"));
    field.entry->setValidator(new DigitsAndPointValidator(field.entry));
    field.entry->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    caption->setBuddy(field.entry);
    auto* suffix = new QLabel(unit, parent);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(field.entry, 1);
    entryRow->addWidget(suffix);

    field.error = new QLabel(errorText, parent);
    field.error->setObjectName(keyPrefix + QStringLiteral("-error"));
    field.error->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kError).name()));

    field.slider = new CommandValueSlider(sliderMin, sliderMax, unit, parent);
    field.slider->setObjectName(keyPrefix + QStringLiteral("-slider"));
    // The lambda below outlives the local field, so it captures the widget pointer itself; naming
    // the entry as receiver ends the connection when the entry is destroyed.
    QLineEdit* entry = field.entry;
    // The cast drops the fraction, so 36.9 is written as "36". setText then fires textChanged,
    // which triggers refresh() and, for the standoff, the callback.
    connect(field.slider, &CommandValueSlider::moved, entry,
            [entry](double value) { entry->setText(QString::number(static_cast<qint64>(value))); });

    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    box->addWidget(caption);
    box->addLayout(entryRow);
    box->addWidget(field.error);
    box->addWidget(field.slider);
    // The cast is unchecked: the parent must already have a QVBoxLayout, as the content widget
    // does.
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(box);
    return field;
}

void ReconDialog::refresh() {
    for (Field* field : {&_takeoffAltitude, &_speed, &_reconAltitude, &_standoff}) {
        const QString text = field->entry->text();
        field->error->setVisible(!field->valid(text));
        field->slider->setEntryText(text);
    }
    _confirmButton->setEnabled(allValid());
}

bool ReconDialog::allValid() const {
    for (const Field* field : {&_takeoffAltitude, &_speed, &_reconAltitude, &_standoff}) {
        if (!field->valid(field->entry->text())) {
            return false;
        }
    }
    return true;
}

void ReconDialog::confirm() {
    const auto takeoffAltitude = parseChangeAltitude(_takeoffAltitude.entry->text());
    const auto speed = parseChangeSpeedKmh(_speed.entry->text());
    const auto reconAltitude = parseChangeAltitude(_reconAltitude.entry->text());
    const auto standoff = parseReconStandoff(_standoff.entry->text());
    // Enter in an entry calls this without going through the button, so invalid texts can arrive
    // here; the dialog then stays open and _settings is untouched.
    if (!takeoffAltitude || !speed || !reconAltitude || !standoff) {
        return;
    }
    _settings = ReconSettings{*takeoffAltitude, *speed, *reconAltitude, *standoff};
    accept();
}

void ReconDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in an entry confirms as "確定" does (and does nothing while an entry is invalid);
    // on a focused button it presses that button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        // Escape, for example, keeps its QDialog meaning and rejects the dialog.
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter is consumed here whatever has the focus, so QDialog's own handling of it does not run.
    event->accept();
    if (qobject_cast<QLineEdit*>(focusWidget())) {
        confirm();
    } else if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
        button->click();
    }
}

std::optional<ReconSettings> showReconDialog(QWidget* parent, ReconDialog::StandoffChanged onStandoffChanged,
                                             int systemId) {
    // The dialog lives on the stack, so the callback is dropped with it and the settings are
    // returned as a copy.
    ReconDialog dialog(systemId, std::move(onStandoffChanged), parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settings();
}

}  // namespace kestrix

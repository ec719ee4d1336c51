/*
 * Builds and runs the modal dialogs that ask the operator to confirm a command or enter a value.
 * Every way of closing ends in done() or the destructor, and both go through answer(), which hands
 * one verdict to the waiting callback. CommandValueDialog replaces the plain confirm step with
 * submit(), which stores the value before accepting, so a flow resumed from done() can read it at
 * once. The subclass supplies evaluate(); refresh() and submit() both rely on it, so the message,
 * the button and the accepted value follow the same judgement.
 */
#include "flight_view/command_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_theme.h"
#include "mission/command_value_slider.h"
#include "mission/digits_and_point_validator.h"

namespace kestrix {

namespace {

// Later rules of equal weight win in a Qt style sheet, so a button both hovered and focused shows
// the focus tint (36), not the hover tint (20). name() yields #rrggbb, which drops any alpha of
// the theme colour.
QString flatButtonStyle() {
    return QStringLiteral(
               "QPushButton { background: transparent; border: none; padding: 8px 14px; color: %1;"
               " font-size: 14px; }"
               "QPushButton:hover { background: rgba(176, 198, 255, 20); border-radius: 16px; }"
               "QPushButton:focus { background: rgba(176, 198, 255, 36); border-radius: 16px; }"
               "QPushButton:disabled { color: rgba(226, 226, 233, 97); }")
        .arg(QColor::fromRgba(AppTheme::kPrimary).name());
}

}  // namespace

// The label belongs to parent but is in no layout yet; the caller places it.
QLabel* commandDialogText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;")
                             .arg(QColor::fromRgba(AppTheme::kOnSurfaceVariant).name()));
    return label;
}

CommandDialog::CommandDialog(QWidget* parent) : QDialog(parent) {
    setMinimumWidth(380);
    // Without the fill, the Window colour set on the palette below might not be painted when the
    // dialog is used as a child widget.
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kSurfaceContainerHigh));
    setPalette(look);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 16);
    outer->setSpacing(14);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("command-dialog-title"));
    _title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 22px;").arg(QColor::fromRgba(AppTheme::kOnSurface).name()));
    outer->addWidget(_title);
    _content = new QVBoxLayout;
    _content->setSpacing(10);
    outer->addLayout(_content);

    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("command-dialog-cancel"));
    _confirm = new QPushButton(QStringLiteral("確認送出"), this);
    _confirm->setObjectName(QStringLiteral("command-dialog-confirm"));
    // Enter never presses a button by default: a stray key must not send a command.
    for (QPushButton* button : {_cancel, _confirm}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setStyleSheet(flatButtonStyle());
        button->setCursor(Qt::PointingHandCursor);
    }
    // Both slots lead to done(), as does Escape through reject(), so the answer needs no handling
    // of its own here.
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    outer->addLayout(buttons);
}

// Does nothing after a normal close, because the answer is already recorded. Otherwise the waiting
// flow resumes with false while the derived part is already gone, so it must not read a value
// then.
CommandDialog::~CommandDialog() { answer(false); }

// The order matters: the dialog is closed first, then the flow resumes synchronously inside
// answer(), and the deletion is requested last, so the value can still be read at resumption. Any
// result other than Accepted counts as a refusal.
void CommandDialog::done(int result) {
    QDialog::done(result);
    answer(result == QDialog::Accepted);
    deleteLater();
}

void CommandDialog::answer(bool confirmed) {
    if (_answered) return;
    // Recorded before the callback runs, so a call to answer() from within it returns at the top.
    _answered = confirmed;
    // The callback is moved to a local first, so it stays alive while it runs even if the member
    // is replaced.
    if (auto onAnswer = std::exchange(_onAnswer, nullptr)) onAnswer(confirmed);
}

CommandValueDialog::CommandValueDialog(QWidget* parent, const QString& title) : CommandDialog(parent) {
    setWindowTitle(title);
    titleLabel()->setText(title);
    // The button stays until the field holds a value; accepting goes through submit().
    disconnect(confirmButton(), &QPushButton::clicked, this, &QDialog::accept);
    // The base connection to accept() has to be gone, or one click would both submit and accept,
    // closing the dialog even when the text does not parse.
    connect(confirmButton(), &QPushButton::clicked, this, &CommandValueDialog::submit);
}

void CommandValueDialog::addField(const QString& caption, const QString& unit, double sliderMin,
                                  double sliderMax, const QString& keyPrefix, const QString& initialText) {
    auto* captionLabel = new QLabel(caption, this);
    captionLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(QColor::fromRgba(AppTheme::kPrimary).name()));
    // The initial text is set before textChanged is connected, so it is not judged here; refresh()
    // has to run once for the message and the button to match it.
    _field = new QLineEdit(initialText, this);
    _field->setObjectName(keyPrefix + QStringLiteral("-field"));
    _field->setValidator(new DigitsAndPointValidator(_field));
    _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 16px; padding: 6px 8px; }"));
    captionLabel->setBuddy(_field);
    auto* suffix = new QLabel(unit, this);
    suffix->setStyleSheet(QStringLiteral("font-size: 14px;"));
    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(8);
    entryRow->addWidget(_field, 1);
    entryRow->addWidget(suffix);

    _message = new QLabel(this);
    _message->setObjectName(keyPrefix + QStringLiteral("-message"));
    _message->setWordWrap(true);

    _slider = new CommandValueSlider(sliderMin, sliderMax, unit, this);
    _slider->setObjectName(keyPrefix + QStringLiteral("-slider"));
    // The cast cuts the fraction, so 12.9 writes "12". The new text then reaches refresh() through
    // textChanged, just like typing.
    connect(_slider, &CommandValueSlider::moved, this,
            [this](double value) { _field->setText(QString::number(static_cast<qint64>(value))); });
    connect(_field, &QLineEdit::textChanged, this, &CommandValueDialog::refresh);
    connect(_field, &QLineEdit::returnPressed, this, &CommandValueDialog::submit);

    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(captionLabel);
    box->addLayout(entryRow);
    box->addWidget(_message);
    box->addSpacing(4);
    box->addWidget(_slider);
    contentColumn()->addLayout(box);
    _field->setFocus();
}

void CommandValueDialog::refresh() {
    const QString text = _field->text();
    const CommandFieldVerdict verdict = evaluate(text);
    const QRgb color = verdict.value ? AppTheme::kOnSurfaceVariant : AppTheme::kError;
    _message->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(QColor::fromRgba(color).name()));
    _message->setText(verdict.message);
    _message->setVisible(!verdict.message.isEmpty());
    // The slider gets the raw text even when the verdict holds no value.
    _slider->setEntryText(text);
    confirmButton()->setEnabled(verdict.value.has_value());
}

// Judges the text again instead of trusting the button's state, since Enter in the field arrives
// here without passing through the button.
void CommandValueDialog::submit() {
    const CommandFieldVerdict verdict = evaluate(_field->text());
    if (!verdict.value) return;
    // Must precede accept(), which resumes the waiting flow before it returns.
    _value = verdict.value;
    accept();
}

// A null dialog or a refusal gives none. The refusal is tested before the pointer is used, because
// during destruction the pointer may still be set although the value is no longer there.
QCoro::Task<std::optional<double>> askCommandValue(CommandValueDialog* dialog) {
    const QPointer<CommandValueDialog> shown = dialog;
    DialogAnswer answer{dialog};
    const bool confirmed = co_await answer;
    if (!confirmed || !shown) co_return std::nullopt;
    co_return shown->value();
}

void CommandValueDialog::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the field (returnPressed); elsewhere in the dialog it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event keeps it from QDialog, which would look for a default button to
        // click; Escape and the other keys still go there.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kestrix

/*
 * Shows one parameter with its description and limits and lets the operator pick a new value from
 * a list, bit boxes or a number field. The metadata and the manual entry switch decide which of
 * the three is visible. The list and the boxes work on _value, while the number field is judged by
 * its text; candidate() brings both together and decides whether Save is possible. Changes to the
 * value go through setCandidate, which updates all three editors, and refresh then recomputes
 * visibility, notes and errors. showParameterEditDialog opens the dialog and waits for the
 * outcome.
 */
#include "parameters/parameter_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorosignal.h>

#include "core/status_colors.h"
#include "parameters/parameter_value_text.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr QRgb kNoteGrey = 0xFF9A9A9A;

// Returns none for text that is not a number. "nan" and "inf" can still parse, so callers test for
// a finite value themselves.
std::optional<double> readNumber(const QString& text) {
    // "1,500" is not a number here: a grouping comma is too easily a mistyped decimal point.
    QLocale strict = QLocale::c();
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return value;
}

QLabel* note(QRgb rgb, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color(rgb).name()));
    return label;
}

}  // namespace

// Returns the first problem found, or none when the value may be sent. Manual entry skips only the
// metadata check in the middle: with limits of 0 to 10, 12 is normally refused, but passes in
// manual entry if the type can hold it. Without a known type, the whole-number and type range
// checks here do not apply.
std::optional<QString> parameterNumberError(const QString& text, std::optional<ParameterType> type,
                                            const ParameterMeta* meta, bool manualEntry) {
    const auto number = readNumber(text);
    if (!number || !std::isfinite(*number)) return QStringLiteral("請輸入數字");
    if (type && isIntegerType(*type) && *number != std::trunc(*number)) return QStringLiteral("此參數只接受整數");
    if (!manualEntry && meta) {
        if (const auto problem = parameterValueProblem(meta, type, *number)) {
            switch (*problem) {
                case ParameterValueProblem::notInteger:
                    return QStringLiteral("此參數只接受整數");
                case ParameterValueProblem::belowMin:
                    return QStringLiteral("不可小於 ") + parameterNumberText(type, meta, meta->min.value_or(0.0));
                case ParameterValueProblem::aboveMax:
                    return QStringLiteral("不可大於 ") + parameterNumberText(type, meta, meta->max.value_or(0.0));
            }
        }
    }
    // Outside its type the vehicle would keep a clamped value nobody chose: never sent, not
    // even with Manual Entry.
    if (type && *number < parameterTypeMinimum(*type)) {
        return QStringLiteral("不可小於 ") + parameterNumberText(type, meta, parameterTypeMinimum(*type));
    }
    if (type && *number > parameterTypeMaximum(*type)) {
        return QStringLiteral("不可大於 ") + parameterNumberText(type, meta, parameterTypeMaximum(*type));
    }
    return std::nullopt;
}

// Starts from the pending edit if there is one, otherwise from the vehicle's value.
ParameterEditDialog::ParameterEditDialog(ParameterEditInput input, QWidget* parent)
    : QDialog(parent), _input(std::move(input)), _value(_input.pending.value_or(_input.value)) {
    setObjectName(QStringLiteral("parameter-edit-dialog"));
    setWindowTitle(_input.name);
    setModal(true);

    auto* content = new QWidget;
    content->setFixedWidth(460);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    _locked = note(kRed, content);
    _readOnlyNote = note(kNoteGrey, content);
    _readOnlyNote->setText(QStringLiteral("此參數為唯讀。"));
    _shortDesc = new QLabel(content);
    _shortDesc->setWordWrap(true);
    QFont semiBold = _shortDesc->font();
    semiBold.setWeight(QFont::DemiBold);
    _shortDesc->setFont(semiBold);
    _longDesc = note(kNoteGrey, content);
    _longDesc->setTextInteractionFlags(Qt::TextSelectableByMouse);

    _translationRow = new QWidget(content);
    auto* translationLayout = new QHBoxLayout(_translationRow);
    translationLayout->setContentsMargins(0, 0, 0, 0);
    _translationNote = note(kNoteGrey, _translationRow);
    _translationToggle = new QPushButton(_translationRow);
    _translationToggle->setObjectName(QStringLiteral("parameter-original-toggle"));
    translationLayout->addWidget(_translationNote, 1);
    translationLayout->addWidget(_translationToggle);
    // The option and bit texts come from shownMeta(), so both editors are rebuilt when the
    // language changes; refresh alone only updates the labels.
    connect(_translationToggle, &QPushButton::clicked, this, [this] {
        _showUntranslated = !_showUntranslated;
        rebuildChoice();
        rebuildBits();
        refresh();
    });

    _noDescription = note(kNoteGrey, content);
    _noDescription->setText(QStringLiteral("沒有這個參數的說明。"));

    _choiceEditor = new QComboBox(content);
    _choiceEditor->setObjectName(QStringLiteral("parameter-choice"));
    // activated fires only when the user picks an entry. The setCurrentIndex call in rebuildChoice
    // therefore does not lead back into setCandidate.
    connect(_choiceEditor, &QComboBox::activated, this, [this](int index) {
        // The entry's data is read before setCandidate runs, which clears the list.
        setCandidate(_choiceEditor->itemData(index).toDouble());
    });

    _bitsEditor = new QWidget(content);
    _bitsLayout = new QVBoxLayout(_bitsEditor);
    _bitsLayout->setContentsMargins(0, 0, 0, 0);

    _numberEditor = new QWidget(content);
    auto* numberColumn = new QVBoxLayout(_numberEditor);
    numberColumn->setContentsMargins(0, 0, 0, 0);
    auto* fieldRow = new QHBoxLayout;
    _field = new QLineEdit(_numberEditor);
    _field->setObjectName(QStringLiteral("parameter-value-field"));
    _units = new QLabel(_numberEditor);
    fieldRow->addWidget(_field, 1);
    fieldRow->addWidget(_units);
    _errorLabel = note(kRed, _numberEditor);
    _errorLabel->setObjectName(QStringLiteral("parameter-value-error"));
    numberColumn->addLayout(fieldRow);
    numberColumn->addWidget(_errorLabel);
    connect(_field, &QLineEdit::textChanged, this, [this] { refresh(); });

    _facts = note(kNoteGrey, content);
    _facts->setObjectName(QStringLiteral("parameter-facts"));
    _rebootNote = note(kAmber, content);
    _rebootNote->setText(QStringLiteral("修改後需重新開機飛控才會生效。"));
    _manualBox = new QCheckBox(QStringLiteral("Manual Entry（手動輸入，不檢查選項與範圍）"), content);
    _manualBox->setObjectName(QStringLiteral("parameter-manual-entry"));
    connect(_manualBox, &QCheckBox::toggled, this, [this](bool on) { setManualEntry(on); });

    // The order of this list is the order on screen. The casts give the braces a single element
    // type, which the loop needs to deduce the list.
    for (QWidget* widget : {static_cast<QWidget*>(_locked), static_cast<QWidget*>(_readOnlyNote),
                            static_cast<QWidget*>(_shortDesc), static_cast<QWidget*>(_longDesc), _translationRow,
                            static_cast<QWidget*>(_noDescription), static_cast<QWidget*>(_choiceEditor), _bitsEditor,
                            _numberEditor, static_cast<QWidget*>(_facts), static_cast<QWidget*>(_rebootNote),
                            static_cast<QWidget*>(_manualBox)})
        column->addWidget(widget);
    column->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    _resetButton = new QPushButton(QStringLiteral("Reset To Default"), this);
    _resetButton->setObjectName(QStringLiteral("parameter-reset-default"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("parameter-cancel"));
    _saveButton = new QPushButton(QStringLiteral("儲存"), this);
    _saveButton->setObjectName(QStringLiteral("parameter-save"));
    _saveButton->setDefault(true);
    connect(_resetButton, &QPushButton::clicked, this, [this] {
        // Goes through setCandidate so that the list, the boxes and the field all show the
        // default. Nothing is saved yet.
        if (const ParameterMeta* meta = shownMeta(); meta && meta->defaultValue) setCandidate(*meta->defaultValue);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        const auto value = candidate();
        if (!value) return;
        // Must be set before accept(), which emits finished; the waiting caller then reads
        // chosenValue().
        _chosen = value;
        accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_resetButton);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_saveButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // Setting the text fires textChanged and so refresh, which touches nearly all widgets, the
    // buttons included. The first fill therefore has to wait until they all exist.
    _field->setText(parameterNumberText(_input.type, shownMeta(), _value));
    rebuildChoice();
    rebuildBits();
    refresh();
    // Measured after refresh has hidden the unused parts. A content height of 300 gives a minimum
    // of 308, while 700 is capped at 560 and scrolls.
    content->adjustSize();
    scroll->setMinimumWidth(480);
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 8, 560));
    // The number field only takes the focus when it is the visible editor and can be edited.
    if (_field->isEnabled() && !choice() && !bitmask()) _field->setFocus();
}

// Null when the parameter has no metadata, so callers have to check. The pointer leads into _input
// and lives as long as the dialog. Without an original text, the translated metadata is returned
// whatever the toggle says.
const ParameterMeta* ParameterEditDialog::shownMeta() const {
    if (!_input.meta) return nullptr;
    if (_showUntranslated && _input.meta->untranslated) return _input.meta->untranslated.get();
    return &*_input.meta;
}

// Either the metadata or a lock reason from the caller is enough, and manual entry does not lift
// it.
bool ParameterEditDialog::readOnly() const {
    const ParameterMeta* meta = shownMeta();
    return (meta && meta->readOnly) || _input.lockedReason.has_value();
}

// An unknown type does not count as integer, so fractions are then left as typed.
bool ParameterEditDialog::integer() const { return _input.type && isIntegerType(*_input.type); }

// Together with bitmask() this selects exactly one editor: options win over bits, and the number
// field is used when neither applies. Manual entry switches both off and so leads to the number
// field.
bool ParameterEditDialog::choice() const {
    const ParameterMeta* meta = shownMeta();
    return !_manualEntry && meta && !meta->options.empty();
}

bool ParameterEditDialog::bitmask() const {
    const ParameterMeta* meta = shownMeta();
    return !_manualEntry && !choice() && meta && !meta->bits.empty();
}

// The text is only checked while the number field is in use; with a list or boxes it does not
// decide the value.
std::optional<QString> ParameterEditDialog::error() const {
    if (choice() || bitmask()) return std::nullopt;
    return parameterNumberError(_field->text(), _input.type, shownMeta(), _manualEntry);
}

// The one gate for saving: refresh enables the button by it and the click handler takes its value
// from it. None means read-only or invalid.
std::optional<double> ParameterEditDialog::candidate() const {
    if (readOnly() || error()) return std::nullopt;
    // Typing does not update _value, so the number field has to be read from its text here.
    std::optional<double> value = (choice() || bitmask()) ? std::optional<double>(_value) : readNumber(_field->text());
    if (value && integer()) value = std::round(*value);
    return value;
}

// Sets _value and the text together, so the editors agree when the dialog switches between them.
void ParameterEditDialog::setCandidate(double value) {
    _value = value;
    _field->setText(parameterNumberText(_input.type, shownMeta(), value));
    rebuildChoice();
    rebuildBits();
    refresh();
}

void ParameterEditDialog::setManualEntry(bool on) {
    // On leaving manual entry the typed number moves into _value, because the list and the boxes
    // are built from it. Unreadable text leaves _value as it was.
    if (_manualEntry) {
        if (const auto typed = readNumber(_field->text()); typed && std::isfinite(*typed)) _value = *typed;
    }
    _manualEntry = on;
    _field->setText(parameterNumberText(_input.type, shownMeta(), _value));
    rebuildChoice();
    rebuildBits();
    refresh();
}

void ParameterEditDialog::rebuildChoice() {
    _choiceEditor->clear();
    const ParameterMeta* meta = shownMeta();
    if (!meta || meta->options.empty()) return;
    // A value without a matching option gets an entry of its own at the top. With the options 0
    // and 1 and a value of 7, the list would otherwise show the first option as if it were set.
    if (!meta->optionFor(_value))
        _choiceEditor->addItem(parameterNumberText(_input.type, meta, _value) + QStringLiteral("（未定義）"), _value);
    for (const ParameterOption& option : meta->options) _choiceEditor->addItem(option.description, option.value);
    for (int i = 0; i < _choiceEditor->count(); ++i) {
        // Exact comparison works because the entries hold the same doubles that were put in,
        // without any detour through text.
        if (_choiceEditor->itemData(i).toDouble() == _value) {
            _choiceEditor->setCurrentIndex(i);
            break;
        }
    }
}

void ParameterEditDialog::rebuildBits() {
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so both
    // are deleted. The boxes go at once, which is why this must not run inside a signal from one
    // of them.
    while (QLayoutItem* item = _bitsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ParameterMeta* meta = shownMeta();
    if (!meta || meta->bits.empty()) return;
    // llround has no defined result for NaN or infinity, so those count as no bits set.
    const long long bits = std::isfinite(_value) ? std::llround(_value) : 0;
    for (const ParameterBit& bit : meta->bits) {
        auto* box = new QCheckBox(bit.description, _bitsEditor);
        box->setObjectName(QStringLiteral("parameter-bit-%1").arg(bit.index));
        const int index = bit.index;
        // The index is checked first because shifting by a negative amount or by 64 and more is
        // undefined. A value of 5 ticks the boxes for bits 0 and 2.
        box->setChecked(index >= 0 && index < 64 && ((static_cast<unsigned long long>(bits) >> index) & 1U));
        box->setEnabled(!readOnly());
        // Connected after setChecked, so filling in the initial state does not count as an edit.
        connect(box, &QCheckBox::toggled, this, [this, index](bool on) {
            auto v = static_cast<unsigned long long>(std::isfinite(_value) ? std::llround(_value) : 0);
            if (index < 0 || index >= 64) return;
            // Changes only this bit and keeps the others, including those the metadata does not
            // list: from 5, ticking bit 1 gives 7 and clearing bit 0 gives 4. The way back through
            // long long preserves the sign, so clearing bit 0 of -1 gives -2.
            v = on ? (v | (1ULL << index)) : (v & ~(1ULL << index));
            // Deferred: the box that sent this is rebuilt by setCandidate.
            QMetaObject::invokeMethod(
                this, [this, v] { setCandidate(static_cast<double>(static_cast<long long>(v))); },
                Qt::QueuedConnection);
        });
        _bitsLayout->addWidget(box);
    }
}

// Recomputes what is shown from the current state without changing the value or rebuilding the
// list and boxes, so it can run on each keystroke.
void ParameterEditDialog::refresh() {
    const ParameterMeta* meta = shownMeta();
    const bool locked = readOnly();
    _locked->setVisible(_input.lockedReason.has_value());
    _locked->setText(_input.lockedReason.value_or(QString()));
    _readOnlyNote->setVisible(meta && meta->readOnly);
    _shortDesc->setVisible(meta && meta->shortDesc);
    _shortDesc->setText(meta ? meta->shortDesc.value_or(QString()) : QString());
    // A long description equal to the short one is hidden, so the same text does not appear twice.
    const bool showLong = meta && meta->longDesc && meta->longDesc != meta->shortDesc;
    _longDesc->setVisible(showLong);
    _longDesc->setText(showLong ? *meta->longDesc : QString());
    // Asks _input.meta and not shownMeta(): while the original is shown, the row must stay visible
    // to allow switching back.
    const bool translated = _input.meta && _input.meta->untranslated;
    _translationRow->setVisible(translated);
    _translationNote->setText(_showUntranslated ? QStringLiteral("飛控提供的英文原文。")
                                                : QStringLiteral("說明為中文翻譯，如有疑義以英文原文為準。"));
    _translationToggle->setText(_showUntranslated ? QStringLiteral("顯示中文") : QStringLiteral("顯示原文"));
    _noDescription->setVisible(!meta);

    _choiceEditor->setVisible(choice());
    _bitsEditor->setVisible(bitmask());
    _numberEditor->setVisible(!choice() && !bitmask());
    _choiceEditor->setEnabled(!locked);
    _bitsEditor->setEnabled(!locked);
    _field->setEnabled(!locked);
    _units->setText(meta ? meta->units.value_or(QString()) : QString());
    const auto problem = error();
    _errorLabel->setVisible(problem.has_value());
    _errorLabel->setText(problem.value_or(QString()));

    QStringList facts;
    auto fact = [&facts](const QString& label, const QString& value) {
        facts.append(label + QStringLiteral("：") + value);
    };
    // This is the value on the vehicle, even when the editors start from a pending one.
    fact(QStringLiteral("飛控目前的值"), parameterValueText(_input.type, meta, _input.value));
    if (meta && meta->units) fact(QStringLiteral("單位"), *meta->units);
    if (meta && meta->min) fact(QStringLiteral("最小值"), parameterNumberText(_input.type, meta, *meta->min));
    if (meta && meta->max) fact(QStringLiteral("最大值"), parameterNumberText(_input.type, meta, *meta->max));
    if (meta && meta->defaultValue)
        fact(QStringLiteral("預設值"), parameterValueText(_input.type, meta, *meta->defaultValue));
    _facts->setText(facts.join(QStringLiteral("　")));

    _rebootNote->setVisible(meta && meta->rebootRequired);
    // Manual entry is only offered where there are options, bits or limits for it to bypass.
    const bool hasLimits = meta && (!meta->options.empty() || !meta->bits.empty() || meta->min || meta->max);
    _manualBox->setVisible(hasLimits && !locked);
    {
        // Without the blocker, setChecked could fire toggled and re-enter setManualEntry, which
        // would rewrite the text and call refresh again.
        const QSignalBlocker blocker(_manualBox);
        _manualBox->setChecked(_manualEntry);
    }
    _resetButton->setVisible(meta && meta->defaultValue && !locked);
    _saveButton->setEnabled(candidate().has_value());
}

// Gives the accepted value, or none when the dialog was cancelled or destroyed. The input is taken
// by value, so nothing of the caller's has to outlive the wait.
QCoro::Task<std::optional<double>> showParameterEditDialog(QWidget* parent, ParameterEditInput input) {
    // The parent may delete the dialog while this coroutine waits; the guarded pointer then reads
    // null instead of dangling.
    QPointer<ParameterEditDialog> dialog = new ParameterEditDialog(std::move(input), parent);
    // The dialog must survive its own closing, because its result and chosen value are read
    // afterwards; deleteLater below disposes of it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() returns at once, and the coroutine waits for finished without a nested event loop.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    const auto value = dialog->result() == QDialog::Accepted ? dialog->chosenValue() : std::nullopt;
    dialog->deleteLater();
    co_return value;
}

}  // namespace kestrix

/*
 * Edits a numeric field as text, where the box shows the field's value times its scale. refresh()
 * brings field changes into the box, and commit() parses and checks the text and sends it back
 * through edit(). _shownFor holds the text last derived from the field, which lets refresh() tell
 * a new value from a mere change of mark or gate.
 */
#include "vehicle_setup/controls/config_number_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace kestrix {

namespace {

std::optional<double> readNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Bounds are kept in the field's own unit: 0.5 with scale 100 and no decimals reads "50".
QString boundText(const std::optional<double>& bound, const EditableField& field) {
    if (!bound) return QStringLiteral("—");
    return QString::number(*bound * field.scale, 'f', field.decimals);
}

}  // namespace

ConfigNumberField::ConfigNumberField(VehicleConfigBloc* bloc, EditableField field, int width, bool enabled,
                                     QWidget* parent)
    : FieldScope(bloc, std::move(field), enabled, parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _box = new QLineEdit(this);
    _box->setFixedWidth(width);
    _box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _box->installEventFilter(this);
    _unit = new QLabel(this);
    layout->addWidget(_box);
    layout->addWidget(_unit);
    layout->addStretch();
    connect(_box, &QLineEdit::returnPressed, this, &ConfigNumberField::commit);
    _shownFor = shownText();
    _box->setText(_shownFor);
    start();
}

QString ConfigNumberField::shownText() const {
    if (!field().value) return {};
    return formatFieldValue(field(), *field().value * field().scale);
}

void ConfigNumberField::takeOver(const FieldScope& fresh) {
    _box->setFixedWidth(static_cast<const ConfigNumberField&>(fresh)._box->maximumWidth());
}

void ConfigNumberField::refresh() {
    // Only a new field value replaces the text; a mark or gate change keeps what the box shows.
    // A number being typed stays while the box has the focus; a committed one gives way.
    if (shownText() != _shownFor) {
        _shownFor = shownText();
        // Typing sets the modified flag and setText() clears it, which separates a half-typed
        // number from text put in by code. When the typed text is kept, _shownFor has still moved
        // on, and the next commit() settles what the box shows.
        if (!_box->hasFocus() || !_box->isModified()) {
            _box->setText(_shownFor);
            _invalid = false;
        }
    }
    _unit->setText(field().unit.value_or(QString()));
    _unit->setVisible(field().unit.has_value());
    _box->setReadOnly(!effectiveEnabled());
    _box->setEnabled(effectiveEnabled());
    restyle();
}

// Called from commit() as well as refresh(), because _invalid can change without any change of the
// field.
void ConfigNumberField::restyle() {
    const QString background = effectiveEnabled() ? QStringLiteral("#1b2230") : QStringLiteral("rgba(27, 34, 48, 153)");
    _box->setStyleSheet(QStringLiteral("QLineEdit { %1 border-radius: 4px; background: %2; padding: 2px 6px; }")
                            .arg(borderStyle(_invalid), background));
    const auto& f = field();
    _box->setToolTip(_invalid ? QStringLiteral("超出範圍：") + boundText(f.min, f) + QStringLiteral(" 到 ") +
                                    boundText(f.max, f)
                              : QString());
}

bool ConfigNumberField::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and then passed on, so the box still handles its own loss of
    // focus.
    if (watched == _box && event->type() == QEvent::FocusOut) commit();
    return FieldScope::eventFilter(watched, event);
}

void ConfigNumberField::commit() {
    if (!effectiveEnabled()) return;
    const QString text = _box->text().trimmed();
    const std::optional<double> number = readNumber(text);
    const auto& f = field();
    // The check runs in the field's unit: "50" typed with scale 100 is tested, and sent, as 0.5.
    if (number && f.accepts(*number / f.scale)) {
        _invalid = false;
        const QString formatted = formatFieldValue(f, *number);
        // Texts are compared, not numbers, so input that formats like the value already shown
        // sends nothing. What is sent is the typed number itself, not its formatted text.
        if (formatted != shownText()) edit(*number / f.scale);
        _box->setText(formatted);
    } else {
        // An emptied box is no error: it returns to the current value without the red border.
        _invalid = !text.isEmpty();
        _box->setText(shownText());
    }
    restyle();
}

}  // namespace kestrix

/*
 * Supplies the shared look and input filtering of the mission form fields. The validators repair
 * the text in place instead of refusing it, so an edit that breaks the rule is trimmed and
 * accepted. The number box draws its own underline from its focus, error and enabled states, while
 * its text colour comes from a style sheet renewed when the enabled state changes.
 */
#include "mission/mission_field_look.h"

#include <QEvent>
#include <QPainter>

#include "core/color_opacity.h"
#include "core/hud_style.h"

namespace kestrix {

using namespace missionfield;

PrefixPatternValidator::PrefixPatternValidator(const QString& pattern, QObject* parent)
    : QValidator(parent), _pattern(pattern) {}

QValidator::State PrefixPatternValidator::validate(QString& input, int& pos) const {
    // The pattern is not anchored here, so the first match anywhere in the input is what is kept;
    // a pattern meant to start at the beginning must say so. No match empties the text.
    const QRegularExpressionMatch match = _pattern.match(input);
    const QString kept = match.hasMatch() ? match.captured(0) : QString();
    if (kept != input) {
        input = kept;
        pos = std::min(pos, static_cast<int>(kept.size()));
    }
    return Acceptable;
}

QValidator::State DigitsOnlyValidator::validate(QString& input, int& pos) const {
    QString kept;
    int beforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        // isDigit() also accepts digits of other scripts, so the code point is limited to ASCII.
        if (input.at(i).isDigit() && input.at(i).unicode() < 128) {
            kept.append(input.at(i));
            // Counting the kept digits left of the cursor holds it at the same place in the text:
            // "1a2b" with the cursor at 3 becomes "12" with the cursor at 2.
            if (i < pos) ++beforeCursor;
        }
    }
    input = kept;
    pos = beforeCursor;
    return Acceptable;
}

MissionNumberBox::MissionNumberBox(QWidget* parent) : QLineEdit(parent) {
    setFont(hudValueFont(13));
    QFont f = font();
    f.setWeight(QFont::Normal);
    setFont(f);
    setFrame(false);
    setMinimumWidth(40);
    restyle();
}

void MissionNumberBox::setError(bool error) {
    if (error == _error) return;
    _error = error;
    update();
}

void MissionNumberBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
    emit focusLost();
}

void MissionNumberBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void MissionNumberBox::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // Setting a style sheet causes change events of its own, so restyling on every change would
    // re-enter this handler.
    if (event->type() == QEvent::EnabledChange) restyle();
}

void MissionNumberBox::restyle() {
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 2px 0 4px 0;"
                                 " color: %1; }")
                      .arg(isEnabled() ? QStringLiteral("white") : QStringLiteral("rgba(255,255,255,97)")));
}

void MissionNumberBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    QColor line = hasFocus() ? QColor::fromRgba(kAccentYellow) : QColor::fromRgba(kIdleUnderline);
    if (_error) line = QColor::fromRgba(kError);
    if (!isEnabled()) line = withOpacity(kIdleUnderline, 0.35);
    const int thickness = hasFocus() ? 2 : 1;
    painter.fillRect(QRect(0, height() - thickness, width(), thickness), line);
}

MissionFieldCaption::MissionFieldCaption(const QString& text, int width, int pixelSize, QWidget* parent)
    : QLabel(text, parent) {
    setFont(hudLabelFont(pixelSize, 0.5));
    // A width of 0 or less leaves the caption at its natural size.
    if (width > 0) setFixedWidth(width);
    setDimmed(false, 0.9, 0.45);
}

void MissionFieldCaption::setDimmed(bool dimmed, double normalOpacity, double dimmedOpacity) {
    const QColor color = withOpacity(QColor(Qt::white), dimmed ? dimmedOpacity : normalOpacity);
    setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;").arg(color.alpha()));
}

QLabel* makeMissionErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(kError).name()));
    // Starts hidden, so an empty label takes no room in a layout until its owner shows it.
    label->hide();
    return label;
}

QCheckBox* makeMissionOnOffBox(QWidget* parent, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    QFont f = box->font();
    f.setPixelSize(13);
    box->setFont(f);
    // The checked state is shown by the filled square alone, without a tick image.
    box->setStyleSheet(QStringLiteral(
        "QCheckBox { color: white; background: transparent; spacing: 6px; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid rgba(255,255,255,150);"
        " border-radius: 2px; background: transparent; }"
        "QCheckBox::indicator:checked { background: #FFE000; border-color: #FFE000;"
        " image: none; }"));
    return box;
}

}  // namespace kestrix

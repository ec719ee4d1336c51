/*
 * Dresses an editor widget in an outline with a label and a support line below. setDecoration is
 * the path for new content: it stores the decoration, swaps the suffix control, and pushes label,
 * focus and error state to the outline and text and colour to the support label. Focus changes
 * reach the outline separately, through an event filter on the editor, because the editor holds
 * the focus and not the outline. Painting and size hints of the support text share one
 * line-breaking routine, so the reserved height matches the lines drawn.
 */
#include "core/settings_input_decoration.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace kestrix {

namespace {

constexpr QRgb kOutline = 0xFF1E2A3A;
constexpr QRgb kFocus = 0xFF00D4FF;
constexpr QRgb kMuted = 0xFF8BAFC9;
constexpr QRgb kError = 0xFFFFB4AB;
constexpr int kLabelPixelSize = 12;
constexpr int kSupportPixelSize = 12;
constexpr int kMaxSupportLines = 2;
constexpr double kRadius = 4.0;

}  // namespace

// The outline with the label set into its top edge; it hosts the editor row.
class InputOutline : public QWidget {
public:
    explicit InputOutline(QWidget* parent) : QWidget(parent) {
        QFont font = this->font();
        font.setPixelSize(kLabelPixelSize);
        _labelFont = font;
        const int labelHeight = QFontMetrics(_labelFont).height();
        // The outline's top edge runs through the middle of the label, so the editor starts 10 px
        // below that. With a label height of 15 the top margin is 15 / 2 + 10 = 17.
        setContentsMargins(12, labelHeight / 2 + 10, 8, 10);
    }

    void setState(QString label, bool focused, bool error) {
        _label = std::move(label);
        _focused = focused;
        _error = error;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(_labelFont);
        const double top = metrics.height() / 2.0;
        // Half-pixel insets put the 1 px pen on whole pixels at the left, right and bottom.
        const QRectF box = QRectF(rect()).adjusted(0.5, top, -0.5, -0.5);
        // Focus wins over an error here; the support text keeps its error colour.
        const QRgb outline = _focused ? kFocus : (_error ? kError : kOutline);

        // Leave a gap in the top edge for the label.
        const int labelWidth = _label.isEmpty() ? 0 : metrics.horizontalAdvance(_label);
        // The gap leaves 4 px on both sides of the text drawn at x = 12: a 60 px label clears 8 to
        // 76.
        const QRect gap(12 - 4, 0, labelWidth + 8, metrics.height());
        painter.save();
        if (labelWidth > 0) {
            painter.setClipRegion(QRegion(rect()).subtracted(QRegion(gap)));
        }
        painter.setPen(QPen(QColor::fromRgba(outline), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kRadius, kRadius);
        painter.restore();

        if (labelWidth > 0) {
            painter.setFont(_labelFont);
            painter.setPen(QColor::fromRgba(kMuted));
            painter.drawText(QRect(12, 0, width() - 24, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(_label, Qt::ElideRight, width() - 24));
        }
    }

private:
    QFont _labelFont;
    QString _label;
    bool _focused = false;
    bool _error = false;
};

// Text wrapped to at most two lines, the last one cut with an ellipsis.
class ClampedLabel : public QWidget {
public:
    explicit ClampedLabel(QWidget* parent) : QWidget(parent) {
        QFont font = this->font();
        font.setPixelSize(kSupportPixelSize);
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(QString text, QColor color) {
        _text = std::move(text);
        _color = color;
        // A hidden label takes no room in the column, so a field without support text ends at its
        // outline.
        setVisible(!_text.isEmpty());
        updateGeometry();
        update();
    }
    const QString& text() const { return _text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The extra 4 px is the gap above the first line, where paintEvent starts. Two lines at a
        // spacing of 15 need 34 px.
        return static_cast<int>(lines(width).size()) * fontMetrics().lineSpacing() + 4;
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    // The minimum height depends on the current width, which is why resizeEvent has to call
    // updateGeometry.
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(_color);
        painter.setFont(font());
        const int lineHeight = fontMetrics().lineSpacing();
        int y = 4;
        for (const QString& line : lines(width())) {
            painter.drawText(QRect(12, y, width() - 12, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

    void resizeEvent(QResizeEvent*) override { updateGeometry(); }

private:
    QStringList lines(int width) const {
        // Only the left inset of 12 is taken off, matching the rectangle in paintEvent; at least 1
        // px remains for very narrow widgets.
        const int available = std::max(1, width - 12);
        QStringList result;
        if (_text.isEmpty()) {
            return result;
        }
        QTextLayout layout(_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The width must be set before the line's text range is read, since it decides where
            // the line breaks.
            line.setLineWidth(available);
            // With a limit of 2 this is true once one line is stored, so a text needing five lines
            // yields its first line and one elided remainder.
            if (result.size() == kMaxSupportLines - 1) {
                // The last allowed line takes the rest of the text, cut to fit.
                const QString rest = _text.mid(line.textStart()).simplified();
                result.append(fontMetrics().elidedText(rest, Qt::ElideRight, available));
                break;
            }
            result.append(_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return result;
    }

    QString _text;
    QColor _color;
};

InputDecoration settingsInputDecoration(QString label, bool required, std::optional<QString> helperText,
                                        std::optional<QString> errorText, QWidget* suffixIcon) {
    return InputDecoration{std::move(label), required, std::move(helperText), std::move(errorText), suffixIcon};
}

// The editor must not be null. Adding it to the row makes the outline its parent, so it is
// destroyed with the field.
DecoratedField::DecoratedField(QWidget* editor, InputDecoration decoration, QWidget* parent)
    : QWidget(parent), _editor(editor), _outline(new InputOutline(this)), _support(new ClampedLabel(this)) {
    setObjectName(QStringLiteral("decoratedField"));
    _support->setObjectName(QStringLiteral("decoratedFieldSupport"));

    // The outline is the frame: the editor itself draws none.
    if (auto* line = qobject_cast<QLineEdit*>(_editor)) {
        line->setFrame(false);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(_editor)) {
        spin->setFrame(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(_editor)) {
        combo->setFrame(false);
    }
    _editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    _editor->setStyleSheet(_editor->styleSheet() + QStringLiteral(" background: transparent;"));
    _editor->installEventFilter(this);
    _editor->setMinimumHeight(24);

    _row = new QHBoxLayout(_outline);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(4);
    _row->addWidget(_editor, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_outline);
    column->addWidget(_support);

    setDecoration(std::move(decoration));
}

void DecoratedField::setDecoration(InputDecoration decoration) {
    // Passing the current suffix again keeps it. A replaced one is deleted only after control
    // returns to the event loop, so its own signal handler may call this.
    if (_decoration.suffixIcon && _decoration.suffixIcon != decoration.suffixIcon) {
        _decoration.suffixIcon->deleteLater();
    }
    _decoration = std::move(decoration);
    if (_decoration.suffixIcon && _row->indexOf(_decoration.suffixIcon) < 0) {
        _row->addWidget(_decoration.suffixIcon);
    }
    _editor->setAccessibleName(_decoration.labelText());
    // An error text that is present but empty still counts: it colours the outline and suppresses
    // the helper.
    const bool error = _decoration.errorText.has_value();
    _support->setText(supportText(), QColor::fromRgba(error ? kError : kMuted));
    _outline->setState(_decoration.labelText(), _editor->hasFocus(), error);
}

QString DecoratedField::supportText() const {
    if (_decoration.errorText) {
        return *_decoration.errorText;
    }
    return _decoration.helperText.value_or(QString());
}

bool DecoratedField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _outline->setState(_decoration.labelText(), event->type() == QEvent::FocusIn,
                           _decoration.errorText.has_value());
    }
    // The event is only observed; the base result lets the editor handle it as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrix

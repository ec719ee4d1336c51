/*
 * Keeps the full text apart from the cut one that QLabel shows, and cuts it anew in fit() whenever
 * the width or the full text changes.
 */
#include "vehicle_setup/controls/elided_label.h"

#include <QResizeEvent>

namespace kestrix {

ElidedLabel::ElidedLabel(const QString& text, int lines, Qt::Alignment align, QWidget* parent)
    : QLabel(text, parent), _full(text), _lines(lines) {
    setAlignment(align);
    setWordWrap(lines > 1);
    setToolTip(text);
    // Ignoring the width hint keeps a long text from pushing the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumHeight(fontMetrics().height() * lines);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()};
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == _full) return;
    _full = text;
    setToolTip(text);
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit() {
    const QFontMetrics metrics = fontMetrics();
    // A text that fits on one line takes this branch too, which drops the minimum height back to
    // one line.
    if (_lines == 1 || metrics.horizontalAdvance(_full) <= width()) {
        setText(metrics.elidedText(_full, Qt::ElideRight, width()));
        setMinimumHeight(metrics.height());
        return;
    }
    // Two lines: the first takes what fits at a word boundary, the second is cut.
    int cut = _full.size();
    while (cut > 0 && metrics.horizontalAdvance(_full.left(cut)) > width()) --cut;
    // The search includes the character at `cut`, so a space right after the last word that fits
    // still counts. Without a space past the start, the line breaks inside the word.
    const int space = _full.lastIndexOf(' ', cut);
    if (space > 0) cut = space;
    setText(_full.left(cut).trimmed() + '\n' + metrics.elidedText(_full.mid(cut).trimmed(), Qt::ElideRight, width()));
    setMinimumHeight(metrics.height() * 2);
}

}  // namespace kestrix

/*
 * Shows a captioned list of integer-valued entries and reports what the operator picks without
 * adopting it. A pick is put back to the stored value and only then announced through changed();
 * the owner makes it visible by calling setValue(). Entries are looked up by their value, not by
 * their row.
 */
#include "mission/mission_dropdown_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>

#include "mission/mission_field_look.h"

namespace kestrix {

namespace {

// The list with its arrow drawn in white, faint while disabled.
class ArrowComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, so the arrow ends up on top of the styled list.
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * (isEnabled() ? 0.7 : 0.24))), 1.6));
        const QPointF c(width() - 10, height() / 2.0);
        painter.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }
};

}  // namespace

MissionDropdownField::MissionDropdownField(const QString& label, std::vector<std::pair<int, QString>> items,
                                           QWidget* parent)
    : QWidget(parent),
      _items(std::move(items)),
      _caption(new MissionFieldCaption(label, 40, 13, this)),
      _list(new ArrowComboBox(this)) {
    setObjectName(QStringLiteral("mission-dropdown-field"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(_caption);
    line->addWidget(_list, 1);
    for (const auto& [value, text] : _items) _list->addItem(text, value);
    QFont f = _list->font();
    f.setPixelSize(13);
    _list->setFont(f);
    _list->setStyleSheet(QStringLiteral(
        "QComboBox { background: transparent; border: none; color: white; padding: 2px 4px; }"
        "QComboBox:disabled { color: rgba(255,255,255,97); }"
        "QComboBox::drop-down { border: none; width: 18px; }"
        "QComboBox QAbstractItemView { background: #161B24; color: white; selection-background-color: #243038;"
        " border: 1px solid rgba(255,224,0,120); }"));
    // activated comes from the operator's pick, not from setCurrentIndex(), and also when the
    // current entry is picked again. The chosen value must be read before setValue() moves the
    // index back.
    connect(_list, &QComboBox::activated, this, [this](int index) {
        const int chosen = _list->itemData(index).toInt();
        // The list shows what it is given next.
        setValue(_value);
        emit changed(chosen);
    });
}

void MissionDropdownField::setValue(int value) {
    _value = value;
    // Keeps listeners on the list from seeing a programmatic change as a new selection. A value
    // without an entry gives index -1, which leaves the list showing no selection.
    const QSignalBlocker block(_list);
    _list->setCurrentIndex(_list->findData(value));
}

void MissionDropdownField::setFieldEnabled(bool enabled) {
    _list->setEnabled(enabled);
    _caption->setDimmed(!enabled, 0.9, 0.45);
}

void MissionDropdownField::choose(int value) {
    if (!_list->isEnabled()) return;
    const int index = _list->findData(value);
    if (index < 0) return;
    _list->setCurrentIndex(index);
    // Emitted by hand because setCurrentIndex() does not send activated; this runs the same
    // handler as a real pick. A disabled list or an unknown value has no effect.
    emit _list->activated(index);
}

}  // namespace kestrix

/*
 * Updates a visible panel from a newly built one while disturbing as little as possible.
 * refreshPanel() first walks both widget trees with sameShape(); if they match, takeOver() walks
 * them again in step and copies what differs, and the new tree is deleted. If they differ, the new
 * panel replaces the old one and the focus is moved by parameter name and control class. Both
 * walks pair children by position, so takeOver() relies on sameShape() having passed.
 */
#include "vehicle_setup/controls/panel_refresh.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>

#include "vehicle_setup/controls/elided_label.h"
#include "vehicle_setup/core/field_scope.h"

namespace kestrix {

namespace {

// The widgets laid out in `widget`, in creation order; windows it owns (dialogs) are not part
// of what it shows.
QList<QWidget*> shownChildren(QWidget* widget) {
    QList<QWidget*> children;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) children << w;
    return children;
}

// Controls are taken over whole; what Qt puts inside them is theirs.
bool isLeaf(QWidget* widget) {
    // Either walk stops at these classes, so the inner widgets of a combo box or scroll area are
    // neither compared nor copied.
    return qobject_cast<FieldScope*>(widget) || qobject_cast<QLabel*>(widget) ||
           qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
           qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QProgressBar*>(widget);
}

// A child that was never shown also counts as hidden in Qt. Asking for the explicit flag as well
// keeps a fresh, unshown panel from looking as if its widgets had been hidden on purpose.
bool explicitlyHidden(const QWidget* widget) {
    return widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden);
}

bool sameShape(QWidget* a, QWidget* b) {
    // Equal meta-objects mean the same class, which is what makes the static casts here and in
    // takeOver() valid.
    if (a->metaObject() != b->metaObject() || a->objectName() != b->objectName()) return false;
    // Two controls of one class over different parameters do not match, so a control is never
    // handed another parameter's field.
    if (auto* field = qobject_cast<FieldScope*>(a))
        return field->field().name == static_cast<FieldScope*>(b)->field().name;
    if (isLeaf(a)) return true;
    const QList<QWidget*> ca = shownChildren(a);
    const QList<QWidget*> cb = shownChildren(b);
    if (ca.size() != cb.size()) return false;
    for (qsizetype i = 0; i < ca.size(); ++i)
        if (!sameShape(ca[i], cb[i])) return false;
    return true;
}

// The setters run just on a difference, because setting a style sheet or a size limit again would
// cost a restyle or a new layout pass.
void takeOver(QWidget* shown, QWidget* fresh) {
    if (shown->styleSheet() != fresh->styleSheet()) shown->setStyleSheet(fresh->styleSheet());
    if (shown->toolTip() != fresh->toolTip()) shown->setToolTip(fresh->toolTip());
    if (shown->minimumSize() != fresh->minimumSize()) shown->setMinimumSize(fresh->minimumSize());
    if (shown->maximumSize() != fresh->maximumSize()) shown->setMaximumSize(fresh->maximumSize());
    // This flag is the widget's own; isEnabled() would also be false when a parent is disabled,
    // and copying that would disable the child by itself.
    const bool disabled = fresh->testAttribute(Qt::WA_ForceDisabled);
    if (shown->testAttribute(Qt::WA_ForceDisabled) != disabled) shown->setEnabled(!disabled);
    if (explicitlyHidden(shown) != explicitlyHidden(fresh)) shown->setVisible(!explicitlyHidden(fresh));
    if (auto* field = qobject_cast<FieldScope*>(shown)) {
        field->adopt(*static_cast<FieldScope*>(fresh));
        return;
    }
    // Must come before the QLabel case, which would match as well: text() of this class may be cut
    // to another width, so the full text is copied.
    if (auto* label = qobject_cast<ElidedLabel*>(shown)) {
        label->setFullText(static_cast<ElidedLabel*>(fresh)->fullText());
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(shown)) {
        const auto* other = static_cast<QLabel*>(fresh);
        if (label->text() != other->text()) label->setText(other->text());
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(shown)) {
        const auto* other = static_cast<QAbstractButton*>(fresh);
        if (button->text() != other->text()) button->setText(other->text());
        if (button->isCheckable() && button->isChecked() != other->isChecked()) button->setChecked(other->isChecked());
        return;
    }
    if (isLeaf(shown)) return;
    const QList<QWidget*> ca = shownChildren(shown);
    const QList<QWidget*> cb = shownChildren(fresh);
    for (qsizetype i = 0; i < ca.size(); ++i) takeOver(ca[i], cb[i]);
}

// The parameter control that holds the focus inside `widget`, if any.
FieldScope* focusedField(QWidget* widget) {
    // The focus often sits on an inner widget such as a line edit, so the search climbs from it to
    // the enclosing field and gives up on reaching `widget`.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == widget) return nullptr;
        if (auto* field = qobject_cast<FieldScope*>(w); field && widget->isAncestorOf(field)) return field;
    }
    return nullptr;
}

}  // namespace

QWidget* refreshPanel(QWidget* shown, QWidget* fresh) {
    if (sameShape(shown, fresh)) {
        takeOver(shown, fresh);
        delete fresh;
        return shown;
    }
    // Noted before the swap, because hiding the old panel takes the focus away from its controls.
    const FieldScope* focused = focusedField(shown);
    const QString focusedName = focused ? focused->field().name : QString();
    const QMetaObject* focusedKind = focused ? focused->metaObject() : nullptr;
    QWidget* parent = shown->parentWidget();
    if (parent && parent->layout()) {
        // replaceWidget() hands back the old widget's layout item, which now belongs to the
        // caller.
        delete parent->layout()->replaceWidget(shown, fresh);
    } else {
        fresh->setParent(parent);
    }
    fresh->setContentsMargins(shown->contentsMargins());
    fresh->setVisible(!explicitlyHidden(shown));
    // The old panel may be inside the handler that led here; it goes once that has returned.
    shown->hide();
    shown->deleteLater();
    if (focused) {
        for (auto* field : fresh->findChildren<FieldScope*>())
            if (field->metaObject() == focusedKind && field->field().name == focusedName) {
                // Focus goes to the line edit inside the field if there is one, then to its focus
                // proxy, else to the field itself.
                QWidget* target = field->focusProxy() ? field->focusProxy() : field;
                if (auto* box = field->findChild<QLineEdit*>()) target = box;
                target->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    return fresh;
}

}  // namespace kestrix

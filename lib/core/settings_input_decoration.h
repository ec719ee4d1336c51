#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;

namespace kestrix {

// How a settings form field is dressed: its label (with " *" when required), an explanatory
// line or an error line below it, and an optional control at its end.
struct InputDecoration {
    QString label;
    bool required = false;
    std::optional<QString> helperText;
    std::optional<QString> errorText;
    // Owned by the field it is applied to.
    QPointer<QWidget> suffixIcon;

    QString labelText() const { return required ? label + QStringLiteral(" *") : label; }
};

InputDecoration settingsInputDecoration(QString label, bool required = false,
                                        std::optional<QString> helperText = std::nullopt,
                                        std::optional<QString> errorText = std::nullopt, QWidget* suffixIcon = nullptr);

class InputOutline;
class ClampedLabel;

// An editor (a line edit, spin box, combo box…) in the outlined look of the settings forms:
// a 1 px outline with corner radius 4 that turns accent-cyan while the editor has focus, the
// label set into the outline's top edge, and below it the error text, or else the helper text,
// each wrapped to at most two lines.
class DecoratedField : public QWidget {
    Q_OBJECT

public:
    DecoratedField(QWidget* editor, InputDecoration decoration, QWidget* parent = nullptr);

    void setDecoration(InputDecoration decoration);
    const InputDecoration& decoration() const { return _decoration; }
    QWidget* editor() const { return _editor; }
    // The line under the outline: the error text when there is one, else the helper text.
    QString supportText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _editor;
    InputDecoration _decoration;
    InputOutline* _outline;
    QHBoxLayout* _row;
    ClampedLabel* _support;
};

}  // namespace kestrix

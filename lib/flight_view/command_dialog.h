#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <coroutine>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrix {

class CommandValueSlider;

// A dialog of the flight commands. It only asks: its answer (confirmed or not) is delivered
// exactly once, when a button closes it, when it is dismissed, or when it is destroyed
// unanswered together with its screen, so a flow waiting for it always goes on.
class CommandDialog : public QDialog {
    Q_OBJECT

  public:
    explicit CommandDialog(QWidget* parent);
    ~CommandDialog() override;

    bool isAnswered() const { return _answered.has_value(); }
    bool confirmed() const { return _answered.value_or(false); }
    // Called once with the answer; replaced by a later call.
    void setOnAnswer(std::function<void(bool)> onAnswer) { _onAnswer = std::move(onAnswer); }

    // Title and content, under the title; the value dialogs add their field here.
    QVBoxLayout* contentColumn() const { return _content; }
    QLabel* titleLabel() const { return _title; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* confirmButton() const { return _confirm; }

    void done(int result) override;

  protected:
    void answer(bool confirmed);

  private:
    QLabel* _title;
    QVBoxLayout* _content;
    QPushButton* _cancel;
    QPushButton* _confirm;
    std::optional<bool> _answered;
    std::function<void(bool)> _onAnswer;
};

// Shows the dialog window-modally and resumes the awaiting flow with its answer; read the
// dialog's value at resumption (the dialog deletes itself later). Keep the awaiter in a named
// local: g++ 12 destroys an aggregate temporary inside a co_await twice.
struct DialogAnswer {
    QPointer<CommandDialog> dialog;
    bool result = false;

    bool await_ready() {
        if (!dialog) return true;
        result = dialog->confirmed();
        return dialog->isAnswered();
    }
    void await_suspend(std::coroutine_handle<> handle) {
        dialog->setOnAnswer([this, handle](bool confirmed) {
            result = confirmed;
            handle.resume();
        });
        dialog->open();
    }
    bool await_resume() const { return result; }
};

// The verdict on the text of a value field: the value, or none with an error text; a valid
// value may carry a hint shown in place of the error.
struct CommandFieldVerdict {
    std::optional<double> value;
    QString message;
};

// A dialog that asks for one number: a digits-and-point field with its caption and unit, the
// error or hint under it, and a whole-number slider that writes into the field. "確認送出" is
// enabled only while the field parses; Enter in the field confirms the same way.
class CommandValueDialog : public CommandDialog {
    Q_OBJECT

  public:
    // The parsed value once the operator confirmed; none otherwise.
    std::optional<double> value() const { return _value; }

    QLineEdit* field() const { return _field; }
    CommandValueSlider* slider() const { return _slider; }
    // The error text, or the hint of a valid entry.
    QLabel* messageLabel() const { return _message; }

  protected:
    CommandValueDialog(QWidget* parent, const QString& title);
    // Builds the field: call once from the subclass's constructor, between its header and note.
    void addField(const QString& caption, const QString& unit, double sliderMin, double sliderMax,
                  const QString& keyPrefix, const QString& initialText);
    virtual CommandFieldVerdict evaluate(const QString& text) const = 0;
    void refresh();

    void keyPressEvent(QKeyEvent* event) override;

  private:
    void submit();

    QLineEdit* _field = nullptr;
    QLabel* _message = nullptr;
    CommandValueSlider* _slider = nullptr;
    std::optional<double> _value;
};

// Shows the value dialog and completes with its value once confirmed; none when it was
// cancelled, dismissed or destroyed with its screen.
QCoro::Task<std::optional<double>> askCommandValue(CommandValueDialog* dialog);

// A muted-text label for the dialogs' headers and notes.
QLabel* commandDialogText(const QString& text, QWidget* parent);

}  // namespace kestrix

#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ai/tuning/ai_tuning_state.h"
#include "core/stream.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QScrollArea;

namespace kestrix {

class AiHeaderAction;
class AiTuningBloc;

// "2026-03-05 08:04" in local time.
QString aiDateText(const QDateTime& time);

// A yes/no question over `parent`: title, text, the answer that says yes and whether that
// answer destroys something (drawn red). Completes with true only for that answer.
using AiConfirm = std::function<QCoro::Task<bool>(QWidget* parent, QString title, QString text, QString yes,
                                                  bool destructive)>;
QCoro::Task<bool> aiConfirmDialog(QWidget* parent, QString title, QString text, QString yes, bool destructive);

// The name of a saved conversation, as typed; none when cancelled.
using AiAskName = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString current)>;

// "對話名稱": a field holding the current title, all selected; "確定" only while the name is
// not blank.
class AiRenameDialog : public QDialog {
    Q_OBJECT
  public:
    AiRenameDialog(const QString& current, QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }
    QPushButton* okButton() const { return _ok; }
    QLabel* errorLabel() const { return _error; }
    // The text as typed when "確定" closed the dialog.
    std::optional<QString> result() const { return _result; }

  private:
    void refresh();
    void confirm();
    QLineEdit* _field;
    QLabel* _count;
    QLabel* _error;
    QPushButton* _ok;
    std::optional<QString> _result;
};
QCoro::Task<std::optional<QString>> aiAskName(QWidget* parent, QString current);

// Asks for a new name of a saved conversation and sends the rename.
QCoro::Task<void> aiRenameSaved(QWidget* parent, AiTuningBloc& bloc, AiSavedConversationSummary summary,
                                AiAskName askName = &aiAskName);

// The save button of the dialog header in its three looks: "保存", "已保存", "重試保存".
void configureAiSaveButton(AiHeaderAction& button, const AiTuningState& state, bool compact, AiTuningBloc& bloc,
                           std::function<void(AiSavedConversationSummary)> rename);

// "歷史紀錄": the saved conversations, to open, rename or delete. It watches the tuning state
// holder and closes itself once the conversation it opened is on screen.
class AiHistoryDialog : public QDialog {
    Q_OBJECT
  public:
    AiHistoryDialog(AiTuningBloc& bloc, QWidget* parent = nullptr, AiConfirm confirm = &aiConfirmDialog,
                    AiAskName askName = &aiAskName);
    ~AiHistoryDialog() override;

    const std::optional<QString>& opening() const { return _opening; }
    QCoro::Task<void> openRow(QString id);
    QCoro::Task<void> deleteRow(AiSavedConversationSummary summary);

  private:
    void render(const AiTuningState& state);
    QWidget* row(const AiSavedConversationSummary& summary, const AiTuningState& state);

    AiTuningBloc& _bloc;
    AiConfirm _confirm;
    AiAskName _askName;
    std::optional<QString> _opening;
    struct ListKey {
        std::optional<std::vector<AiSavedConversationSummary>> list;
        bool loading = false;
        bool failed = false;
        std::optional<QString> onScreen;
        bool sending = false;
        std::optional<QString> opening;
        bool operator==(const ListKey&) const = default;
    };
    std::optional<ListKey> _shownList;
    QLabel* _failure;
    QLabel* _waiting;
    QWidget* _list = nullptr;
    QVBoxLayout* _listHost;
    Subscription _subscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Asks for the saved list and shows the history dialog over `parent`; it deletes itself when
// closed.
AiHistoryDialog* showAiHistory(QWidget* parent, AiTuningBloc& bloc);

}  // namespace kestrix

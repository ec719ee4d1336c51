#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "ai/tuning/ai_tuning_state.h"
#include "core/stream.h"
#include "core/transient_notice.h"
#include <qcoro/qcorotask.h>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrix {

class AiDropZone;
class AiHeaderAction;
class AiParamPanel;
class AiTuningBloc;
class AiTuningComposer;
class ParametersBloc;
class PendingChangesBar;
class VehicleConfigBloc;

// The conversation: the saved note, each question with its answer card, and the question in
// flight with the thinking row, opening on the newest entry.
class AiConversationView : public QWidget {
    Q_OBJECT
  public:
    AiConversationView(AiTuningBloc& bloc, bool sideBySide, QWidget* parent = nullptr);
    void render(const AiTuningState& state);
    QScrollArea* scrollArea() const { return _scroll; }

  private:
    AiTuningBloc& _bloc;
    bool _sideBySide;
    QScrollArea* _scroll;
    std::optional<AiTuningState> _shown;
};

// "AI 調參助理": ask the AI service about the vehicle and review its suggestions without leaving
// the setup page. It shows and feeds the state holders it is given and owns none of them:
// closing it keeps the conversation for the rest of the page visit. Suggestions become pending
// edits of the setup page, written to the vehicle only by its apply slide.
class AiTuningDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWideBody = 860;
    static constexpr int kPanelWidth = 420;

    AiTuningDialog(std::shared_ptr<AiTuningBloc> bloc, std::shared_ptr<VehicleConfigBloc> setup,
                   std::shared_ptr<ParametersBloc> parameters, QWidget* parent = nullptr);
    ~AiTuningDialog() override;

    // Sizes the dialog for a window of this size: its width clamped to 320…1280 and 24 from each
    // edge, 0.9 of its height; the header is compact below 860.
    void fitToWindow(QSize window);
    // Sizes the dialog for `window` now and again whenever that window is resized.
    void followWindow(QWidget* window);
    // The notice shown at the foot, empty when none.
    QString noticeText() const;
    bool compactHeader() const { return _compact; }
    bool sideBySide() const { return _layout == Layout::sideBySide; }
    bool tabbed() const { return _layout == Layout::tabbed; }
    QTabWidget* tabs() const { return _tabs; }
    AiParamPanel* panel() const { return _panel; }
    AiTuningComposer* composer() const { return _composer; }
    AiDropZone* dropZone() const { return _dropZone; }
    PendingChangesBar* pendingBar() const { return _bar; }
    AiConversationView* conversation() const { return _conversation; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Layout { none, loading, noKey, sideBySide, tabbed };
    void render(const AiTuningState& state);
    void renderHeader(const AiTuningState& state);
    void chooseLayout(const AiTuningState& state);
    QWidget* noKeyView();
    void openSettings();
    friend QCoro::Task<void> openSettingsAndReread(QPointer<AiTuningDialog> dialog, std::shared_ptr<AiTuningBloc> bloc);

    std::shared_ptr<AiTuningBloc> _bloc;
    std::shared_ptr<VehicleConfigBloc> _setup;
    std::shared_ptr<ParametersBloc> _parameters;
    std::optional<int> _windowWidth;
    QPointer<QWidget> _followed;
    TransientNotice* _notice;
    bool _compact = false;
    Layout _layout = Layout::none;
    int _focusSerial = 0;

    QComboBox* _model;
    QLabel* _usage;
    AiHeaderAction* _save;
    AiHeaderAction* _history;
    QPushButton* _newConversation;
    QToolButton* _close;
    QVBoxLayout* _bodyHost;
    QWidget* _body = nullptr;
    QTabWidget* _tabs = nullptr;
    AiParamPanel* _panel = nullptr;
    AiConversationView* _conversation = nullptr;
    QFrame* _barDivider;
    QWidget* _barHost;
    PendingChangesBar* _bar;
    QFrame* _composerDivider;
    AiTuningComposer* _composer;
    AiDropZone* _dropZone;
    Subscription _subscription;
    Subscription _setupSubscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Reads the settings again and opens the dialog window-modal over `parent`, sized for its
// window; the dialog deletes itself when closed.
AiTuningDialog* showAiTuningDialog(QWidget* parent, std::shared_ptr<AiTuningBloc> bloc,
                                   std::shared_ptr<VehicleConfigBloc> setup,
                                   std::shared_ptr<ParametersBloc> parameters);

}  // namespace kestrix

#pragma once

#include <QFrame>
#include <functional>
#include <optional>

#include "ai/settings/ai_assistant_settings.h"
#include "core/failure.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kestrix {

class DecoratedField;

// The state of the settings page's connection test of the edited AI settings.
enum class AiConnectionTest {
    idle,
    testing,
    ok,
    failed,
};

// What the section shows of the settings page's state: the edited settings and the test.
struct AiSettingsSectionState {
    AiAssistantSettings draft;
    AiConnectionTest test = AiConnectionTest::idle;
    std::optional<Failure> testFailure{};

    bool operator==(const AiSettingsSectionState&) const = default;
};

// The AI part of the settings page: the API key (hidden unless revealed), the model and the
// connection test. It keeps no settings of its own: it shows the page's state and reports
// each edit to the page's state holder through its actions.
class AiAssistantSettingsSection : public QFrame {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(const QString& apiKey)> apiKeyChanged;
        std::function<void(AiModelOption model)> modelChanged;
        std::function<void()> connectionTested;
    };

    static const QString kKeyHelp;

    explicit AiAssistantSettingsSection(Actions actions, QWidget* parent = nullptr);

    void setState(const AiSettingsSectionState& state);
    const AiSettingsSectionState& state() const { return _state; }

    // The status text beside the test control, empty when none.
    QString statusText() const;

  private:
    void render();

    Actions _actions;
    AiSettingsSectionState _state;
    bool _rendered = false;
    bool _show = false;
    QLineEdit* _key;
    QToolButton* _reveal;
    QToolButton* _clear;
    QComboBox* _model;
    DecoratedField* _modelField;
    QPushButton* _test;
    QProgressBar* _testing;
    QLabel* _status;
};

}  // namespace kestrix

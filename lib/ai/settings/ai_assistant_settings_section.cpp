#include "ai/settings/ai_assistant_settings_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "ai/client/ai_assistant_failure.h"
#include "core/settings_input_decoration.h"
#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

const QString AiAssistantSettingsSection::kKeyHelp =
    QStringLiteral("在 https://console.anthropic.com 的 API Keys 頁面建立（以 sk-ant- 開頭）；清空後存檔即刪除");

namespace {

QLabel* plainLabel(const QString& text, QRgb tint, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(tint));
    label->setPalette(palette);
    return label;
}

}  // namespace

AiAssistantSettingsSection::AiAssistantSettingsSection(Actions actions, QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("ai-settings-section"));
    setStyleSheet(QStringLiteral("#ai-settings-section{background:#161B24;border:1px solid #1E2A3A;border-radius:8px;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(QStringLiteral("AI 調參助理"), kWhite, 16, true, this));
    layout->addWidget(plainLabel(QStringLiteral("在載具設定 → Parameters 頁描述遇到的問題，由 Claude 建議可調整的參數。API "
                                                "Key 存放在系統安全儲存區，按「存檔」後生效。"),
                                 kMuted, 12, false, this));

    _key = new QLineEdit(this);
    _key->setObjectName(QStringLiteral("ai-settings-key"));
    _key->setEchoMode(QLineEdit::Password);
    _key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
    auto* suffix = new QWidget(this);
    auto* suffixRow = new QHBoxLayout(suffix);
    suffixRow->setContentsMargins(0, 0, 0, 0);
    suffixRow->setSpacing(0);
    _reveal = new QToolButton(suffix);
    _reveal->setObjectName(QStringLiteral("ai-settings-key-reveal"));
    _reveal->setAutoRaise(true);
    _clear = new QToolButton(suffix);
    _clear->setObjectName(QStringLiteral("ai-settings-key-clear"));
    _clear->setAutoRaise(true);
    _clear->setText(QStringLiteral("✕"));
    _clear->setToolTip(QStringLiteral("清除"));
    suffixRow->addWidget(_reveal);
    suffixRow->addWidget(_clear);
    layout->addWidget(new DecoratedField(
        _key, settingsInputDecoration(QStringLiteral("Claude API Key"), false, kKeyHelp, std::nullopt, suffix), this));
    connect(_key, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_actions.apiKeyChanged) _actions.apiKeyChanged(text);
    });
    connect(_reveal, &QToolButton::clicked, this, [this] {
        _show = !_show;
        render();
    });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _key->clear();
        if (_actions.apiKeyChanged) _actions.apiKeyChanged(QString());
    });

    _model = new QComboBox(this);
    _model->setObjectName(QStringLiteral("ai-settings-model"));
    for (AiModelOption option : kAiModelOptions) _model->addItem(aiModelLabel(option), static_cast<int>(option));
    _modelField = new DecoratedField(_model, settingsInputDecoration(QStringLiteral("模型"), false,
                                                                     aiModelHint(AiModelOption::sonnet55)),
                                     this);
    layout->addWidget(_modelField);
    connect(_model, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || !_actions.modelChanged) return;
        _actions.modelChanged(static_cast<AiModelOption>(_model->itemData(index).toInt()));
    });

    auto* testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    _test = new QPushButton(QStringLiteral("測試連線"), this);
    _test->setObjectName(QStringLiteral("ai-settings-test"));
    _test->setProperty("outlined", true);
    _testing = new QProgressBar(this);
    _testing->setObjectName(QStringLiteral("ai-settings-testing"));
    _testing->setRange(0, 0);
    _testing->setTextVisible(false);
    _testing->setFixedSize(18, 4);
    _status = plainLabel(QString(), kMuted, 13, false, this);
    _status->setObjectName(QStringLiteral("ai-settings-status"));
    testRow->addWidget(_testing);
    testRow->addWidget(_test);
    testRow->addWidget(_status, 1);
    layout->addLayout(testRow);
    connect(_test, &QPushButton::clicked, this, [this] {
        if (_actions.connectionTested) _actions.connectionTested();
    });
    render();
}

void AiAssistantSettingsSection::setState(const AiSettingsSectionState& state) {
    if (_rendered && state == _state) return;
    _state = state;
    render();
}

QString AiAssistantSettingsSection::statusText() const { return _status->isVisible() ? _status->text() : QString(); }

void AiAssistantSettingsSection::render() {
    _rendered = true;
    const AiAssistantSettings& draft = _state.draft;
    // Outside changes replace the text; the operator's own edits keep text and caret.
    if (_key->text() != draft.apiKey) _key->setText(draft.apiKey);
    _key->setEchoMode(_show ? QLineEdit::Normal : QLineEdit::Password);
    _reveal->setText(_show ? QStringLiteral("隱藏") : QStringLiteral("顯示"));
    _reveal->setToolTip(_show ? QStringLiteral("隱藏") : QStringLiteral("顯示"));
    _clear->setVisible(!draft.apiKey.isEmpty());

    {
        const QSignalBlocker block(_model);
        _model->setCurrentIndex(_model->findData(static_cast<int>(draft.model)));
    }
    InputDecoration decoration = _modelField->decoration();
    decoration.helperText = aiModelHint(draft.model);
    _modelField->setDecoration(decoration);

    const bool testing = _state.test == AiConnectionTest::testing;
    _test->setEnabled(draft.hasKey() && !testing);
    _testing->setVisible(testing);
    QString status;
    QRgb tint = kMuted;
    switch (_state.test) {
        case AiConnectionTest::idle: break;
        case AiConnectionTest::testing: status = QStringLiteral("連線中…"); break;
        case AiConnectionTest::ok:
            status = QStringLiteral("連線成功，可以使用 ") + aiModelLabel(draft.model);
            tint = kGreen;
            break;
        case AiConnectionTest::failed:
            status = _state.testFailure ? aiFailureText(*_state.testFailure) : QStringLiteral("連線失敗");
            tint = kRed;
            break;
    }
    _status->setText(status);
    QPalette palette = _status->palette();
    palette.setColor(QPalette::WindowText, color(tint));
    _status->setPalette(palette);
    _status->setVisible(!status.isEmpty());
}

}  // namespace kestrix

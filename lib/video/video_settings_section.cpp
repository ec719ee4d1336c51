/*
 * Builds the live-video block of the settings page and shows a draft that it does not store
 * itself. Operator input goes out through the callbacks in _edits, and setDraft() brings a draft
 * back in, updating the controls, their enabled state and the address error together. Showing a
 * draft must not look like operator input, so the handlers either use signals that only the user
 * triggers or are blocked meanwhile.
 */
#include "video/video_settings_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/settings_input_decoration.h"
#include "video/video_settings_issue_text.h"

namespace kestrix {

namespace {

// Shared by the constructor and setDraft(), so the note stays the same while the error text comes
// and goes.
const QString kUdpUrlNote = QStringLiteral("UDP 影像串流的監聽位址與埠（例如 0.0.0.0:5600）");

}  // namespace

VideoSettingsSection::VideoSettingsSection(VideoSettingsEdits edits, QWidget* parent)
    : QFrame(parent), _edits(std::move(edits)) {
    setObjectName(QStringLiteral("video-settings-section"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("即時影像"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(17);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* description = new QLabel(QStringLiteral("接收機上相機的即時影像串流，按「存檔」後生效"), this);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    column->addWidget(description);

    // The switch row: title and subtitle on the left, the switch on the right.
    auto* switchRow = new QWidget(this);
    auto* switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(QStringLiteral("啟用即時影像"), switchRow));
    auto* subtitle = new QLabel(QStringLiteral("關閉時不接收影像串流"), switchRow);
    subtitle->setStyleSheet(QStringLiteral("color: #9A9A9A; font-size: 12px;"));
    texts->addWidget(subtitle);
    switchLine->addLayout(texts, 1);
    _enabled = new QCheckBox(switchRow);
    _enabled->setObjectName(QStringLiteral("video-enabled"));
    switchLine->addWidget(_enabled, 0, Qt::AlignVCenter);
    column->addWidget(switchRow);
    // toggled also fires when setChecked() changes the state, which is why setDraft() blocks
    // signals around that call. An unset callback is skipped, since calling an empty std::function
    // throws.
    connect(_enabled, &QCheckBox::toggled, this, [this](bool on) {
        if (_edits.enabledToggled) _edits.enabledToggled(on);
    });

    _source = new QComboBox(this);
    _source->setObjectName(QStringLiteral("video-source"));
    // The enum value travels as item data, so lookups in both directions do not depend on the
    // row's position.
    _source->addItem(QStringLiteral("UDP h.264 視訊串流"), static_cast<int>(VideoSource::udpH264));
    _sourceField = new DecoratedField(
        _source, settingsInputDecoration(QStringLiteral("影像來源"), false, QStringLiteral("目前僅支援 UDP h.264 視訊串流")),
        this);
    column->addWidget(_sourceField);
    // activated fires only for a choice made by the user, not for setCurrentIndex().
    connect(_source, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || !_edits.sourceChanged) return;
        _edits.sourceChanged(static_cast<VideoSource>(_source->itemData(index).toInt()));
    });

    _udpUrl = new QLineEdit(this);
    _udpUrl->setObjectName(QStringLiteral("video-udp-url"));
    _udpUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    _udpUrlField = new DecoratedField(_udpUrl, settingsInputDecoration(QStringLiteral("UDP 位址"), true, kUdpUrlNote), this);
    column->addWidget(_udpUrlField);
    // textEdited, unlike textChanged, is not emitted by setText(), so a draft's text is not
    // reported back as an edit.
    connect(_udpUrl, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_edits.udpUrlChanged) _edits.udpUrlChanged(text);
    });

    // Default settings bring visibility, enabled state and error text into agreement before the
    // first real draft arrives.
    setDraft(VideoSettings{});
}

void VideoSettingsSection::setDraft(const VideoSettings& draft) {
    {
        const QSignalBlocker quiet(_enabled);
        _enabled->setChecked(draft.enabled);
    }
    // A source missing from the list gives -1, which leaves the box with nothing selected.
    const int index = _source->findData(static_cast<int>(draft.source));
    {
        const QSignalBlocker quiet(_source);
        _source->setCurrentIndex(index);
    }
    _source->setEnabled(draft.enabled);

    // The address field exists for the UDP source only.
    _udpUrlField->setVisible(draft.source == VideoSource::udpH264);
    // setText() moves the cursor to the end, so rewriting identical text would disturb someone
    // typing in the middle of the address.
    if (_udpUrl->text() != draft.udpUrl) _udpUrl->setText(draft.udpUrl);
    _udpUrl->setEnabled(draft.enabled);
    // Recomputed for every draft: with video off there is no error text, so a malformed address is
    // not flagged while its field is disabled.
    _udpUrlField->setDecoration(
        settingsInputDecoration(QStringLiteral("UDP 位址"), true, kUdpUrlNote, videoUdpUrlErrorText(draft)));
}

}  // namespace kestrix

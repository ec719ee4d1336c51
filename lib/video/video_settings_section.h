#pragma once

#include <QFrame>
#include <functional>

#include "core/video_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrix {

class DecoratedField;

// What the section tells the settings page's state holder; nothing is stored until the page
// is saved.
struct VideoSettingsEdits {
    std::function<void(bool enabled)> enabledToggled;
    std::function<void(VideoSource source)> sourceChanged;
    // The whole address text, on every change.
    std::function<void(const QString& udpUrl)> udpUrlChanged;
};

// The live-video block of the settings page: the switch, the source and the listen address of
// the draft settings. The page hands it every new draft.
class VideoSettingsSection : public QFrame {
    Q_OBJECT

  public:
    explicit VideoSettingsSection(VideoSettingsEdits edits, QWidget* parent = nullptr);

    // Shows a new draft. The address field takes the draft's text only when it differs, so the
    // operator's own typing is left alone.
    void setDraft(const VideoSettings& draft);

    QCheckBox* enabledSwitch() const { return _enabled; }
    QComboBox* sourceBox() const { return _source; }
    QLineEdit* udpUrlEdit() const { return _udpUrl; }
    DecoratedField* udpUrlField() const { return _udpUrlField; }

  private:
    VideoSettingsEdits _edits;
    QCheckBox* _enabled = nullptr;
    QComboBox* _source = nullptr;
    DecoratedField* _sourceField = nullptr;
    QLineEdit* _udpUrl = nullptr;
    DecoratedField* _udpUrlField = nullptr;
};

}  // namespace kestrix

/*
 * Clicks and types into the real settings widget and checks what it reports and what it shows. The
 * rig closes the loop that a settings page would provide: an edit arrives in a callback, changes
 * the draft, and the new draft is set on the section again. Error and help texts therefore follow
 * from the draft, not directly from the keystroke.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "core/settings_input_decoration.h"
#include "screenshot_support.h"
#include "video/video_settings_section.h"

namespace kestrix {
namespace {

// The section over a draft that follows its edits, as the settings page's holder does.
struct SectionRig {
    // The section gets a draft before it is measured and shown, and it is shown because the tests
    // send it real mouse and key events.
    SectionRig() {
        section.setDraft(draft);
        section.resize(480, section.sizeHint().height());
        section.show();
    }
    void apply() { section.setDraft(draft); }

    // These come before the section, whose callbacks write to them, so they are created earlier
    // and destroyed later.
    VideoSettings draft;
    std::vector<bool> toggles;
    std::vector<QString> addresses;
    VideoSettingsSection section{VideoSettingsEdits{
        .enabledToggled =
            [this](bool on) {
                toggles.push_back(on);
                // copyWith returns a new value in which only the given fields differ. Below,
                // nullopt for the first two keeps the switch and the source while the address
                // changes.
                draft = draft.copyWith(on);
                apply();
            },
        .sourceChanged = [](VideoSource) {},
        .udpUrlChanged =
            [this](const QString& text) {
                addresses.push_back(text);
                draft = draft.copyWith(std::nullopt, std::nullopt, text);
                apply();
            },
    }};
};

TEST(VideoSettingsSectionTest, OffDisablesEverythingAndShowsNoError) {
    SectionRig rig;
    rig.draft = VideoSettings{false, VideoSource::udpH264, QStringLiteral("0.0.0.0")};
    rig.apply();
    EXPECT_FALSE(rig.section.enabledSwitch()->isChecked());
    EXPECT_FALSE(rig.section.sourceBox()->isEnabled());
    EXPECT_FALSE(rig.section.udpUrlEdit()->isEnabled());
    // The address has no port, yet no error is shown while video is off. The field shows its help
    // text instead.
    EXPECT_EQ(rig.section.udpUrlField()->decoration().errorText, std::nullopt);
    EXPECT_EQ(rig.section.udpUrlField()->supportText(), QStringLiteral("UDP 影像串流的監聽位址與埠（例如 0.0.0.0:5600）"));

    // Switching on shows the format error at once.
    QTest::mouseClick(rig.section.enabledSwitch(), Qt::LeftButton);
    // Exactly one entry: setting the draft from within the callback must not report the switch a
    // second time.
    EXPECT_EQ(rig.toggles, std::vector<bool>{true});
    EXPECT_TRUE(rig.section.udpUrlEdit()->isEnabled());
    EXPECT_TRUE(rig.section.sourceBox()->isEnabled());
    EXPECT_EQ(rig.section.udpUrlField()->supportText(), QStringLiteral("格式應為「IP:埠」，例如 0.0.0.0:5600"));
}

TEST(VideoSettingsSectionTest, EachKeystrokeSendsTheWholeTextAndTheErrorFollowsTheDraft) {
    test::DarkTheme theme;
    SectionRig rig;
    rig.draft = VideoSettings{true, VideoSource::udpH264, QString()};
    rig.apply();
    rig.section.udpUrlEdit()->setFocus();
    QTest::keyClicks(rig.section.udpUrlEdit(), QStringLiteral("a:b"));
    // The draft is set again after every key. That must leave the text and cursor alone, or the
    // next character would land in the wrong place.
    EXPECT_EQ(rig.addresses, (std::vector<QString>{"a", "a:", "a:b"}));
    EXPECT_EQ(rig.section.udpUrlEdit()->text(), QStringLiteral("a:b"));
    // "a" is no IP address and "b" no port number, so both messages appear, joined in one line.
    EXPECT_EQ(rig.section.udpUrlField()->supportText(), QStringLiteral("IP 位址格式錯誤；埠號須為 1–65535"));
    test::saveScreenshot(rig.section.grab().toImage(), "video_settings_section_error.png");

    // A loaded draft replaces the text; a good address clears the error.
    rig.draft = VideoSettings{true, VideoSource::udpH264, QStringLiteral(" 239.1.2.3:5600 ")};
    rig.apply();
    // The spaces stay in the field as loaded. They are ignored only when the address is checked,
    // so no error appears.
    EXPECT_EQ(rig.section.udpUrlEdit()->text(), QStringLiteral(" 239.1.2.3:5600 "));
    EXPECT_EQ(rig.section.udpUrlField()->decoration().errorText, std::nullopt);
    EXPECT_EQ(rig.section.sourceBox()->currentText(), QStringLiteral("UDP h.264 視訊串流"));
    test::saveScreenshot(rig.section.grab().toImage(), "video_settings_section.png");
}

}  // namespace
}  // namespace kestrix

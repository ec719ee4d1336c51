/*
 * Drives the connection profile editor as a user would: open() builds a bloc and a page on top of
 * it, key presses and clicks go into the page's widgets, and the outcome is read from the bloc's
 * state, the error line of a field or the page's result. Each input helper runs the posted events
 * before it returns, because the page may update itself only then. The last test leaves the page
 * out and checks port parsing and the choice of a field's error directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../core/event_loop.h"
#include "core/settings_header.h"
#include "core/settings_input_decoration.h"
#include "link/connection_profile_editor_page.h"
#include "printers.h"

using namespace kestrix;

namespace {

class ProfileEditorTest : public ::testing::Test {
  protected:
    // Each call replaces the bloc, the page and the spy, so a test can open twice and count
    // finished from zero again. The spy comes last because it attaches to the page just made.
    void open(ConnectionProfile profile, bool isNew) {
        bloc = std::make_shared<ProfileEditorBloc>(std::move(profile), isNew);
        page = std::make_unique<ConnectionProfileEditorPage>(bloc);
        page->resize(800, 600);
        page->show();
        finished = std::make_unique<QSignalSpy>(page.get(), &ConnectionProfileEditorPage::finished);
    }
    template <typename W>
    W* find(const char* name) const {
        return page->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* input(const char* name) const { return find<QLineEdit>(name); }
    // The line under a field: its error, else its helper text.
    QString supportOf(const char* name) const {
        // Climbs from the line edit to the DecoratedField around it. An empty result means the
        // field shows no error; a missing input gives "<no field>", so it can't pass for a field
        // without errors.
        for (QWidget* w = input(name); w != nullptr; w = w->parentWidget()) {
            if (auto* field = qobject_cast<DecoratedField*>(w))
                return field->decoration().errorText.value_or(QString());
        }
        return QStringLiteral("<no field>");
    }
    void type(const char* name, const QString& text) {
        QLineEdit* edit = input(name);
        // Old text is removed by a key press, so the edit sends the signals it sends for a user.
        // An empty text then simply leaves the field cleared.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        runPostedEvents();
    }
    bool hasTitle(const char* title) const {
        for (QLabel* label : page->header()->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(title)) return true;
        }
        return false;
    }
    void confirm() {
        page->header()->actionButton()->click();
        runPostedEvents();
    }
    void chooseKind(LinkKind kind) {
        // The combo box index is taken from the enum value, so the entries must stand in the order
        // of LinkKind.
        find<QComboBox>("profileKindInput")->setCurrentIndex(static_cast<int>(kind));
        runPostedEvents();
    }

    std::shared_ptr<ProfileEditorBloc> bloc;
    std::unique_ptr<ConnectionProfileEditorPage> page;
    std::unique_ptr<QSignalSpy> finished;
};

}  // namespace

TEST_F(ProfileEditorTest, ANewUdpProfileConfirmedAsItIsComesBackWithItsDefaults) {
    open(ConnectionProfile::create("p1", LinkKind::udp), true);
    EXPECT_TRUE(hasTitle("新增連線設定檔"));
    EXPECT_EQ(input("profilePortInput")->text(), QStringLiteral("14550"));
    confirm();
    ASSERT_EQ(finished->count(), 1);
    // Nothing was typed, so the name UDP and port 14550 come from create() and must pass
    // validation as they are.
    EXPECT_EQ(page->result(), (ConnectionProfile{"p1", "UDP", LinkKind::udp, true, "", 14550, 0}));
    // A second click on the header button must not send finished again.
    confirm();
    EXPECT_EQ(finished->count(), 1) << "the page closes once";
}

TEST_F(ProfileEditorTest, AnEmptyTcpAddressIsFlaggedOnlyAfterConfirmingAndAMalformedOneAtOnce) {
    open(ConnectionProfile::create("p2", LinkKind::tcp), true);
    EXPECT_EQ(supportOf("profileAddressInput"), QString());
    confirm();
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(supportOf("profileAddressInput"), QStringLiteral("請輸入 IP"));

    // Opening again gives a state without a confirm attempt, so the next error can come only from
    // the typing.
    open(ConnectionProfile::create("p3", LinkKind::tcp), true);
    // The last part, 300, is above 255, the highest value in an IPv4 address.
    type("profileAddressInput", "192.168.1.300");
    EXPECT_EQ(supportOf("profileAddressInput"), QStringLiteral("IP 格式錯誤（例：192.168.1.10）"));
    // Blanks around the address are no error while typing, and the confirmed result below has lost
    // them.
    type("profileAddressInput", " 192.168.1.30 ");
    EXPECT_EQ(supportOf("profileAddressInput"), QString());
    confirm();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(page->result()->address, QStringLiteral("192.168.1.30"));
}

TEST_F(ProfileEditorTest, AClearedNameIsFlaggedOnlyAfterConfirming) {
    open(ConnectionProfile::create("p4", LinkKind::udp), false);
    // The name stays unflagged here because an empty field may just be unfinished; only confirm()
    // turns it into an error.
    type("profileNameInput", "");
    EXPECT_EQ(supportOf("profileNameInput"), QString());
    confirm();
    EXPECT_EQ(supportOf("profileNameInput"), QStringLiteral("請輸入名稱"));
    EXPECT_EQ(finished->count(), 0);
}

TEST_F(ProfileEditorTest, LettersAsThePortAreFlaggedAtOnce) {
    open(ConnectionProfile::create("p5", LinkKind::udp), true);
    type("profilePortInput", "abc");
    // Text that is no number is stored as port 0, which lies below 1 and so raises the range error
    // without a confirm.
    EXPECT_EQ(bloc->state().profile.port, 0);
    EXPECT_EQ(supportOf("profilePortInput"), QStringLiteral("Port 須為 1–65535"));
}

TEST_F(ProfileEditorTest, SwitchingKindsRenamesOnlyADefaultName) {
    open(ConnectionProfile::create("p6", LinkKind::udp), true);
    chooseKind(LinkKind::tcp);
    // The name was still the default of the old kind, so it turns from UDP to TCP, and the port
    // moves from 14550 to 5760 with it.
    EXPECT_EQ(bloc->state().profile, (ConnectionProfile{"p6", "TCP", LinkKind::tcp, true, "", 5760, 0}));
    EXPECT_EQ(input("profileNameInput")->text(), QStringLiteral("TCP"));
    EXPECT_EQ(input("profilePortInput")->text(), QStringLiteral("5760"));

    // Office is no default name, so the next change of kind must keep it.
    type("profileNameInput", "Office");
    chooseKind(LinkKind::serial);
    EXPECT_EQ(bloc->state().profile.name, QStringLiteral("Office"));
    // A serial profile has no address field at all; a note about scanning is shown instead.
    EXPECT_EQ(input("profileAddressInput"), nullptr);
    ASSERT_NE(find<QLabel>("profileSerialNote"), nullptr);
    EXPECT_TRUE(
        find<QLabel>("profileSerialNote")->text().startsWith(QStringLiteral("啟用後會自動掃描序列埠")));
}

TEST_F(ProfileEditorTest, AConfirmedSerialProfileLosesAddressAndSpeedAndNamesAreTrimmed) {
    // The address COM3 and speed 57600 are set so that their removal on confirm can be seen; the
    // blanks around the name do the same for trimming.
    ConnectionProfile stored{"p7", "  機庫  ", LinkKind::serial, false, "COM3", 0, 57600};
    open(stored, false);
    EXPECT_TRUE(hasTitle("編輯連線設定檔"));
    confirm();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(page->result(), (ConnectionProfile{"p7", "機庫", LinkKind::serial, false, "", 0, 0}));
}

TEST_F(ProfileEditorTest, CancelReturnsNothing) {
    open(ConnectionProfile::create("p8", LinkKind::tcp), false);
    // The address is valid, so the empty result below is due to the cancel button and not to a
    // failed check.
    type("profileAddressInput", "10.0.0.1");
    page->header()->leadingButton()->click();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(page->result(), std::nullopt);
}

TEST(ProfileEditorBlocTest, PortTextsAndWorkingCopyAsTyped) {
    // Blanks around the number and a sign are accepted, and 0x10 is read as hexadecimal, giving
    // 16. A text that isn't a number as a whole, or is too big for an int, gives 0. 70000 comes
    // back unchanged because the range is checked later, as a ProfileIssue.
    const std::pair<const char*, int> ports[] = {
        {" 14550 ", 14550},
        {"+80", 80},
        {"-1", -1},
        {"0x10", 16},
        {"", 0},
        {"abc", 0},
        {"12a", 0},
        {"99999999999999999999", 0},
        {"70000", 70000},
    };
    for (const auto& [text, port] : ports) EXPECT_EQ(parsePortText(QString::fromUtf8(text)), port) << text;

    ProfileEditorState state{ConnectionProfile::create("x", LinkKind::tcp), true, false, std::nullopt};
    state.profile.address = "  ";
    state.profile.port = 0;
    // An address of blanks counts as empty, but that error is held back until submitAttempted is
    // set. The port error is not, and fieldError answers only for the issues it is given.
    EXPECT_EQ(state.fieldError({ProfileIssue::hostEmpty, ProfileIssue::hostInvalid}), std::nullopt);
    EXPECT_EQ(state.fieldError({ProfileIssue::portOutOfRange}), QStringLiteral("Port 須為 1–65535"));
    state.submitAttempted = true;
    EXPECT_EQ(state.fieldError({ProfileIssue::hostEmpty, ProfileIssue::hostInvalid}),
              QStringLiteral("請輸入 IP"));
}

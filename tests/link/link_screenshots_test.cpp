// Pictures of the link indicator in each state and of the profile editor. With
// KESTRIX_SCREENSHOT_DIR set, they are saved there for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "../core/event_loop.h"
#include "core/app_fonts.h"
#include "core/app_theme.h"
#include "core/settings_header.h"
#include "flight_view/hud_link_status.h"
#include "link/connection_profile_editor_page.h"
#include "link/hud_link_health.h"
#include "link/link_health_texts.h"
#include "link/serial_device_check.h"
#include "../screenshot_support.h"

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

class ScreenshotTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body, so no picture is taken without the
    // application's fonts.
    void SetUp() override { ASSERT_TRUE(registerApplicationFonts()); }
    static void save(const QImage& image, const char* name) { test::saveScreenshot(image, name); }

  private:
    // Built with the fixture and destroyed after the test body, so the theme object lasts for the
    // whole test.
    test::DarkTheme _theme;
};

LinkStatus up(int link, double loss, std::chrono::milliseconds latency) {
    return {link, true, loss, latency, 0};
}
// A lost link carries no readings, so loss and latency in a row come only from links that are up.
LinkStatus down(int link) { return {link, false, std::nullopt, std::nullopt, 0}; }

LinkState listening(QList<LinkSnapshot> links, bool scanning = false) {
    LinkState base;
    base.phase = LinkPhase::listening;
    LinkState state = recomputeFromLinks(base, std::move(links));
    // Set on the recomputed state, so the caller's value is the one that stands.
    state.serialScanning = scanning;
    return state;
}

struct Shown {
    const char* caption;
    LinkState state;
};

// The order here is the order of the rows in the picture, and each caption is printed beside its
// row.
std::vector<Shown> everyState() {
    const LinkConnection udp = LinkConnection::udp("0.0.0.0", 14550);
    const LinkConnection tcp = LinkConnection::tcp("10.0.0.2", 5760);
    const LinkConnection serial = LinkConnection::serial("/dev/ttyACM0", 115200);
    LinkState connecting;
    connecting.phase = LinkPhase::connecting;
    LinkState failed;
    failed.phase = LinkPhase::failed;
    failed.failure = Failure::link("所有啟用的連線都無法啟動");
    LinkState searching;
    searching.phase = LinkPhase::listening;
    searching.kind = LinkKind::serial;
    searching.serialScanning = true;
    // The next two states copy the search and add one field each, so a difference between the rows
    // comes from that field alone.
    LinkState trying = searching;
    trying.serialAttempt = LinkConnection::serial("/dev/ttyACM0", 57600);
    LinkState refused = searching;
    refused.failure = serialAccessFailure(SerialAccessProblem::noPermission, "/dev/ttyACM0");
    // The readings are chosen to reach different colours. 180 ms on UDP lies between half of its
    // 250 ms threshold and the whole, so it is amber; 300 ms is beyond it and red. Loss of 0.012,
    // 0.08 and 0.25 gives green, amber and red.
    return {
        {"idle", LinkState{}},
        {"connecting", connecting},
        {"listening", listening({{1, udp, std::nullopt, false}})},
        {"connected", listening({{1, udp, up(1, 0.012, 38ms), false}})},
        {"degraded", listening({{1, udp, up(1, 0.08, 180ms), false}, {2, tcp, down(2), false}})},
        {"lost", listening({{1, udp, down(1), false}})},
        {"failed", failed},
        {"serial search", searching},
        {"serial attempt", trying},
        {"serial refused", refused},
        {"serial locked", listening({{3, serial, up(3, 0.0, 420ms), false}})},
        {"serial released",
         listening({{1, udp, up(1, 0.25, 300ms), false}, {3, serial, std::nullopt, true}}, true)},
    };
}

// One row of the strip as the main screen builds it, with the details and the banner written
// out below it (a tooltip does not show in a picture).
QWidget* indicatorRow(const Shown& shown) {
    // Made without a parent; the caller's layout takes it into the sheet, which then owns it and
    // everything inside.
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    auto* strip = new QWidget;
    strip->setFixedHeight(84);
    auto* items = new QHBoxLayout(strip);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    const LinkHudStyle style = linkHudStyle(shown.state);
    items->addWidget(new HudLinkStatus({style.text, style.color, shown.state.serialScanning ? 180 : 104}));
    auto* health = new HudLinkHealth;
    const auto reading = worstLatencyReading(shown.state);
    // Without a connected link that has a latency there is no reading, yet a threshold must still
    // be passed, so 250 ms stands in and the latency stays empty.
    health->setReadings(
        shown.state.worstPacketLossRate(), reading ? std::optional(reading->latency) : std::nullopt,
        reading ? reading->threshold : std::chrono::milliseconds(250), linkHealthDetails(shown.state));
    items->addWidget(health);
    auto* name = new QLabel(QString::fromLatin1(shown.caption));
    name->setStyleSheet(QStringLiteral("color: #5f7183;"));
    items->addStretch(1);
    items->addWidget(name);
    column->addWidget(strip);

    const QString details = linkHealthDetails(shown.state);
    // A placeholder makes an empty text visible in the picture, where a blank line could be
    // mistaken for a layout fault.
    auto* detailLabel = new QLabel(details.isEmpty() ? QStringLiteral("（無詳細資料）") : details);
    detailLabel->setStyleSheet(QStringLiteral("color: #8BAFC9; font-size: 12px;"));
    column->addWidget(detailLabel);
    // States without a banner get no label, so their rows are shorter.
    if (const auto banner = linkBannerText(shown.state)) {
        auto* bannerLabel = new QLabel(*banner);
        bannerLabel->setStyleSheet(
            QStringLiteral("color: white; background: #7a1f1c; padding: 4px 8px; border-radius: 4px;"));
        column->addWidget(bannerLabel);
    }
    return row;
}

}  // namespace

TEST_F(ScreenshotTest, LinkIndicatorInEveryState) {
    QWidget sheet;
    // A plain widget fills its background from the palette only when this is on.
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor(0x0B, 0x0F, 0x14));
    sheet.setPalette(palette);
    auto* column = new QVBoxLayout(&sheet);
    column->setSpacing(6);
    std::vector<HudLinkStatus*> chips;
    for (const Shown& shown : everyState()) {
        QWidget* row = indicatorRow(shown);
        // The sheet owns the chips through their rows, so these pointers stay valid until the end
        // of the test.
        chips.push_back(row->findChild<HudLinkStatus*>());
        column->addWidget(row);
    }
    // The height is asked for after the last row is in, because rows with a banner need more room.
    sheet.resize(720, sheet.sizeHint().height());
    sheet.show();
    // Lets pending layout and show events run before the picture is taken.
    runPostedEvents();
    const QImage image = sheet.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Saved before the colour checks, so the picture is there to look at even when one of them
    // fails.
    save(image, "link_indicator.png");

    // Each chip draws its lamp in its own colour.
    for (HudLinkStatus* chip : chips) {
        // Each chip is grabbed by itself, so a neighbour's lamp cannot provide the match.
        const QImage lamp = chip->grab().toImage();
        const QRgb wanted = chip->content().color.rgb();
        bool found = false;
        for (int y = 0; y < lamp.height() && !found; ++y) {
            // Only the left third is searched, and one pixel of the exact colour is enough, so
            // blended edge pixels do no harm. In an image 104 pixels wide, columns 0 to 33 are
            // looked at; a match further right does not count.
            for (int x = 0; x < lamp.width() / 3 && !found; ++x) found = lamp.pixel(x, y) == wanted;
        }
        EXPECT_TRUE(found) << chip->content().text.toStdString();
    }
}

TEST_F(ScreenshotTest, ProfileEditorPages) {
    struct Page {
        const char* file;
        ConnectionProfile profile;
        bool isNew;
        // Optional: an empty function means the page is pictured as it opens.
        std::function<void(ConnectionProfileEditorPage&)> act;
    };
    // Clears the field first, since typed keys would otherwise be added to its present text. Real
    // key events take the same path as an operator's typing, and the posted events then let the
    // page react. `name` must be the object name of a line edit on the page.
    const auto typeInto = [](ConnectionProfileEditorPage& page, const char* name, const QString& text) {
        auto* edit = page.findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        runPostedEvents();
    };
    const Page pages[] = {
        {"profile_editor_new_udp.png", ConnectionProfile::create("a", LinkKind::udp), true, {}},
        {"profile_editor_tcp_confirmed_empty.png", ConnectionProfile::create("b", LinkKind::tcp), true,
         [](ConnectionProfileEditorPage& page) {
             // Confirms a new TCP profile with nothing typed, to picture how the page responds to
             // missing input.
             page.header()->actionButton()->click();
             runPostedEvents();
         }},
        {"profile_editor_tcp_malformed.png", ConnectionProfile::create("c", LinkKind::tcp), false,
         [&](ConnectionProfileEditorPage& page) {
             // Both fields are malformed: 300 is above the 255 an address part can hold, and the
             // port is not a number.
             typeInto(page, "profileAddressInput", "192.168.1.300");
             typeInto(page, "profilePortInput", "abc");
         }},
        {"profile_editor_serial.png",
         ConnectionProfile::create("d", LinkKind::serial, QString("機庫數傳")),
         false,
         {}},
    };
    for (const Page& p : pages) {
        // A new bloc and page for each picture, so text typed into one does not carry over to the
        // next.
        auto bloc = std::make_shared<ProfileEditorBloc>(p.profile, p.isNew);
        ConnectionProfileEditorPage page(bloc);
        page.resize(760, 560);
        page.show();
        // The page is shown and settled before `act` looks for its fields and clicks.
        runPostedEvents();
        if (p.act) p.act(page);
        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // A point just inside the bottom right corner must have the theme's page colour, which
        // shows that the page paints its background out to the edge.
        EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3).rgba(), AppTheme::kPageBackground)
            << p.file;
        save(image, p.file);
    }
}

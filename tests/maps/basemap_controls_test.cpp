/*
 * Checks the basemap texts and the three controls that show them: switcher, menu button and
 * settings section. Most tests build a BasemapState by hand and pass it on with put() of a fake
 * holder, which records the events that clicks send back. Since the fake doesn't act on events,
 * the state changes only when a test puts a new one. The last test joins the menu button to a real
 * bloc and repository to follow a damaged pack from disk to message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "fake_basemap_holder.h"
#include "maps/basemap_menu_button.h"
#include "maps/basemap_repository_impl.h"
#include "maps/basemap_settings_section.h"
#include "maps/basemap_texts.h"
#include "maps/map_basemap_switcher.h"
#include "maps/map_pack_failure_kind.h"
#include "test_tile_server.h"

namespace kestrix {
namespace {

using test::FakeBasemapHolder;

// The path matters here: the texts take the file name taiwan_osm.pmtiles and the folder
// /data/map_packs from it.
Failure packFailure(MapPackFailureKind kind) {
    return Failure::mapPack(QStringLiteral("pack"), QStringLiteral("/data/map_packs/taiwan_osm.pmtiles"),
                            kind);
}

// Clicks may send their event through the event loop, so this has to run before the events are
// read.
void settle() { test::spinFor(std::chrono::milliseconds(20)); }

// As UTF-8 strings the texts compare directly with the literals and print readably on a failure.
std::string str(const QString& text) { return text.toStdString(); }

TEST(BasemapTexts, SubtitlesFollowTheState) {
    BasemapState state;
    EXPECT_EQ(str(basemapSubtitle(BasemapKind::satelliteOnline, state)),
              "需要網路，看過的區域會快取，離線時只顯示快取過的區域");
    // No map, no failure and no download means that the pack is still being opened.
    EXPECT_EQ(str(basemapSubtitle(BasemapKind::streetOffline, state)), "正在開啟離線圖包…");
    EXPECT_EQ(str(basemapSubtitle(BasemapKind::globe3d, state)), "需要網路，顯示地形起伏、3D 建物與航點高度");

    struct Case {
        std::optional<Failure> failure;
        const char* text;
    };
    // A failure that isn't about the pack gets the general text. The pack failures each name the
    // remedy that fits: copy the file, copy it again or download it again.
    const Case failures[] = {
        {Failure::unsupported("x"), "離線街道圖無法開啟"},
        {packFailure(MapPackFailureKind::missing),
         "找不到離線街道圖，請把 taiwan_osm.pmtiles 複製到 /data/map_packs"},
        {packFailure(MapPackFailureKind::unreadable),
         "離線街道圖已損毀或格式不符，請重新複製 /data/map_packs/taiwan_osm.pmtiles"},
        {packFailure(MapPackFailureKind::downloadFailed),
         "離線街道圖下載失敗，請確認網路後按「重新下載」；沒有網路時也可以把 taiwan_osm.pmtiles 複製到 "
         "/data/map_packs"},
        {packFailure(MapPackFailureKind::downloadCorrupt), "下載的離線街道圖不完整，請按「重新下載」"},
    };
    for (const Case& c : failures) {
        state.streetMapFailure = c.failure;
        EXPECT_EQ(str(basemapSubtitle(BasemapKind::streetOffline, state)), c.text);
    }

    struct Progress {
        StreetMapDownload download;
        const char* text;
    };
    // 52428800 of 209715200 bytes is 25%, and divided by 1048576 that is 50 of 200 MB. 786432
    // bytes are 0.75 MB and round to 1. 300 of 200 is held at 100%, and so few bytes round to 0
    // MB.
    const Progress progress[] = {
        {{0, 0}, "正在準備下載離線街道圖…"},
        {{52428800, 209715200}, "正在下載離線街道圖 25%（50 / 200 MB），完成後自動套用"},
        {{786432, 1048576}, "正在下載離線街道圖 75%（1 / 1 MB），完成後自動套用"},
        {{300, 200}, "正在下載離線街道圖 100%（0 / 0 MB），完成後自動套用"},
    };
    // The last failure of the loop above is still in the state, so these texts also show that a
    // running download outranks a failure.
    for (const Progress& p : progress) {
        state.streetMapDownload = p.download;
        EXPECT_EQ(str(basemapSubtitle(BasemapKind::streetOffline, state)), p.text);
    }
    // An opened street map stands for itself only by its address here.
    auto owner = std::make_shared<int>(0);
    state.streetMap = std::shared_ptr<const VectorTileArchive>(
        owner, reinterpret_cast<const VectorTileArchive*>(owner.get()));
    // Failure and download are both still set here, yet an open map outranks them.
    EXPECT_EQ(str(basemapSubtitle(BasemapKind::streetOffline, state)), "全台街道圖，不需要網路");

    const std::pair<Globe3dIssue, const char*> issues[] = {
        {Globe3dIssue::unsupportedPlatform, "這個平台不支援 3D 地圖"},
        {Globe3dIssue::missingToken, "這個版本沒有設定 Cesium ion 金鑰，無法使用 3D 地圖"},
        {Globe3dIssue::loadFailed, "3D 地圖無法載入，請確認網路後再選一次"},
    };
    // The street map's fields stay as they were, because the globe text depends only on its own
    // issue.
    for (const auto& [issue, text] : issues) {
        state.globe3dIssue = issue;
        EXPECT_EQ(str(basemapSubtitle(BasemapKind::globe3d, state)), text);
    }
}

TEST(MapBasemapSwitcher, TheMissingStreetMapLeavesSatelliteHighlightedAndStreetTappable) {
    // The default choice is the street map, so with its pack missing the satellite map is the one
    // shown.
    BasemapState state;
    state.streetMapFailure = packFailure(MapPackFailureKind::missing);
    state.globe3dIssue = Globe3dIssue::missingToken;
    auto holder = std::make_shared<FakeBasemapHolder>(state);
    MapBasemapSwitcher switcher(holder);
    QToolButton* street = switcher.button(BasemapKind::streetOffline);
    QToolButton* satellite = switcher.button(BasemapKind::satelliteOnline);
    QToolButton* globe = switcher.button(BasemapKind::globe3d);
    EXPECT_EQ(str(street->text()), "街道");
    EXPECT_EQ(str(satellite->text()), "衛星");
    EXPECT_EQ(str(globe->text()), "3D");
    // The street button stays usable although its map is missing, because a tap is how the user
    // asks for another try.
    EXPECT_TRUE(street->isEnabled());
    EXPECT_FALSE(satellite->isEnabled());  // shown: nothing to switch to
    EXPECT_TRUE(satellite->styleSheet().contains("bold"));
    EXPECT_FALSE(street->styleSheet().contains("bold"));
    // A missing token can't be cured by tapping, so the button is off and its tooltip gives the
    // reason.
    EXPECT_FALSE(globe->isEnabled());
    EXPECT_EQ(str(street->toolTip()), "離線地圖（OpenStreetMap）");
    EXPECT_EQ(str(globe->toolTip()),
              "線上 3D 地形（Cesium）：這個版本沒有設定 Cesium ion 金鑰，無法使用 3D 地圖");
    street->click();
    settle();
    ASSERT_EQ(holder->events.size(), 1u);
    EXPECT_EQ(holder->events[0], BasemapEvent(BasemapSelected{BasemapKind::streetOffline}));

    // After a load failure the globe stays tappable and retries.
    state.globe3dIssue = Globe3dIssue::loadFailed;
    state.selected = BasemapKind::globe3d;
    // put() updates the existing buttons, so the pointers taken above show the new state.
    holder->put(state);
    EXPECT_TRUE(globe->isEnabled());
    // After loadFailed the tooltip is the plain title again, without a reason.
    EXPECT_EQ(str(globe->toolTip()), "線上 3D 地形（Cesium）");
}

TEST(BasemapMenuButton, RowsMarkTheShownMapAndTheStreetMessageFollowsRequests) {
    BasemapState state;
    state.streetMapFailure = Failure::unsupported("x");
    auto holder = std::make_shared<FakeBasemapHolder>(state);
    // Collects each message with its display time in milliseconds.
    std::vector<std::pair<std::string, long>> messages;
    BasemapMenuButton button(holder, [&](const QString& text, std::chrono::milliseconds duration) {
        messages.emplace_back(str(text), static_cast<long>(duration.count()));
    });
    EXPECT_EQ(str(button.toolTip()), "底圖");
    const QList<QAction*> actions = button.basemapMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(button.row(BasemapKind::streetOffline)->height(), 48);
    EXPECT_EQ(str(button.row(BasemapKind::streetOffline)->title()), "離線地圖（OpenStreetMap）");
    EXPECT_EQ(str(button.row(BasemapKind::satelliteOnline)->title()), "線上 Mapbox 衛星圖");
    EXPECT_EQ(str(button.row(BasemapKind::globe3d)->title()), "線上 3D 地形（Cesium）");
    // The mark follows the map on screen, not the choice: street is selected but satellite is
    // marked.
    EXPECT_FALSE(button.row(BasemapKind::streetOffline)->isMarked());
    EXPECT_TRUE(button.row(BasemapKind::satelliteOnline)->isMarked());
    EXPECT_EQ(str(button.row(BasemapKind::streetOffline)->subtitle()), "離線街道圖無法開啟");

    // A message is sent when a counter has risen, not when a failure is merely present. The first
    // request finds a failure and names it; the second finds a download running and says so
    // instead. Ending the download adds no message, so the last step yields only the one for the
    // globe, three in all.
    ++state.streetMapRequests;
    holder->put(state);
    state.streetMapDownload = StreetMapDownload{0, 0};
    ++state.streetMapRequests;
    holder->put(state);
    state.streetMapDownload.reset();
    ++state.globeFailures;
    holder->put(state);
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, long>>{
                            {"離線街道圖無法開啟，暫時改用衛星圖", 4000},
                            {"離線街道圖下載中，完成前暫時改用衛星圖", 4000},
                            {"3D 地圖無法載入，暫時改用衛星圖", 4000},
                        }));
}

TEST(BasemapSettingsSection, TheNoticeAndRepairButtonFollowTheCase) {
    BasemapState state;
    auto holder = std::make_shared<FakeBasemapHolder>(state);
    BasemapSettingsSection section(holder);
    EXPECT_TRUE(section.radio(BasemapKind::streetOffline)->isChecked());
    EXPECT_EQ(str(section.radio(BasemapKind::streetOffline)->text()), "離線地圖（OpenStreetMap）（預設）");
    // Even without a recorded failure the satellite map stands in while no street map is open, so
    // the notice and the repair button appear.
    EXPECT_EQ(str(section.notice()->text()), "目前暫時顯示衛星圖。複製好離線圖包後按「重新偵測」即可套用");
    EXPECT_EQ(str(section.repairButton()->text()), "重新偵測");

    struct Case {
        BasemapKind selected;
        std::optional<Failure> failure;
        std::optional<Globe3dIssue> issue;
        const char* notice;
        const char* button;
        // The event that the repair button must send in this case.
        BasemapEvent pressed;
    };
    // The right repair depends on the cause. A corrupt download is fetched again, a pack copied by
    // hand is looked for again by choosing the street map, and a globe that failed to load is
    // retried by choosing the globe.
    const Case cases[] = {
        {BasemapKind::streetOffline,
         packFailure(MapPackFailureKind::downloadCorrupt),
         {},
         "目前暫時顯示衛星圖。",
         "重新下載",
         BasemapStreetMapDownloadRequested{}},
        {BasemapKind::streetOffline,
         packFailure(MapPackFailureKind::unreadable),
         {},
         "目前暫時顯示衛星圖。複製好離線圖包後按「重新偵測」即可套用",
         "重新偵測",
         BasemapSelected{BasemapKind::streetOffline}},
        {BasemapKind::globe3d,
         {},
         Globe3dIssue::loadFailed,
         "目前暫時顯示衛星圖。3D 地圖無法載入，請確認網路後再選一次",
         "重試",
         BasemapSelected{BasemapKind::globe3d}},
    };
    for (const Case& c : cases) {
        state.selected = c.selected;
        state.streetMapFailure = c.failure;
        state.globe3dIssue = c.issue;
        holder->put(state);
        EXPECT_TRUE(section.radio(c.selected)->isChecked());
        EXPECT_EQ(str(section.notice()->text()), c.notice);
        EXPECT_EQ(str(section.repairButton()->text()), c.button);
        // Clearing after put() makes the count below cover this one click.
        holder->events.clear();
        section.repairButton()->click();
        settle();
        ASSERT_EQ(holder->events.size(), 1u) << c.button;
        EXPECT_EQ(holder->events[0], c.pressed) << c.button;
    }

    state.selected = BasemapKind::globe3d;
    // No retry can help on an unsupported platform, so the notice gives the reason and the button
    // is hidden.
    state.globe3dIssue = Globe3dIssue::unsupportedPlatform;
    holder->put(state);
    EXPECT_EQ(str(section.notice()->text()), "目前暫時顯示衛星圖。這個平台不支援 3D 地圖");
    EXPECT_TRUE(section.repairButton()->isHidden());

    // The bar appears although the globe is selected. More bytes than expected, 300 of 200, must
    // leave it at its maximum.
    state.streetMapDownload = StreetMapDownload{300, 200};
    holder->put(state);
    EXPECT_FALSE(section.downloadProgress()->isHidden());
    EXPECT_EQ(section.downloadProgress()->value(), section.downloadProgress()->maximum());
    EXPECT_EQ(section.downloadProgress()->objectName(), "street-map-download-progress");
    // With no total known yet the maximum becomes 0, which makes QProgressBar show a busy
    // indicator.
    state.streetMapDownload = StreetMapDownload{0, 0};
    holder->put(state);
    EXPECT_EQ(section.downloadProgress()->maximum(), 0);  // indeterminate

    section.radio(BasemapKind::satelliteOnline)->click();
    settle();
    // The last click of the loop above left its event in the list, so only the newest one is
    // looked at.
    EXPECT_EQ(holder->events.back(), BasemapEvent(BasemapSelected{BasemapKind::satelliteOnline}));
}

// A pack that is no archive: choosing the street map keeps the satellite map and says why.
TEST(BasemapWithoutStreetMap, ChoosingTheStreetMapExplainsTheSatelliteInItsPlace) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("map_packs"));
    QFile pack(dir.filePath(QStringLiteral("map_packs/taiwan_osm.pmtiles")));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write("not an archive");
    // Closing writes the buffered bytes to disk before the repository opens the file.
    pack.close();
    // The second path sends the repository to the temporary folder for packs, where the damaged
    // file lies.
    auto repository = std::make_shared<BasemapRepositoryImpl>(std::make_shared<BasemapLocalDataSource>(
        dir.filePath(QStringLiteral("preferences.ini")), dir.filePath(QStringLiteral("map_packs"))));
    auto bloc = std::make_shared<BasemapBloc>(
        std::make_shared<DownloadOfflineStreetMap>(repository),
        std::make_shared<GetSelectedBasemap>(repository), std::make_shared<OpenOfflineStreetMap>(repository),
        std::make_shared<SelectBasemap>(repository), Globe3dIssue::unsupportedPlatform);
    std::vector<std::string> messages;
    // The real bloc takes the place of the fake holder, so the message has to come out of its own
    // state changes.
    BasemapMenuButton button(
        bloc, [&](const QString& text, std::chrono::milliseconds) { messages.push_back(str(text)); });
    bloc->add(BasemapStarted{});
    // A longer wait than settle(), because real files are read here.
    test::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(bloc->state().shown(), BasemapKind::satelliteOnline);
    EXPECT_TRUE(button.row(BasemapKind::satelliteOnline)->isMarked());
    bloc->add(BasemapSelected{BasemapKind::streetOffline});
    test::spinFor(std::chrono::milliseconds(100));
    // Exactly one message: opening the pack at the start fails silently, and only the user's
    // choice raises the request counter. The path in the text is the temporary one, which shows
    // that it is taken from the failure.
    EXPECT_EQ(messages, std::vector<std::string>{"離線街道圖已損毀或格式不符，請重新複製 " +
                                                 str(dir.filePath(QStringLiteral("map_packs/taiwan_osm.pmtiles"))) +
                                                 "，暫時改用衛星圖"});
    // The bloc is closed while the button and the folder still exist.
    bloc->close();
}

}  // namespace
}  // namespace kestrix

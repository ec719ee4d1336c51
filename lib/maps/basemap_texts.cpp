/*
 * Turns base-map state into the Chinese sentences the operator reads. basemapSubtitle picks the
 * line for one base map and hands over to the more specific functions for a running download, a
 * failed pack or a globe issue. The functions keep no state, so a caller asks again whenever the
 * state changes.
 */
#include "maps/basemap_texts.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "maps/map_pack_failure_kind.h"

namespace kestrix {

QString basemapTitle(BasemapKind kind, bool settings) {
    switch (kind) {
        case BasemapKind::satelliteOnline:
            return QStringLiteral("線上 Mapbox 衛星圖");
        case BasemapKind::streetOffline:
            return settings ? QStringLiteral("離線地圖（OpenStreetMap）（預設）")
                            : QStringLiteral("離線地圖（OpenStreetMap）");
        case BasemapKind::globe3d:
            return QStringLiteral("線上 3D 地形（Cesium）");
    }
    // Reached by a value outside the enumerators; the switch has no default, so a compiler can
    // warn when a new kind has no title.
    return {};
}

QString globe3dIssueText(Globe3dIssue issue) {
    switch (issue) {
        case Globe3dIssue::unsupportedPlatform:
            return QStringLiteral("這個平台不支援 3D 地圖");
        case Globe3dIssue::missingToken:
            return QStringLiteral("這個版本沒有設定 Cesium ion 金鑰，無法使用 3D 地圖");
        case Globe3dIssue::loadFailed:
            return QStringLiteral("3D 地圖無法載入，請確認網路後再選一次");
    }
    return {};
}

QString basemapSubtitle(BasemapKind kind, const BasemapState& state) {
    switch (kind) {
        case BasemapKind::satelliteOnline:
            return QStringLiteral("需要網路，看過的區域會快取，離線時只顯示快取過的區域");
        case BasemapKind::streetOffline:
            // The order matters: an open map wins over a download or failure still in the state,
            // and a running download wins over an earlier failure. With none of the three, the
            // pack counts as still being opened.
            if (state.streetMap) return QStringLiteral("全台街道圖，不需要網路");
            if (state.streetMapDownload) return streetMapDownloadText(*state.streetMapDownload);
            if (state.streetMapFailure) return streetMapUnavailableText(*state.streetMapFailure);
            return QStringLiteral("正在開啟離線圖包…");
        case BasemapKind::globe3d:
            if (state.globe3dIssue) return globe3dIssueText(*state.globe3dIssue);
            return QStringLiteral("需要網路，顯示地形起伏、3D 建物與航點高度");
    }
    return {};
}

QString streetMapUnavailableText(const Failure& failure) {
    // The detail is read as a MapPackFailureKind below, so failures of another kind have to leave
    // here first.
    if (failure.kind != FailureKind::MapPack) return QStringLiteral("離線街道圖無法開啟");
    // For the path /maps/city.pack the name is city.pack and the folder is /maps, which tells the
    // operator what to copy and where.
    const QFileInfo file(failure.path);
    const QString name = file.fileName();
    const QString folder = file.path();
    switch (failure.detailAs<MapPackFailureKind>()) {
        case MapPackFailureKind::missing:
            return QStringLiteral("找不到離線街道圖，請把 ") + name + QStringLiteral(" 複製到 ") + folder;
        case MapPackFailureKind::unreadable:
            return QStringLiteral("離線街道圖已損毀或格式不符，請重新複製 ") + failure.path;
        case MapPackFailureKind::downloadFailed:
            return QStringLiteral("離線街道圖下載失敗，請確認網路後按「重新下載」；沒有網路時也可以把 ") +
                   name + QStringLiteral(" 複製到 ") + folder;
        case MapPackFailureKind::downloadCorrupt:
            return QStringLiteral("下載的離線街道圖不完整，請按「重新下載」");
    }
    return QStringLiteral("離線街道圖無法開啟");
}

QString wholeMegabytes(qint64 bytes) {
    // 1572864 bytes are 1.5 mebibytes and give 2, as llround takes halves away from zero; anything
    // under half a mebibyte gives 0.
    return QString::number(static_cast<qint64>(std::llround(static_cast<double>(bytes) / 1048576.0)));
}

QString streetMapDownloadText(const StreetMapDownload& download) {
    // This also keeps a total of 0 out of the division below.
    if (download.total < 1) return QStringLiteral("正在準備下載離線街道圖…");
    // Integer division cuts the fraction off: 999 of 1000 bytes give 99, so 100 appears once
    // received reaches total. The clamp covers a received count above the total.
    const qint64 percent = std::clamp<qint64>(download.received * 100 / download.total, 0, 100);
    return QStringLiteral("正在下載離線街道圖 ") + QString::number(percent) + QStringLiteral("%（") +
           wholeMegabytes(download.received) + QStringLiteral(" / ") + wholeMegabytes(download.total) +
           QStringLiteral(" MB），完成後自動套用");
}

}  // namespace kestrix

/*
 * Shows the base-map choice on the settings page, with the download progress or a notice and
 * repair button below it. The widgets are built once in the constructor; from then on render()
 * sets them from each state of the stream, and clicks go back to the state holder as events. The
 * radio buttons follow the operator's choice even while another map is drawn, and that difference
 * is what brings up the notice.
 */
#include "maps/basemap_settings_section.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "maps/basemap_texts.h"
#include "maps/map_pack_failure_kind.h"

namespace kestrix {

namespace {

constexpr auto kWarningColor = "#FFB300";

// True when the chosen street map is unavailable because its download broke off or gave a corrupt
// file; a pack that is missing or unreadable gives false. The failure kind is tested first, so
// that the detail is read only from a map pack failure.
bool downloadFailed(const BasemapState& state) {
    return state.selected == BasemapKind::streetOffline && state.streetMapFailure &&
           state.streetMapFailure->kind == FailureKind::MapPack &&
           (state.streetMapFailure->detailAs<MapPackFailureKind>() == MapPackFailureKind::downloadFailed ||
            state.streetMapFailure->detailAs<MapPackFailureKind>() == MapPackFailureKind::downloadCorrupt);
}

}  // namespace

BasemapSettingsSection::BasemapSettingsSection(std::shared_ptr<BasemapHolder> basemap, QWidget* parent)
    : QFrame(parent), _basemap(std::move(basemap)) {
    setObjectName(QStringLiteral("basemap-settings-section"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("地圖"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(17);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* line = new QLabel(QStringLiteral("選擇地圖底圖，變更後立即套用"), this);
    line->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    column->addWidget(line);

    _group = new QButtonGroup(this);
    _group->setExclusive(true);
    for (BasemapKind kind : kBasemapListOrder) {
        auto* radio = new QRadioButton(basemapTitle(kind, true), this);
        radio->setObjectName(QStringLiteral("basemap-radio-") + basemapKindName(kind));
        _group->addButton(radio, static_cast<int>(kind));
        auto* subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("basemap-subtitle-") + basemapKindName(kind));
        subtitle->setWordWrap(true);
        subtitle->setContentsMargins(26, 0, 0, 4);
        subtitle->setStyleSheet(QStringLiteral("color: #9A9A9A; font-size: 12px;"));
        column->addWidget(radio);
        column->addWidget(subtitle);
        _radios[static_cast<int>(kind)] = radio;
        _subtitles[static_cast<int>(kind)] = subtitle;
        // clicked comes from the operator and not from setChecked, so render() cannot send a
        // choice back. It also comes for a button that is already on, which repeats the choice.
        connect(radio, &QRadioButton::clicked, this, [this, kind] { _basemap->add(BasemapSelected{kind}); });
    }

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("street-map-download-progress"));
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    column->addWidget(_progress);

    _noticeRow = new QWidget(this);
    auto* noticeLine = new QHBoxLayout(_noticeRow);
    noticeLine->setContentsMargins(0, 4, 0, 0);
    _notice = new QLabel(_noticeRow);
    _notice->setObjectName(QStringLiteral("basemap-notice"));
    _notice->setWordWrap(true);
    _notice->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kWarningColor)));
    _repair = new QPushButton(_noticeRow);
    _repair->setObjectName(QStringLiteral("basemap-repair"));
    connect(_repair, &QPushButton::clicked, this, [this] {
        // The event may lead to a render() that replaces _repairAction; the copy keeps the running
        // callable alive.
        auto action = _repairAction;
        if (action) action();
    });
    noticeLine->addWidget(_notice, 1);
    noticeLine->addWidget(_repair);
    column->addWidget(_noticeRow);

    // Drawn once by hand, so the page is right before the next state arrives.
    render(_basemap->state());
    _subscription = _basemap->stream().listen([this](const BasemapState& state) { render(state); });
}

void BasemapSettingsSection::render(const BasemapState& state) {
    for (BasemapKind kind : kBasemapListOrder) {
        QRadioButton* radio = _radios[static_cast<int>(kind)];
        const QSignalBlocker quiet(radio);
        // An exclusive group ignores switching off its checked button. Going from the street map
        // to the globe, the first call does nothing and the later setChecked(true) on the globe
        // clears the street map.
        radio->setChecked(kind == state.selected);
        _subtitles[static_cast<int>(kind)]->setText(basemapSubtitle(kind, state));
    }

    if (const std::optional<StreetMapDownload>& download = state.streetMapDownload) {
        _progress->show();
        _noticeRow->hide();
        // Without a known total the range 0 to 0 shows a busy bar, and the division below is never
        // done with zero.
        if (download->total < 1) {
            _progress->setRange(0, 0);
        } else {
            _progress->setRange(0, 1000);
            // Counted in thousandths, since byte counts may not fit the bar's int range: 300 of
            // 1200 bytes gives 0.25 and a value of 250. The clamp keeps a count above the total at
            // 1000.
            const double part =
                std::clamp(static_cast<double>(download->received) / download->total, 0.0, 1.0);
            _progress->setValue(static_cast<int>(part * 1000));
        }
        // A running download hides the notice, so the repair button cannot be pressed meanwhile.
        return;
    }
    _progress->hide();
    if (state.selected == state.shown()) {
        _noticeRow->hide();
        return;
    }
    QString notice;
    QString button;
    // Cleared first, so that a notice without a button does not keep the action of an earlier one.
    _repairAction = {};
    if (state.selected == BasemapKind::streetOffline) {
        // After a failed download the button asks for the download again; in the other cases it
        // repeats the choice, which looks for the pack anew.
        if (downloadFailed(state)) {
            notice = QStringLiteral("目前暫時顯示衛星圖。");
            button = QStringLiteral("重新下載");
            _repairAction = [this] { _basemap->add(BasemapStreetMapDownloadRequested{}); };
        } else {
            notice = QStringLiteral("目前暫時顯示衛星圖。複製好離線圖包後按「重新偵測」即可套用");
            button = QStringLiteral("重新偵測");
            _repairAction = [this] { _basemap->add(BasemapSelected{BasemapKind::streetOffline}); };
        }
    } else if (state.selected == BasemapKind::globe3d && state.globe3dIssue) {
        notice = QStringLiteral("目前暫時顯示衛星圖。") + globe3dIssueText(*state.globe3dIssue);
        // A load failure may pass, so it gets a retry button; an unsupported platform or a missing
        // token shows its text alone.
        if (*state.globe3dIssue == Globe3dIssue::loadFailed) {
            button = QStringLiteral("重試");
            _repairAction = [this] { _basemap->add(BasemapSelected{BasemapKind::globe3d}); };
        }
    }
    _notice->setText(notice);
    _repair->setText(button);
    _repair->setVisible(!button.isEmpty());
    // When no case above applied, the notice is empty and the whole row stays hidden.
    _noticeRow->setVisible(!notice.isEmpty());
}

}  // namespace kestrix

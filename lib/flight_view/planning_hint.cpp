/*
 * Chooses the hint text from the planning state and shows it in a centred banner. The widget's
 * height follows its width because the banner text may wrap, and the banner is placed again on
 * each text change and resize.
 */
#include "flight_view/planning_hint.h"

#include <algorithm>

#include "mission/mission_hint_banner.h"

namespace kestrix {

namespace {

constexpr int kSpaceAbove = 12;

}  // namespace

std::optional<QString> planningHintText(const MissionPlanningState& state) {
    // An empty notice would only draw an empty box: the tool's hint says more.
    if (state.notice && !state.notice->isEmpty()) return *state.notice;
    if (state.isPickingWaypoint) return QStringLiteral("請在地圖上點擊任一點以新增一般航點");
    if (state.isPickingTakeoff) return QStringLiteral("請在地圖上點擊任一點作為起飛點");
    if (state.isPickingLanding) return QStringLiteral("請在地圖上點擊任一點作為降落點");
    return std::nullopt;
}

PlanningHint::PlanningHint(QWidget* parent) : QWidget(parent), _banner(new MissionHintBanner({}, this)) {
    setObjectName(QStringLiteral("planning-hint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets a layout ask heightForWidth, so a narrow column can give the banner more height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    hide();
}

void PlanningHint::setText(const std::optional<QString>& text) {
    if (text) _banner->setText(*text);
    setVisible(text.has_value());
    updateGeometry();
    // New text can change the banner's size without changing this widget's, in which case no
    // resize event would place it.
    placeBanner();
}

std::optional<QString> PlanningHint::text() const {
    // The banner keeps its old text while hidden. isHidden looks at this widget's own state, so a
    // hint under a parent not yet shown still reports its text.
    if (isHidden()) return std::nullopt;
    return _banner->text();
}

QSize PlanningHint::sizeHint() const {
    const QSize banner = _banner->sizeHint();
    return {banner.width(), kSpaceAbove + banner.height()};
}

int PlanningHint::heightForWidth(int width) const {
    const int bannerWidth = std::min(width, _banner->sizeHint().width());
    return kSpaceAbove + _banner->heightForWidth(bannerWidth);
}

void PlanningHint::resizeEvent(QResizeEvent*) { placeBanner(); }

void PlanningHint::placeBanner() {
    const int bannerWidth = std::min(width(), _banner->sizeHint().width());
    const int bannerHeight = _banner->heightForWidth(bannerWidth);
    // With 400 px of width and a 260 px banner the left margin is 70; in 200 px the banner shrinks
    // to 200 and the margin is 0.
    _banner->setGeometry((width() - bannerWidth) / 2, kSpaceAbove, bannerWidth, bannerHeight);
}

}  // namespace kestrix

/*
 * Shows one of three things for the current setup state: a notice, a progress bar with counts, or
 * a thin blank spacer. The constructor creates the lasting widgets, while render picks among them
 * and makes a fresh notice each time one is needed. The query methods read back what the last
 * render left in the widgets.
 */
#include "vehicle_setup/page/download_strip.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {

DownloadStrip::DownloadStrip(QWidget* parent) : QWidget(parent) {
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // As tall as the bar, it keeps the strip from collapsing when there is neither progress nor a
    // notice.
    _empty = new QWidget(this);
    _empty->setFixedHeight(3);
    _layout->addWidget(_empty);
    _bar = new QProgressBar(this);
    _bar->setFixedHeight(3);
    _bar->setTextVisible(false);
    _layout->addWidget(_bar);
    _counts = new QLabel(this);
    _counts->setObjectName("downloadCounts");
    _counts->setAlignment(Qt::AlignRight);
    _counts->setContentsMargins(0, 2, 12, 2);
    _layout->addWidget(_counts);
}

void DownloadStrip::render(const VehicleConfigState& state) {
    // The old notice goes on each call, and the pointer is cleared because noticeText() tests it.
    delete _notice;
    _notice = nullptr;
    const ParameterSet& params = state.params;
    QString noticeText;
    QColor noticeColor;
    // A failure wins over an incomplete set, so only one notice is shown.
    if (state.status == VehicleConfigStatus::failed) {
        noticeColor = QColor::fromRgba(setup_colors::kFailed);
        noticeText = QStringLiteral("無法讀取參數：") +
                     (state.failure ? state.failure->message : QStringLiteral("未知錯誤"));
    } else if (params.status() == ParameterSyncStatus::incomplete) {
        noticeColor = QColor::fromRgba(setup_colors::kPending);
        noticeText = QStringLiteral("參數未完整下載（%1 / %2），顯示「—」的欄位尚未取得，可按右上角重新讀取。")
                         .arg(params.received())
                         .arg(params.total());
    }
    const bool loading = noticeText.isEmpty() && state.status == VehicleConfigStatus::loading;
    if (!noticeText.isEmpty()) {
        _notice = new SetupNotice(noticeColor, noticeText, this);
        _layout->addWidget(_notice);
    }
    _empty->setVisible(noticeText.isEmpty() && !loading);
    _bar->setVisible(loading);
    _counts->setVisible(loading);
    if (!loading) return;
    if (const auto progress = params.progress()) {
        _bar->setRange(0, 1000);
        // A range of 1000 gives steps of a tenth of a percent; a progress of 0.4567 is cut to 456.
        _bar->setValue(static_cast<int>(*progress * 1000));
        _counts->setText(QStringLiteral("正在讀取參數 %1 / %2").arg(params.received()).arg(params.total()));
    } else {
        // An empty range puts QProgressBar into its busy state, for a download whose progress is
        // not known yet.
        _bar->setRange(0, 0);
        _counts->setText(QStringLiteral("正在讀取參數…"));
    }
}

QString DownloadStrip::noticeText() const { return _notice ? _notice->text() : QString(); }
// The label keeps its old text while hidden, so visibility is checked first. isVisibleTo also
// answers correctly while the window itself is not shown.
QString DownloadStrip::progressText() const { return _counts->isVisibleTo(this) ? _counts->text() : QString(); }
bool DownloadStrip::progressShown() const { return _bar->isVisibleTo(this); }

}  // namespace kestrix

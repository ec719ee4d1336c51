/*
 * Builds a fixed row of two colour-and-caption pairs once, in the constructor. The helper makes
 * each pair as its own small widget parented to the row, so Qt's object tree owns every part and
 * nothing needs to be kept in a member.
 */
#include "tuning/chart/tuning_chart_legend.h"

#include <QHBoxLayout>
#include <QLabel>

#include "tuning/chart/tuning_chart_colors.h"

namespace kestrix {

namespace {

QWidget* entry(const QColor& color, const QString& label, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* bar = new QWidget(widget);
    bar->setFixedSize(14, 4);
    // QColor::name() gives "#rrggbb" without alpha, so a translucent colour would show here as
    // opaque.
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
    auto* text = new QLabel(label, widget);
    QFont font = text->font();
    font.setPixelSize(10);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(tuning_chart_colors::text.name()));
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return widget;
}

}  // namespace

TuningChartLegend::TuningChartLegend(const QString& responseLabel, const QString& setpointLabel,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // This stretch and the one after the entries share the spare width equally, which centres the
    // pair.
    row->addStretch();
    row->addWidget(entry(tuning_chart_colors::response, responseLabel, this));
    row->addWidget(entry(tuning_chart_colors::setpoint, setpointLabel, this));
    row->addStretch();
}

}  // namespace kestrix

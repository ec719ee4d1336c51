/*
 * Shows the vehicle's configuration as a grid of cards, one per summary section. Each state from
 * the bloc is reduced by summaryOf() to a plain summary, and render() remakes the cards only when
 * that summary differs from the last. placeCards() then spreads them over as many columns as the
 * width allows, and it runs again on every resize without remaking a card. The zoom is fixed at
 * construction and scales the card and header sizes, while margins and gaps keep their values.
 */
#include "vehicle_setup/page/summary_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/summary/summary_text.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/controls/elided_label.h"

namespace kestrix {

namespace {

// Sizes at zoom 1. SummaryCard and placeCards() both scale the width with the same rounding, and
// they must agree or the column count will not match the real cards.
constexpr int kCardWidth = 254;
constexpr int kCardMinHeight = 220;
constexpr int kGap = 12;
constexpr QRgb kComplete = setup_colors::kGreen;

// The filled set-up dot at the right end of a card header.
class SetupDot : public QWidget {
  public:
    // The dot has only two looks: anything but complete is named and painted as needing set-up.
    // SummaryCard therefore makes no dot at all for SetupIndicator::none.
    SetupDot(SetupIndicator indicator, QWidget* parent) : QWidget(parent), _indicator(indicator) {
        setFixedSize(9, 9);
        setAccessibleName(indicator == SetupIndicator::complete ? QStringLiteral("設定完成")
                                                                : QStringLiteral("需要設定"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(_indicator == SetupIndicator::complete ? kComplete
                                                                                 : setup_colors::kFailed));
        painter.drawEllipse(rect());
    }

  private:
    SetupIndicator _indicator;
};

// A label/value row: the label keeps its natural width up to 62 % of the row.
class SummaryRowView : public QWidget {
  public:
    SummaryRowView(QWidget* parent) : QWidget(parent) {}
    // Must be set before the row is first resized, because resizeEvent() uses it without a test;
    // rowView() does so while building the row.
    QLabel* label = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The width is measured from the tooltip, so that has to hold the whole label text; an
        // empty one would leave the label 2 pixels wide. In a row of 200 the cap is 124: text of
        // 90 gets 92, text of 150 gets 124.
        const int natural = label->fontMetrics().horizontalAdvance(label->toolTip()) + 2;
        label->setFixedWidth(std::min(natural, static_cast<int>(event->size().width() * 0.62)));
    }
};

QWidget* rowView(const SummaryRow& row, QWidget* parent) {
    auto* widget = new SummaryRowView(parent);
    widget->setObjectName("summaryRow");
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(row.indented ? 6 : 0, 3, 0, 3);
    layout->setSpacing(8);
    auto* label = new ElidedLabel(rowLabel(row), 1, Qt::AlignLeft | Qt::AlignTop, widget);
    label->setObjectName("summaryLabel");
    auto* value = new ElidedLabel(valueText(row.value), 2, Qt::AlignRight | Qt::AlignTop, widget);
    value->setObjectName("summaryValue");
    // The label takes at most 62 % of the row, the value the rest.
    widget->label = label;
    layout->addWidget(label);
    // The stretch of 1 gives the value whatever width the label's fixed width leaves over.
    layout->addWidget(value, 1);
    widget->setStyleSheet("#summaryRow { border-bottom: 1px solid rgba(255,255,255,0.12); }");
    return widget;
}

}  // namespace

VehicleConfigSummary summaryOf(const VehicleConfigState& state) {
    // What the vehicle holds: the parameters as downloaded, not the operator's edits.
    return buildVehicleConfigSummary(state.params, state.target, state.identity);
}

SummaryCard::SummaryCard(const SummarySection& section, double zoom, QWidget* parent)
    : QFrame(parent), _indicator(section.indicator) {
    setObjectName("summaryCard");
    setFixedWidth(qRound(kCardWidth * zoom));
    // Only a minimum, so a card with many rows grows taller. At zoom 1.5 a card is 381 wide and at
    // least 330 high.
    setMinimumHeight(qRound(kCardMinHeight * zoom));
    setStyleSheet("#summaryCard { background: rgba(255,255,255,0.05); border: 1px solid rgba(255,255,255,0.12);"
                  " border-radius: 6px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(qRound(28 * zoom));
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(summaryCardTitle(section.component), header);
    title->setObjectName("summaryCardTitle");
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    // Title and dot share cell 0,0: the title is centred over the full header, and the dot lies at
    // its right end without pushing it aside.
    headerLayout->addWidget(title, 0, 0);
    if (section.indicator != SetupIndicator::none)
        headerLayout->addWidget(new SetupDot(section.indicator, header), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(header);
    layout->addSpacing(8);
    for (const auto& row : section.rows) layout->addWidget(rowView(row, this));
    layout->addStretch(1);
}

SummaryView::SummaryView(VehicleConfigBloc* bloc, double zoom, QWidget* parent) : QWidget(parent), _zoom(zoom) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Your vehicle configuration summary appears below. Select components on "
                                              "the left to review or fine-tune settings."),
                               content);
    heading->setObjectName("summaryHeading");
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    QFont semiBold = heading->font();
    semiBold.setWeight(QFont::DemiBold);
    heading->setFont(semiBold);
    column->addWidget(heading);

    _cards = new QWidget(content);
    _grid = new QGridLayout(_cards);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kGap);
    column->addWidget(_cards, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);

    // render() uses _cards and _grid, so both must exist before this first call.
    render(summaryOf(bloc->state()));
    _subscription = bloc->stream().listen([this](const VehicleConfigState& state) { render(summaryOf(state)); });
}

SummaryView::~SummaryView() = default;

void SummaryView::render(const VehicleConfigSummary& summary) {
    // The second test lets the first call through even if the summary equals an empty one, since
    // no cards exist yet.
    if (summary == _summary && !_cardWidgets.isEmpty()) return;
    _summary = summary;
    // Deleting a widget also takes it out of its layout, so the grid needs no clearing of its own.
    qDeleteAll(_cardWidgets);
    _cardWidgets.clear();
    for (const auto& section : summary.sections) _cardWidgets.append(new SummaryCard(section, _zoom, _cards));
    // placeCards() returns early when the column count is unchanged. Its result is at least 1, so
    // 0 forces the new cards to be placed.
    _columns = 0;
    placeCards();
}

void SummaryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

void SummaryView::placeCards() {
    const int card = qRound(kCardWidth * _zoom);
    const int available = std::max(card, width() - 32 - 20);
    // n cards need only n - 1 gaps, so one gap is added before dividing. At zoom 1 and width 600,
    // 548 is available and (548 + 12) / 266 gives 2 columns; a view narrower than a card still
    // gets 1.
    const int columns = std::max(1, (available + kGap) / (card + kGap));
    if (columns == _columns) return;
    _columns = columns;
    // Takes the cards out of their old cells without deleting them, so each can be added again at
    // its new place.
    for (auto* card : _cardWidgets) _grid->removeWidget(card);
    // Fills row by row: with 3 columns, card 5 goes to row 1, column 2.
    for (int i = 0; i < _cardWidgets.size(); ++i)
        _grid->addWidget(_cardWidgets[i], i / columns, i % columns, Qt::AlignTop);
}

}  // namespace kestrix

/*
 * Keeps a scrolling column of panels in step with the setup state. The content callback turns a
 * state into a SectionContent and render() turns that into widgets, first for the current state
 * and then for each one the stream delivers. The column is rebuilt only when the armed flag, the
 * texts or the list of shown keys differ from _built; otherwise refreshPanels() remakes just the
 * panels whose model changed. _panels and _models share the block key, which lets a panel outlive
 * a rebuild.
 */
#include "vehicle_setup/page/setup_section_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/controls/section_frame.h"
#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

SetupSectionView::SetupSectionView(VehicleConfigBloc* bloc, Content content, QWidget* parent)
    : QWidget(parent), _content(std::move(content)) {
    const SectionFrame frame = sectionFrame(this);
    _loading = frame.loading;
    QScrollArea* scroll = frame.scroll;
    // render() finds the scroll area by this name, so it has to be set before the first render()
    // below.
    scroll->setObjectName("sectionScroll");
    _column = new QWidget(scroll);
    _layout = new QVBoxLayout(_column);
    _layout->setContentsMargins(16, 12, 16, 16);
    _layout->setSpacing(16);
    scroll->setWidget(_column);
    render(_content(bloc->state()));
    _subscription = bloc->stream().listen([this](const VehicleConfigState& state) { render(_content(state)); });
}

SetupSectionView::~SetupSectionView() = default;

QStringList SetupSectionView::shownKeys() const { return _shown; }

void SetupSectionView::render(const SectionContent& content) {
    _loading->setVisible(content.loading);
    findChild<QScrollArea*>("sectionScroll")->setVisible(!content.loading);
    // Loading only hides the column: _built and the panels stay, so the same content arriving
    // afterwards needs no rebuild.
    if (content.loading) return;

    QStringList keys;
    for (const auto& block : content.blocks) keys << block.key;
    // A focus that names no present block is ignored: with blocks a and b, focus b shows only b,
    // while focus x shows both.
    const bool focused = content.focus && keys.contains(*content.focus);
    const QStringList shown = focused ? QStringList{*content.focus} : keys;
    const auto built = std::make_tuple(content.armed, true, content.armedText, content.description,
                                       keys.isEmpty() ? content.emptyText : std::nullopt, shown);
    if (_built == built) {
        refreshPanels(content);
        return;
    }
    _built = built;

    // Panels whose block stays are kept with their own state; the others go.
    while (QLayoutItem* item = _layout->takeAt(0)) {
        // Taking an item from the layout leaves its widget alive under _column, so notices and
        // labels are deleted here while registered panels are spared.
        if (QWidget* widget = item->widget(); widget && !_panels.values().contains(widget)) delete widget;
        delete item;
    }
    for (auto it = _panels.begin(); it != _panels.end();) {
        if (shown.contains(it.key())) {
            ++it;
        } else {
            delete it.value();
            _models.remove(it.key());
            it = _panels.erase(it);
        }
    }
    if (content.armed) _layout->addWidget(new SetupNotice(QColor::fromRgba(setup_colors::kFailed), content.armedText, _column));
    auto* description = new QLabel(content.description, _column);
    description->setObjectName("sectionDescription");
    description->setWordWrap(true);
    _layout->addWidget(description);
    if (keys.isEmpty() && content.emptyText) {
        auto* empty = new QLabel(*content.emptyText, _column);
        empty->setObjectName("sectionEmpty");
        empty->setStyleSheet("color: #9A9A9A;");
        _layout->addWidget(empty);
    }
    for (const auto& block : content.blocks) {
        if (!shown.contains(block.key)) continue;
        QWidget* panel = _panels.value(block.key);
        if (!panel) {
            panel = block.make(_column);
            _panels.insert(block.key, panel);
            // Recording the model at once makes the closing refreshPanels() skip this new panel
            // and remake only kept ones that are out of date.
            _models.insert(block.key, block.model);
        }
        panel->setContentsMargins(8, 0, 0, 0);
        _layout->addWidget(panel);
    }
    _layout->addStretch(1);
    _shown = shown;
    refreshPanels(content);
}

void SetupSectionView::refreshPanels(const SectionContent& content) {
    for (const auto& block : content.blocks) {
        QWidget* panel = _panels.value(block.key);
        if (!panel || block.model.empty() || _models.value(block.key) == block.model) continue;
        _models.insert(block.key, block.model);
        // The widget returned here replaces the map entry, so later lookups never rely on the old
        // pointer.
        QWidget* now = refreshPanel(panel, block.make(nullptr));
        now->setContentsMargins(8, 0, 0, 0);
        _panels.insert(block.key, now);
    }
}

}  // namespace kestrix

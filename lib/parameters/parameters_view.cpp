/*
 * Draws one vehicle's parameter list from two state streams and turns the operator's input into
 * events. Typing and clicks go to the parameters state holder, and render() redraws the widgets
 * from the state that comes back; setup states reach the table and the AI button through
 * renderSetup(). A value entered in the edit dialog goes to setup instead, as a pending edit. The
 * relay created here links the two sources. Both are held by reference, so they have to outlive
 * the view.
 */
#include "parameters/parameters_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "parameters/parameter_edit_dialog.h"
#include "parameters/parameter_notices.h"
#include "parameters/parameter_table_model.h"
#include "parameters/parameter_tools_menu.h"
#include "parameters/parameters_relay.h"
#include "telemetry/alert_icons.h"

namespace kestrix {

namespace {

constexpr int kTableMaxWidth = 862;
constexpr int kRowHeight = 30;
constexpr int kGroupListWidth = 232;
// Data kept on each group list item. kindRole is 0 for a category header and 1 for a group;
// groupRole is set on groups only. The numbers start above Qt::UserRole to stay clear of Qt's own
// roles.
enum GroupItemRole { kindRole = Qt::UserRole + 1, categoryRole, groupRole };

// The unchecked tab has a transparent border as wide as the checked one's, so the label does not
// move when the tab is selected.
const QString kTabStyle = QStringLiteral(
    "QPushButton { background: #1a1d24; color: #e6e6e6; border: none; border-bottom: 2px solid transparent; }"
    "QPushButton:checked { color: #1e9be9; border-bottom: 2px solid #1e9be9; }"
    "QPushButton:disabled { color: #9a9a9a; }");

QPushButton* greyButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setFlat(true);
    button->setMinimumSize(64, 32);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2a2f38; color: #e6e6e6; border-radius: 4px;"
                                         " padding: 0 10px; }"));
    return button;
}

}  // namespace

ParametersView::ParametersView(ParametersBloc& parameters, ParameterSetupSource& setup, Say say, QWidget* parent)
    : QWidget(parent), _parameters(parameters), _setup(setup), _say(std::move(say)) {
    setObjectName(QStringLiteral("parameters-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    // Toolbar.
    auto* toolbar = new QWidget(this);
    _toolbar = toolbar;
    toolbar->setFixedHeight(32);
    toolbar->installEventFilter(this);
    auto* toolbarRow = new QHBoxLayout(toolbar);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(toolbar);
    _search->setObjectName(QStringLiteral("parameters-search"));
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->setFixedWidth(160);
    // The field takes its text from the state only here; render() never writes it, so a redraw
    // cannot disturb the cursor while the operator types.
    _search->setText(parameters.state().search);
    // textEdited fires for the operator's typing but not for setText() or clear(), so filling the
    // field from code sends no search event.
    connect(_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { _parameters.add(ParametersSearchChanged{text}); });
    auto* clear = greyButton(QStringLiteral("Clear"), toolbar);
    clear->setObjectName(QStringLiteral("parameters-clear"));
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clearing the field from code does not emit textEdited, so the state holder has to be
        // told by an event of its own.
        _search->clear();
        _parameters.add(ParametersSearchCleared{});
    });
    _hideReadOnly = new QCheckBox(QStringLiteral("Hide read-only"), toolbar);
    _hideReadOnly->setObjectName(QStringLiteral("parameters-hide-read-only"));
    connect(_hideReadOnly, &QCheckBox::clicked, this,
            [this](bool checked) { _parameters.add(ParametersHideReadOnlyChanged{checked}); });
    _tools = new ParameterToolsMenu(parameters, setup, _say, toolbar);
    toolbarRow->addWidget(_search);
    toolbarRow->addWidget(clear);
    toolbarRow->addWidget(_hideReadOnly);
    toolbarRow->addStretch();
    _ai = new QToolButton(toolbar);
    _ai->setObjectName(QStringLiteral("parameters-ai"));
    _ai->setIcon(alertIcon(AlertIcon::sparkle, QColor(0xFF1E9BE9), 18));
    _ai->setText(QStringLiteral("AI 助理"));
    _ai->setAutoRaise(true);
    _ai->setMinimumHeight(32);
    _ai->hide();  // until setup hands over the assistant
    // _openAi is looked up at click time, so a function set later by setAiAssistant() is the one
    // that runs.
    connect(_ai, &QToolButton::clicked, this, [this] {
        if (_openAi) _openAi(this);
    });
    toolbarRow->addWidget(_ai);
    toolbarRow->addWidget(_tools);
    column->addWidget(toolbar);

    // Tabs.
    auto* tabs = new QWidget(this);
    tabs->setFixedHeight(40);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    // Makes one tab button. The stretch factors 9, 10 and 10 share the width, so a 290 px row
    // gives about 90, 100 and 100 px as long as the labels fit.
    auto tab = [this, tabs, tabRow](const QString& label, const QString& key, ParameterTab value, int stretch) {
        auto* button = new QPushButton(label, tabs);
        button->setObjectName(key);
        button->setCheckable(true);
        button->setStyleSheet(kTabStyle);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QPushButton::clicked, this, [this, value] {
            _parameters.add(ParametersTabSelected{value});
            // A checkable button flips itself when clicked, so a second click on the current tab
            // would leave it unchecked. Redrawing from the last state puts the check marks back in
            // line with the selected tab.
            if (_shown) renderTabs(*_shown);
        });
        tabRow->addWidget(button, stretch);
        return button;
    };
    _tabFull = tab(QStringLiteral("Full List"), QStringLiteral("parameters-tab-full"), ParameterTab::full, 9);
    _tabModified =
        tab(QStringLiteral("Modified"), QStringLiteral("parameters-tab-modified"), ParameterTab::modified, 10);
    _tabFavorites =
        tab(QStringLiteral("Favorites"), QStringLiteral("parameters-tab-favorites"), ParameterTab::favorites, 10);
    column->addWidget(tabs);

    // Notices.
    auto* metadataRow = new QHBoxLayout;
    _metadataNotice = new QLabel(this);
    _metadataNotice->setObjectName(QStringLiteral("parameters-metadata-notice"));
    _metadataNotice->setWordWrap(true);
    _metadataNotice->setStyleSheet(QStringLiteral("color: #9a9a9a;"));
    _metadataRetry = greyButton(QStringLiteral("重試"), this);
    _metadataRetry->setObjectName(QStringLiteral("parameters-metadata-retry"));
    connect(_metadataRetry, &QPushButton::clicked, this, [this] { _parameters.add(ParametersMetadataRetried{}); });
    metadataRow->addWidget(_metadataNotice, 1);
    metadataRow->addWidget(_metadataRetry);
    column->addLayout(metadataRow);
    _maintenanceNotice = new QLabel(this);
    _maintenanceNotice->setObjectName(QStringLiteral("parameters-maintenance-notice"));
    _maintenanceNotice->setWordWrap(true);
    column->addWidget(_maintenanceNotice);

    // Body: loading text, or group list and table.
    _bodySwitch = new QStackedWidget(this);
    auto* loading = new QLabel(QStringLiteral("正在讀取參數…"), _bodySwitch);
    loading->setObjectName(QStringLiteral("parameters-loading"));
    loading->setAlignment(Qt::AlignCenter);
    auto* body = new QWidget(_bodySwitch);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    _groupPanel = new QWidget(body);
    _groupPanel->setFixedWidth(kGroupListWidth);
    auto* groupColumn = new QVBoxLayout(_groupPanel);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    _groups = new QListWidget(_groupPanel);
    _groups->setObjectName(QStringLiteral("parameters-groups"));
    _groups->setTextElideMode(Qt::ElideRight);
    _groups->setStyleSheet(QStringLiteral("QListWidget { background: #161b24; border: none; }"
                                          " QListWidget::item { min-height: 40px; }"));
    groupColumn->addWidget(_groups);
    // The click changes nothing in the list itself; the state that follows does, through
    // renderGroups(). That function deletes every item, so all data is read from the item before
    // the event is added.
    connect(_groups, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QString category = item->data(categoryRole).toString();
        if (item->data(kindRole).toInt() == 0) {
            _parameters.add(ParametersCategoryToggled{category});
        } else {
            _parameters.add(ParametersGroupSelected{ParameterGroupRef{category, item->data(groupRole).toString()}});
        }
    });

    _model = new ParameterTableModel(this);
    _model->onFavoriteToggled = [this](const QString& name) { _parameters.add(ParametersFavoriteToggled{name}); };
    _table = new QTableView(body);
    _table->setObjectName(QStringLiteral("parameters-table"));
    _table->setModel(_model);
    _table->setMaximumWidth(kTableMaxWidth);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    // Cells are not edited in place; a value is changed through the dialog that editRow() opens.
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->horizontalHeader()->setFixedHeight(30);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // These three fixed columns take 32 + 200 + 170 = 402 px, which leaves at most 460 of the 862
    // px for the rest, with the last column stretched to fill.
    _table->setColumnWidth(ParameterTableModel::favoriteColumn, 32);
    _table->setColumnWidth(ParameterTableModel::nameColumn, 200);
    _table->setColumnWidth(ParameterTableModel::valueColumn, 170);
    _table->setStyleSheet(QStringLiteral(
        "QTableView { background: #12151b; color: #e6e6e6; gridline-color: #262b33; border: none; }"
        " QHeaderView::section { background: #1a1d24; color: #e6e6e6; border: none;"
        " border-right: 1px solid #262b33; padding-left: 6px; }"
        " QTableView::indicator { width: 14px; height: 14px; border: 1px solid #9a9a9a; border-radius: 2px; }"
        " QTableView::indicator:checked { background: #1e9be9; border-color: #1e9be9; }"));
    // A click in the favorite column must not open the edit dialog. The task from editRow() is not
    // awaited: it starts at once and runs on by itself while the dialog is open.
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != ParameterTableModel::favoriteColumn) editRow(index.row());
    });
    bodyRow->addWidget(_groupPanel);
    bodyRow->addWidget(_table, 1);
    bodyRow->addStretch(0);
    // The order of these two calls sets the page numbers renderSetup() uses: 0 for the loading
    // text, 1 for the list and table.
    _bodySwitch->addWidget(loading);
    _bodySwitch->addWidget(body);
    column->addWidget(_bodySwitch, 1);

    // Both listeners are in place before the relay is made, because its constructor already sends
    // events to the state holder and may call setup. The two direct calls at the end then draw the
    // current states without waiting for a change.
    _parametersSubscription = _parameters.stream().listen([this](const ParametersState& state) { render(state); });
    _setupSubscription = _setup.setupStates().listen([this](const ParameterSetupState& state) { renderSetup(state); });
    _relay = new ParametersRelay(parameters, setup, this);
    render(_parameters.state());
    renderSetup(_setup.setupState());
}

// The members, both subscriptions among them, are destroyed before the QWidget base deletes the
// child widgets that the listeners draw on.
ParametersView::~ParametersView() = default;

// Only the loading status hides the table; ready and failed both show it, so parameters already
// read stay visible after a failed download.
void ParametersView::renderSetup(const ParameterSetupState& state) {
    _bodySwitch->setCurrentIndex(state.status == VehicleConfigStatus::loading ? 0 : 1);
    _model->setSetupState(state);
    renderAi();
}

// An empty function hides the button again. renderAi() follows so that a button just shown has the
// right enabled state and tooltip.
void ParametersView::setAiAssistant(OpenAi open) {
    _openAi = std::move(open);
    _ai->setVisible(bool(_openAi));
    renderAi();
}

// Usable only with every parameter read: the assistant is sent all of them.
void ParametersView::renderAi() {
    // Read from the source rather than passed in, since setAiAssistant() calls this with no setup
    // state at hand.
    switch (_setup.setupState().params.status()) {
        case ParameterSyncStatus::loading:
            _ai->setEnabled(false);
            _ai->setToolTip(QStringLiteral("AI 助理：參數讀取完成後可使用"));
            break;
        case ParameterSyncStatus::complete:
            _ai->setEnabled(true);
            _ai->setToolTip(QStringLiteral("AI 助理：描述問題，由 Claude 建議要調整的參數"));
            break;
        case ParameterSyncStatus::incomplete:
            // Disabled as while loading, but the tooltip differs: waiting will not help here, the
            // parameters have to be downloaded again.
            _ai->setEnabled(false);
            _ai->setToolTip(QStringLiteral("AI 助理：有參數沒有讀到，重新下載參數後可使用"));
            break;
    }
}

// Watches the toolbar's own width, so at 759 px the AI button shows its icon alone and at 760 px
// the text returns beside it. The event is still passed on to the base class.
bool ParametersView::eventFilter(QObject* watched, QEvent* event) {
    // Icon alone on a toolbar narrower than 760.
    if (watched == _toolbar && event->type() == QEvent::Resize)
        _ai->setToolButtonStyle(_toolbar->width() < 760 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return QWidget::eventFilter(watched, event);
}

void ParametersView::render(const ParametersState& state) {
    const bool first = !_shown;
    // The last state is copied before _shown is overwritten, as the comparisons below need both.
    // On the first call nothing has been drawn yet, so groups and rows are set regardless of what
    // they hold.
    const ParametersState previous = first ? ParametersState{} : *_shown;
    _shown = state;
    {
        // Setting the box from the state is not an operator's action, so its signals are held back
        // meanwhile.
        const QSignalBlocker blocker(_hideReadOnly);
        _hideReadOnly->setChecked(state.hideReadOnly);
    }
    renderTabs(state);
    renderNotices(state);
    const bool searching = !state.search.trimmed().isEmpty();
    // Rebuilding the list throws away its items, so it is done only when something it shows has
    // changed. The search text counts only as present or absent, because it turns the highlight
    // off: going from empty to "bat" rebuilds, going from "bat" to "batt" does not unless the
    // categories change too.
    if (first || previous.categories != state.categories || previous.group != state.group ||
        previous.expanded != state.expanded || (!previous.search.trimmed().isEmpty()) != searching)
        renderGroups(state);
    _groupPanel->setVisible(state.tab == ParameterTab::full);
    // A state that changes only a notice or a tab's look leaves the table's rows alone.
    if (first || previous.rows != state.rows) _model->setRows(state.rows);
}

void ParametersView::renderTabs(const ParametersState& state) {
    _tabFull->setChecked(state.tab == ParameterTab::full);
    _tabModified->setChecked(state.tab == ParameterTab::modified);
    _tabFavorites->setChecked(state.tab == ParameterTab::favorites);
    const bool modifiedEnabled = state.canShowModified();
    _tabModified->setEnabled(modifiedEnabled);
    QString note;
    if (!modifiedEnabled) {
        // The most specific reason wins: a warning from the metadata itself, then loading in
        // progress, then the plain lack of defaults. With the tab enabled the note stays empty,
        // which also removes an earlier tooltip.
        if (state.metadata.warning()) {
            note = *state.metadata.warning();
        } else if (state.metadataStatus == ParameterMetadataStatus::loading) {
            note = QStringLiteral("正在載入參數預設值…");
        } else {
            note = QStringLiteral("沒有參數預設值，無法判斷哪些參數被修改過");
        }
    }
    _tabModified->setToolTip(note);
}

void ParametersView::renderNotices(const ParametersState& state) {
    // With no notice the label and the retry button are both hidden; with one, the button shows
    // only if the notice asks for a retry.
    const auto metadata = parameterMetadataNotice(state);
    _metadataNotice->setVisible(metadata.has_value());
    _metadataNotice->setText(metadata ? metadata->text : QString());
    _metadataRetry->setVisible(metadata && metadata->retry);
    const auto maintenance = parameterMaintenanceNotice(state.maintenance, state.maintenanceFailure);
    _maintenanceNotice->setVisible(maintenance.has_value());
    _maintenanceNotice->setText(maintenance ? maintenance->text : QString());
    // Without a notice the label is hidden, so its old colour can stay. name() gives the form
    // #rrggbb and drops the alpha: 0xFF336699 becomes #336699.
    if (maintenance)
        _maintenanceNotice->setStyleSheet(
            QStringLiteral("color: %1;").arg(QColor::fromRgba(maintenance->color).name()));
}

void ParametersView::renderGroups(const ParametersState& state) {
    const bool searching = !state.search.trimmed().isEmpty();
    // Deletes the old items, so no pointer to one may be kept across a redraw.
    _groups->clear();
    for (const ParameterCategory& category : state.categories) {
        const bool expanded = state.expanded.contains(category.name);
        auto* header = new QListWidgetItem(category.name + (expanded ? QStringLiteral("  ▲") : QStringLiteral("  ▼")));
        header->setData(kindRole, 0);
        header->setData(categoryRole, category.name);
        QFont font = header->font();
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setForeground(QColor(0xE6, 0xE6, 0xE6));
        _groups->addItem(header);
        // A closed category shows its header only.
        if (!expanded) continue;
        for (const QString& group : category.groups) {
            auto* item = new QListWidgetItem(QStringLiteral("    ") + group);
            item->setData(kindRole, 1);
            item->setData(categoryRole, category.name);
            item->setData(groupRole, group);
            // The category is compared as well as the group, so equal group names in two
            // categories are not both highlighted. With no group chosen the optional is empty and
            // matches nothing, and during a search no group is highlighted.
            const bool selected = !searching && state.group == ParameterGroupRef{category.name, group};
            item->setForeground(selected ? QColor(0x1E, 0x9B, 0xE9) : QColor(0xC8, 0xC8, 0xC8));
            if (selected) item->setBackground(QColor(0x1E, 0x9B, 0xE9, 40));
            _groups->addItem(item);
        }
    }
}

QCoro::Task<void> ParametersView::editRow(int row) {
    // The row may come from any caller, so one outside the current rows ends the task without a
    // dialog.
    if (row < 0 || row >= static_cast<int>(_model->rows().size())) co_return;
    // A copy, because a new state can replace the model's rows while the dialog is open. The edit
    // then still goes to the parameter that was clicked, whatever now stands at that row.
    const ParameterRow shown = _model->rows()[static_cast<std::size_t>(row)];
    ParameterEditInput input{shown.name, shown.value, shown.type, shown.meta, shown.pending,
                             parameterEditLockedReason(_setup.setupState())};
    // The view can be destroyed while the dialog is awaited, so members may be used again only
    // after this pointer has been checked.
    QPointer<ParametersView> self(this);
    auto task = showParameterEditDialog(this, std::move(input));
    const std::optional<double> value = co_await std::move(task);
    // No value means there is nothing to change, and setup is not called.
    if (!self || !value) co_return;
    _setup.parameterEdited(shown.name, *value);
}

}  // namespace kestrix

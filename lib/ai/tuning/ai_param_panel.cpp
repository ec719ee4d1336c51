/*
 * Builds the list of parameters that a conversation touched and turns taps on it into pending
 * edits in the setup bloc. Any state change from the tuning, setup or parameters bloc leads to
 * refresh(), which computes the tile models and calls rebuild() only when they, the lock or the
 * focus differ. rebuild() replaces all tiles from the stored models, so a tile is not updated in
 * place; its buttons act on the row copied into it, and their effect returns through the setup
 * stream. Expansion and scroll position live in the panel, as they must outlast the tiles.
 */
#include "ai/tuning/ai_param_panel.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <charconv>

#include "ai/tuning/ai_answer_card.h"
#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_plain_label.h"
#include "ai/tuning/ai_suggestion_apply.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "core/flow_layout.h"
#include "parameters/parameter_edit_dialog.h"
#include "parameters/parameter_value_text.h"
#include "parameters/parameters_bloc.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/setup_parameters_source.h"

namespace kestrix {

namespace {

constexpr QRgb kGreen = 0xFF00E04B;
constexpr QRgb kAmber = 0xFFFFB300;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kBlue = 0xFF1E9BE9;
constexpr QRgb kCyan = 0xFF2BB5DA;
constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kLight = 0xFFE0E0E0;

// QColor::name() gives #rrggbb and drops the alpha, so kAmber becomes #ffb300.
QString css(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

// Rich text of pieces, each escaped, so texts from descriptions never read as markup.
struct Rich {
    QString html;
    Rich& add(const QString& text, QRgb color, bool strong = false) {
        // Escaping comes before the space replacement, or the ampersand of &nbsp; would itself be
        // escaped. Non-breaking spaces keep the double spaces around the arrow, which rich text
        // would fold into one. The three-argument arg() fills all places in one pass, so a "%1"
        // inside the text stays as it is.
        html += QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
                    .arg(css(color), strong ? QStringLiteral("font-weight:600;") : QString(),
                         text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
        return *this;
    }
};

QLabel* richLine(const Rich& rich, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(rich.html);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// The pointer leads into the row, so it must not outlive it.
const ParameterMeta* metaOf(const AiParamRow& row) { return row.meta ? &*row.meta : nullptr; }

QString valueText(const AiParamRow& row, double value) { return parameterValueText(row.type, metaOf(row), value); }

QString boundText(const AiParamRow& row, std::optional<double> bound) {
    return bound ? parameterNumberText(row.type, metaOf(row), *bound) : QStringLiteral("—");
}

// The shortest decimal form that reads back as the same number.
QString shortestDecimal(double value) {
    // 64 bytes hold the shortest form of any double. to_chars writes no terminating zero, so the
    // length comes from the end pointer: 2.5 gives three characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The row must have an issue, as it is read without a check. An unknown parameter gives empty
// text; the tile calls this only for rows with a current value.
QString issueText(const AiParamRow& row) {
    switch (*row.issue) {
        case AiSuggestionIssue::readOnly: return QStringLiteral("唯讀參數，無法修改");
        case AiSuggestionIssue::notInteger: return QStringLiteral("建議值不是整數，此參數只接受整數");
        case AiSuggestionIssue::belowMin:
            return QStringLiteral("建議值低於允許的最小值 ") + boundText(row, row.allowedMin());
        case AiSuggestionIssue::aboveMax:
            return QStringLiteral("建議值超過允許的最大值 ") + boundText(row, row.allowedMax());
        case AiSuggestionIssue::unknownParameter: break;
    }
    return {};
}

// A suggestion takes precedence over the source, so a row that is both suggested and related shows
// its risk.
QLabel* kindChip(const AiParamRow& row, QWidget* parent) {
    if (row.suggestion) {
        switch (row.suggestion->risk) {
            case AiRisk::low: return aiChip(QStringLiteral("建議・風險低"), QColor::fromRgba(kGreen), parent);
            case AiRisk::medium: return aiChip(QStringLiteral("建議・風險中"), QColor::fromRgba(kAmber), parent);
            case AiRisk::high: return aiChip(QStringLiteral("建議・風險高"), QColor::fromRgba(kRed), parent);
        }
    }
    return aiChip(row.source == AiParamSource::related ? QStringLiteral("參考") : QStringLiteral("回答中提到"),
                  QColor::fromRgba(kGrey), parent);
}

QPushButton* tileButton(AiIcon icon, const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(aiIcon(icon, QColor::fromRgba(kLight), 14), text, parent);
    button->setObjectName(name);
    // Inside a dialog, an auto-default button could be pressed by the Enter key; these act only
    // when chosen.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The header row of a tile: a tap expands or collapses it.
class TileHeader : public QWidget {
  public:
    // An empty tap function is allowed; the header then ignores clicks.
    TileHeader(std::function<void()> tap, QWidget* parent) : QWidget(parent), _tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && _tap) _tap();
    }

  private:
    std::function<void()> _tap;
};

// Opens the edit dialog; the returned value becomes a pending edit unless the setup holder
// was closed meanwhile.
QCoro::Task<void> editParameter(QWidget* parent, std::shared_ptr<VehicleConfigBloc> setup, ParameterEditInput input) {
    // Copied before the input is moved into the dialog call. The coroutine takes its arguments by
    // value because the button's handler returns while the dialog is still open; the shared
    // pointer keeps the setup bloc alive until then.
    const QString name = input.name;
    const std::optional<double> value = co_await showParameterEditDialog(parent, std::move(input));
    // No value means the dialog ended without an edit.
    if (!value || setup->isClosed()) co_return;
    setup->add(VehicleConfigParameterEdited{name, *value});
}

}  // namespace

std::vector<AiParamRow> aiTuningRows(const AiTuningState& state, const VehicleConfigState& setup,
                                     const ParametersBloc& parameters) {
    // The answers supply the names, the metadata their descriptions and limits, and the setup
    // state is passed along for the comparison with the vehicle's side.
    return collectConversationParams(state.answers(), parameters.state().metadata, setup);
}

AiParamTile::AiParamTile(const AiParamTileModel& model, const std::optional<QString>& lockReason, bool expanded,
                         bool focused, std::function<void()> toggle, std::shared_ptr<VehicleConfigBloc> setup,
                         QWidget* parent)
    : QFrame(parent), _row(model.row), _lockReason(lockReason), _setup(std::move(setup)) {
    // Refers to the tile's own copy, not to the caller's model, which may be gone when a button is
    // pressed.
    const AiParamRow& row = _row;
    setObjectName(QStringLiteral("ai-tile-") + row.key);
    // The selector by object name keeps the background and border on this frame and off its child
    // widgets. It must match the name set just above, or the tile loses its style.
    setStyleSheet(QStringLiteral("#ai-tile-%1{background:#232A36;border-radius:8px;border:%2;}")
                      .arg(row.key, focused ? QStringLiteral("2px solid ") + css(kBlue) : QStringLiteral("none")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);

    auto* header = new TileHeader(std::move(toggle), this);
    header->setObjectName(QStringLiteral("ai-tile-header-") + row.key);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    auto* name = new QLabel(row.key, header);
    name->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::DemiBold);
    name->setFont(mono);
    // Grey marks a parameter without a current value, in line with the message in the values row
    // below.
    name->setStyleSheet(QStringLiteral("color:%1;").arg(css(row.current ? kLight : kGrey)));
    headerRow->addWidget(name);
    headerRow->addWidget(kindChip(row, header));
    if (row.safetySensitive) headerRow->addWidget(aiChip(QStringLiteral("安全相關參數"), QColor::fromRgba(kRed), header));
    if (row.meta && row.meta->rebootRequired)
        headerRow->addWidget(aiChip(QStringLiteral("需重新開機"), QColor::fromRgba(kBlue), header));
    headerRow->addStretch(1);
    auto* arrow = new QLabel(header);
    arrow->setPixmap(aiIcon(expanded ? AiIcon::arrowUp : AiIcon::arrowDown, QColor::fromRgba(kGrey), 16).pixmap(16, 16));
    headerRow->addWidget(arrow);
    column->addWidget(header);

    if (row.meta && row.meta->shortDesc)
        column->addWidget(aiPlainLabel(*row.meta->shortDesc, kGrey, 12, this));

    auto* values = new QLabel(this);
    values->setObjectName(QStringLiteral("ai-tile-values"));
    if (!row.current) {
        values->setTextFormat(Qt::PlainText);
        values->setText(QStringLiteral("飛控沒有此參數"));
        values->setStyleSheet(QStringLiteral("color:%1;").arg(css(kGrey)));
        QFont font = values->font();
        font.setPixelSize(13);
        values->setFont(font);
    } else {
        Rich rich;
        rich.add(QStringLiteral("目前 "), kGrey).add(valueText(row, *row.current), kLight);
        if (row.pendingValue) {
            rich.add(QStringLiteral("  →  待寫 "), kGrey).add(valueText(row, *row.pendingValue), kAmber, true);
            if (model.undoing) rich.add(QStringLiteral("（回到上一個值）"), kAmber);
        }
        // The plain label is not in the layout yet, so it can be deleted at once. richLine makes
        // its own label, which therefore needs the object name again.
        delete values;
        values = richLine(rich, 13, this);
        values->setObjectName(QStringLiteral("ai-tile-values"));
    }
    column->addWidget(values);

    // Without a current value the earlier one is left out, even if the write history has it.
    if (row.current && model.previous) {
        auto* previous =
            aiPlainLabel(QStringLiteral("上次寫入前為 ") + valueText(row, *model.previous), kGrey, 11, this);
        previous->setObjectName(QStringLiteral("ai-tile-previous"));
        column->addWidget(previous);
    }
    if (row.suggestion) {
        Rich rich;
        const double suggested = row.suggestion->suggestedValue;
        // A suggestion refused for not being whole is shown as the raw number, so that the
        // fraction behind the refusal stays visible: 2.5 reads as 2.5 and does not go through the
        // parameter's own formatting.
        rich.add(QStringLiteral("建議 "), kGrey)
            .add(row.issue == AiSuggestionIssue::notInteger ? shortestDecimal(suggested) : valueText(row, suggested),
                 kCyan, true);
        const AiSuggestionStatus status = row.status();
        // Other statuses add no note here; a suggestion that fails a check is explained by the
        // issue line below.
        if (status == AiSuggestionStatus::inPlace) rich.add(QStringLiteral("（飛控已是此值）"), kGreen);
        if (status == AiSuggestionStatus::pending) rich.add(QStringLiteral("（已加入待寫）"), kAmber);
        auto* suggestion = richLine(rich, 13, this);
        suggestion->setObjectName(QStringLiteral("ai-tile-suggestion"));
        column->addWidget(suggestion);
    }
    // When the parameter is missing, the values row has already said so, and a second message
    // would add nothing.
    if (row.issue && row.current) {
        auto* issue = aiPlainLabel(issueText(row), kRed, 12, this);
        issue->setObjectName(QStringLiteral("ai-tile-issue"));
        column->addWidget(issue);
    }
    // These details are built only for an open tile. Toggling therefore needs a rebuild, as there
    // are no hidden labels to show.
    if (expanded) {
        column->addSpacing(4);
        if (row.suggestion && !row.suggestion->function.isEmpty())
            column->addWidget(
                aiPlainLabel(QStringLiteral("功能：") + row.suggestion->function, kLight, 12, this, true));
        if (row.suggestion && !row.suggestion->reason.isEmpty())
            column->addWidget(
                aiPlainLabel(QStringLiteral("建議原因：") + row.suggestion->reason, kLight, 12, this, true));
        if (row.relatedReason)
            column->addWidget(
                aiPlainLabel(QStringLiteral("參考原因：") + *row.relatedReason, kLight, 12, this, true));
        if (row.meta && row.meta->longDesc)
            column->addWidget(aiPlainLabel(*row.meta->longDesc, kGrey, 12, this, true));
        // One known limit is enough for the line; the other then shows as a dash.
        if (row.current && row.meta && (row.meta->min || row.meta->max)) {
            QString range = QStringLiteral("範圍 ") + boundText(row, row.meta->min) + QStringLiteral(" – ") +
                            boundText(row, row.meta->max);
            if (row.meta->units && !row.meta->units->isEmpty()) range += QStringLiteral(" ") + *row.meta->units;
            column->addWidget(aiPlainLabel(range, kGrey, 12, this));
        }
        if (row.current && row.meta && row.meta->defaultValue)
            column->addWidget(aiPlainLabel(QStringLiteral("預設 ") + valueText(row, *row.meta->defaultValue),
                                           kGrey, 12, this));
    }

    // Rows without a current value end here with no buttons. The edit handler below relies on this
    // when it reads the current value without a check.
    if (!row.current) return;
    const bool locked = _lockReason.has_value();
    const bool readOnly = row.meta && row.meta->readOnly;
    auto* buttons = new QWidget(this);
    auto* flow = new FlowLayout(buttons, 6, 6);
    if (row.suggestion) {
        auto* apply = tileButton(AiIcon::check, QStringLiteral("套用建議"), QStringLiteral("ai-apply-") + row.key, buttons);
        // The lock and the row's own verdict must both allow it. The state is fixed when the tile
        // is built, so a change of either arrives with a new tile.
        apply->setEnabled(!locked && row.canApplySuggestion());
        connect(apply, &QPushButton::clicked, this, [this] { applyAiSuggestion(*_setup, _row); });
        flow->addWidget(apply);
    }
    auto* editButton = tileButton(AiIcon::edit, readOnly ? QStringLiteral("檢視…") : QStringLiteral("編輯…"),
                                  QStringLiteral("ai-edit-") + row.key, buttons);
    // A read-only parameter can still be opened during a lock, since its button is for viewing.
    editButton->setEnabled(!locked || readOnly);
    // The dialog's parent is the window, not this tile: a refresh can delete the tile while the
    // dialog is open and would take a child dialog with it. All inputs are copied into the call
    // for the same reason.
    connect(editButton, &QPushButton::clicked, this, [this] {
        editParameter(window(), _setup,
                      ParameterEditInput{.name = _row.key,
                                         .value = *_row.current,
                                         .type = _row.type,
                                         .meta = _row.meta,
                                         .pending = _row.pendingValue,
                                         .lockedReason = _lockReason});
    });
    flow->addWidget(editButton);
    // The revert button exists only while there is a pending edit to take back.
    if (row.pendingValue) {
        auto* revert = tileButton(AiIcon::undo, QStringLiteral("還原"), QStringLiteral("ai-revert-") + row.key, buttons);
        revert->setEnabled(!locked);
        connect(revert, &QPushButton::clicked, this, [this] { revertAiPendingEdit(*_setup, _row); });
        flow->addWidget(revert);
    }
    // Needs an earlier value from the write history and a parameter that can be written. The label
    // carries that value, so the user sees the result before pressing.
    if (model.previous && !readOnly) {
        auto* back = tileButton(AiIcon::restore,
                                QStringLiteral("回到上一個值 (") + valueText(row, *model.previous) + QStringLiteral(")"),
                                QStringLiteral("ai-previous-") + row.key, buttons);
        // Disabled while the undo is already pending, so it cannot be asked for twice.
        back->setEnabled(!locked && !model.undoing);
        connect(back, &QPushButton::clicked, this, [this] { undoAiParamWrite(*_setup, _row); });
        flow->addWidget(back);
    }
    column->addWidget(buttons);
}

// The order matters: the labels and the scroll area must exist before the first refresh() fills
// them, and the subscriptions come last so that the listeners meet a finished panel. The two blocs
// held by reference must outlive the panel.
AiParamPanel::AiParamPanel(AiTuningBloc& bloc, std::shared_ptr<VehicleConfigBloc> setup, ParametersBloc& parameters,
                           QWidget* parent)
    : QWidget(parent), _bloc(bloc), _setup(std::move(setup)), _parameters(parameters) {
    setObjectName(QStringLiteral("ai-param-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(4);
    _title = aiPlainLabel(QString(), kLight, 14, this);
    _title->setObjectName(QStringLiteral("ai-panel-title"));
    QFont font = _title->font();
    font.setWeight(QFont::DemiBold);
    _title->setFont(font);
    column->addWidget(_title);
    _lock = aiPlainLabel(QString(), kRed, 12, this);
    _lock->setObjectName(QStringLiteral("ai-panel-lock"));
    column->addWidget(_lock);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("ai-panel-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar, long texts have to wrap within the panel's width.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);

    // Created while a parameter is focused (the tabbed layout's parameter tab): focus it once.
    const AiTuningState& state = _bloc.state();
    // Taking over the current serial keeps the listener from focusing again on a request that is
    // already handled here.
    _focusSerial = state.focusSerial;
    // Inserted before the first build, so that the tile is created open.
    if (state.focusedParam) _expanded.insert(*state.focusedParam);
    refresh();
    if (state.focusedParam) scrollTo(*state.focusedParam);
    _tuningSubscription = _bloc.stream().listen([this](const AiTuningState& next) {
        // Refreshing first brings the models up to date, so a parameter from the answer that has
        // just arrived has its tile before focus() looks for it.
        refresh();
        // The serial is compared, not the name, so a new request for the same parameter scrolls to
        // it again. States with an unchanged serial leave the scroll position to the user.
        if (next.focusSerial != _focusSerial) {
            _focusSerial = next.focusSerial;
            if (next.focusedParam) focus(*next.focusedParam);
        }
    });
    _setupSubscription = _setup->stream().listen([this](const VehicleConfigState&) { refresh(); });
    _parametersSubscription = _parameters.stream().listen([this](const ParametersState&) { refresh(); });
}

// Gives null for a name without a tile. The pointer is good only until the next rebuild.
QWidget* AiParamPanel::tile(const QString& name) const { return _tiles.value(name); }

void AiParamPanel::refresh() {
    const VehicleConfigState& setup = _setup->state();
    const AiTuningState& state = _bloc.state();
    std::vector<AiParamTileModel> models;
    for (AiParamRow& row : aiTuningRows(state, setup, _parameters)) {
        // Copied because the row is moved into the model before the other two fields are looked up
        // by this key.
        const QString key = row.key;
        models.push_back(AiParamTileModel{std::move(row), setup.previousValue(key), setup.undoing.contains(key)});
    }
    const std::optional<QString> lock = parameterEditLockedReason(parameterSetupStateOf(setup));
    // The streams also report changes that do not touch this panel; returning here spares the
    // tiles and their layout. The check for a body makes the first call build even when there are
    // no rows, so that the empty hint appears.
    if (_body && models == _models && lock == _lockReason && state.focusedParam == _focused) return;
    _models = std::move(models);
    _lockReason = lock;
    _focused = state.focusedParam;
    rebuild();
}

// Works from the stored models, lock and focus without asking the blocs, so a toggle or a focus
// can call it directly. Both of those change _expanded, which refresh() does not compare.
void AiParamPanel::rebuild() {
    _title->setText(QStringLiteral("本次對話的參數 (%1)").arg(_models.size()));
    _lock->setVisible(_lockReason.has_value());
    _lock->setText(_lockReason.value_or(QString()));
    // Read before the old body is taken out, as the bar's range follows the widget in the scroll
    // area.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The map must not keep pointers to tiles that are about to be deleted.
    _tiles.clear();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 4, 12);
    column->setSpacing(8);
    if (_models.empty()) {
        auto* empty = aiPlainLabel(
            QStringLiteral("提問後，Claude 分析到的參數會列在這裡，可直接查看目前值、套用建議、修改或還原。"),
            kGrey, 13, body);
        empty->setObjectName(QStringLiteral("ai-panel-empty"));
        column->addWidget(empty);
    }
    // Every tile is built at once, so any of them can be scrolled to.
    for (const AiParamTileModel& model : _models) {
        const QString key = model.row.key;
        auto toggle = [this, key] {
            // remove() tells whether the key was there, so one line serves both ways: an open tile
            // is closed, and a closed one is added.
            if (!_expanded.remove(key)) _expanded.insert(key);
            // Queued so that the header's mouse event ends before its tile is replaced. With the
            // panel as context, the call is dropped if the panel is destroyed first.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        };
        auto* tile = new AiParamTile(model, _lockReason, _expanded.contains(key), _focused == key, toggle, _setup, body);
        _tiles.insert(key, tile);
        column->addWidget(tile);
    }
    // Takes up the spare height, so a few tiles stay at the top instead of spreading out.
    column->addStretch(1);
    // The old tiles go later: a tap inside one of them may be what led here.
    if (QWidget* old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The scroll area takes ownership of the new body. It would delete a body still in place at
    // once, which is why the old one was taken out first.
    _scroll->setWidget(body);
    _body = body;
    // The bar limits the value to its range, so a shorter list ends at its new bottom.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

void AiParamPanel::focus(const QString& name) {
    // Inserts and does not toggle, so a tile that is already open stays open.
    _expanded.insert(name);
    // Set before the build for the blue border. It also matches the focus in the bloc's state, so
    // the next refresh() sees no difference.
    _focused = name;
    rebuild();
    scrollTo(name);
}

void AiParamPanel::scrollTo(const QString& name) {
    // After the next layout pass, when the tile has its place.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            // Looked up when the call runs, not when it is queued, because a rebuild in between
            // replaces the tiles. A name without a row ends quietly here.
            QWidget* target = _tiles.value(name);
            if (!target) return;
            // The new tiles must have their places and the scroll range its size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Sets the tiles' positions now; the target's y below would otherwise be that of an
            // unplaced widget.
            _body->layout()->activate();
            QScrollBar* bar = _scroll->verticalScrollBar();
            // Leaves a tenth of the visible height above the tile: at y 900 in a viewport of 600,
            // the bar goes to 840.
            const int top = target->y() - int(_scroll->viewport()->height() * 0.1);
            auto* animation = new QPropertyAnimation(bar, "value", this);
            animation->setDuration(250);
            animation->setStartValue(bar->value());
            // Clamped because tiles near either end cannot reach that place: the first would give
            // a negative value, and the last can lie beyond the maximum.
            animation->setEndValue(std::clamp(top, bar->minimum(), bar->maximum()));
            // The animation deletes itself when it ends, so repeated focusing does not pile up
            // children on the panel.
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        },
        Qt::QueuedConnection);
}

}  // namespace kestrix

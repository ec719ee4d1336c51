/*
 * Shows the arming checks as a scrolling column: a status bar with bulk buttons, then a card for
 * each check with its state, purpose and risk. follow() runs once at construction and again for
 * each state from the bloc; it condenses the state into a Shown snapshot and calls rebuild() only
 * when that differs from the last one. rebuild() makes a fresh panel through arduCards or
 * px4Cards, which fill Card values and pass them to card(). Edits travel the other way, as
 * parameter edits sent to the bloc, whose new state then arrives through follow().
 */
#include "vehicle_setup/arming/arming_checks_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/panel_refresh.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/controls/setup_icons.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

using setup_colors::kGreen;
using setup_colors::kAmber;
using setup_colors::kRed;
using setup_colors::kGrey;

// The cards' check boxes are drawn larger than the panels' ones.
constexpr double kCheckScale = 1.1;

// Gives the #rrggbb form, which carries no alpha, for style sheets and HTML spans.
QString hex(QRgb c) { return QColor(c).name(); }

// The alpha is passed separately because QColor built from a QRgb ignores the alpha in it.
QString tint(QRgb c, double alpha) {
    const QColor q(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

// The switch has no default label, so a compiler can warn when a new risk is left out; the last
// return only serves values outside the enumerators.
QRgb riskColor(ArmingCheckRisk risk) {
    switch (risk) {
        case ArmingCheckRisk::high:
            return kRed;
        case ArmingCheckRisk::medium:
            return kAmber;
        case ArmingCheckRisk::low:
            return kGrey;
    }
    return kGrey;
}

// Lays a header's trailing part (tags, buttons) beside its leading part while the frame is at
// least 470 wide, and on a line of its own below it when narrower.
class NarrowSwitch final : public QObject {
  public:
    static constexpr int kWideFrom = 470;

    // Create it only once both parts are in the header, the leading one at index 0, because apply
    // may run at once and addresses them there. The frame owns this object as its QObject parent,
    // so callers don't keep the pointer.
    NarrowSwitch(QWidget* frame, QBoxLayout* header, QLayout* trailing, Qt::Alignment narrowAlignment)
        : QObject(frame), _header(header), _trailing(trailing), _narrowAlignment(narrowAlignment) {
        frame->installEventFilter(this);
        apply(frame->width());
    }

  protected:
    // The filter is installed on the frame alone, which makes the cast to QWidget valid. Returning
    // false lets the frame handle the resize itself as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply(static_cast<QWidget*>(watched)->width());
        return false;
    }

  private:
    void apply(int width) {
        const bool wide = width >= kWideFrom;
        const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // A resize that stays on one side of the limit ends here, so the layout changes only on a
        // crossing: 480 to 471 does nothing, 471 to 469 stacks the two parts.
        if (_header->direction() == direction) return;
        _header->setDirection(direction);
        // The leading part takes the spare width beside the trailing one, never spare height.
        _header->setStretch(0, wide ? 1 : 0);
        // Beside the leading part no alignment is needed. Stacked, the trailing part gets the full
        // width, and the caller's alignment holds it to one side: left for a card's tags, right
        // for the status bar's buttons.
        _header->setAlignment(_trailing, wide ? Qt::Alignment() : _narrowAlignment);
    }

    // Not owned: both layouts belong to the layout tree of the frame.
    QBoxLayout* _header;
    QLayout* _trailing;
    Qt::Alignment _narrowAlignment;
};

// Text, fill and border derive from one colour, at full strength, 0.15 and 0.6, so a caller
// chooses only the colour that carries the meaning.
QLabel* tag(const QString& text, QRgb color) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color:%1; background:%2; border:1px solid %3; border-radius:3px;"
                                        "padding:1px 5px; font-size:10.5px;")
                             .arg(hex(color), tint(color, 0.15), tint(color, 0.6)));
    return label;
}

// The label is rich text, so both strings are escaped first; a "<" in them would otherwise be read
// as markup. The three-argument arg() fills all places in one pass, so a percent sign within the
// text can't be taken for a placeholder. Without a labelColor the label is grey.
QLabel* line(const QString& label, const QString& text, std::optional<QRgb> labelColor) {
    auto* l =
        new QLabel(QStringLiteral("<span style='color:%1; font-weight:600'>%2：</span>%3")
                       .arg(hex(labelColor.value_or(kGrey)), label.toHtmlEscaped(), text.toHtmlEscaped()));
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

// What card() needs for one check, filled in by arduCards or px4Cards. main goes into the header
// and must be set; second is an optional row above the purpose and risk lines. Both widgets belong
// to the card's frame once its layouts take them.
struct Card {
    ArmingCheckText text;
    QString caption;
    ArmingCheckLevel level = ArmingCheckLevel::off;
    bool pending = false;
    QWidget* main = nullptr;
    QWidget* second = nullptr;
};

QWidget* card(const Card& c) {
    const QRgb risk = riskColor(c.text.level);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("checkCard"));
    // The #checkCard selector confines background and border to the frame; without it the child
    // labels would take them on too. Only a check that is off gets the coloured left edge, in the
    // colour of its risk.
    frame->setStyleSheet(
        QStringLiteral("#checkCard { background:#1E2124; border-radius:4px; border-left:%1; }")
            .arg(c.level == ArmingCheckLevel::off ? QStringLiteral("3px solid ") + hex(risk)
                                                  : QStringLiteral("0px")));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto* header = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* lead = new QHBoxLayout;
    lead->addWidget(c.main);
    auto* caption = new QLabel(c.caption);
    caption->setStyleSheet(QStringLiteral("color:%1; font-size:10.5px;").arg(hex(kGrey)));
    // Ignoring the width hint lets a long parameter name be cut off instead of forcing the card
    // wider; the minimum of 24 keeps the start of it visible.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caption->setMinimumWidth(24);
    lead->addWidget(caption, 1);
    header->addLayout(lead, 1);
    auto* tags = new QHBoxLayout;
    tags->setObjectName(QStringLiteral("cardTags"));
    if (c.pending) tags->addWidget(tag(QStringLiteral("待套用"), kAmber));
    switch (c.level) {
        case ArmingCheckLevel::enforce:
            tags->addWidget(tag(QStringLiteral("已啟用"), kGreen));
            break;
        case ArmingCheckLevel::warn:
            tags->addWidget(tag(QStringLiteral("僅警告"), kAmber));
            break;
        case ArmingCheckLevel::off:
            tags->addWidget(tag(QStringLiteral("已停用"), risk));
            break;
    }
    const QString riskText = c.text.level == ArmingCheckRisk::high     ? QStringLiteral("高風險")
                             : c.text.level == ArmingCheckRisk::medium ? QStringLiteral("中風險")
                                                                       : QStringLiteral("低風險");
    tags->addWidget(tag(riskText, risk));
    header->addLayout(tags);
    column->addLayout(header);
    new NarrowSwitch(frame, header, tags, Qt::AlignLeft);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(28, 0, 0, 0);
    if (c.second) body->addWidget(c.second);
    body->addWidget(line(QStringLiteral("檢查目的"), c.text.purpose, std::nullopt));
    body->addWidget(line(QStringLiteral("停用風險"), c.text.risk,
                         c.level == ArmingCheckLevel::off ? std::optional(risk) : std::nullopt));
    // Attaching body to the frame's layout is also what makes the labels and the second row
    // children of the frame.
    column->addLayout(body);
    return frame;
}

// The icon is painted in an explicit colour, so the disabled look has to be painted in as well, by
// lowering the ink's alpha to 0.4. That holds only for the state given here: a later setEnabled
// would not repaint it.
QPushButton* actionButton(const QString& text, SetupIcon icon, bool enabled, bool danger) {
    auto* b = new QPushButton(text);
    b->setEnabled(enabled);
    QColor ink = danger ? QColor(kRed) : QColor(0xE6, 0xE6, 0xE6);
    if (!enabled) ink.setAlphaF(0.4);
    b->setIcon(setupIcon(icon, ink, 18));
    if (danger) b->setStyleSheet(QStringLiteral("QPushButton { color:%1; }").arg(hex(kRed)));
    return b;
}

// The shield of the status bar, with a check mark or an exclamation mark.
QLabel* statusIcon(QRgb color, bool allActive) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("statusIcon"));
    icon->setFixedSize(22, 22);
    icon->setPixmap(setupIcon(allActive ? SetupIcon::verifiedUser : SetupIcon::gppMaybe, QColor(color), 22)
                        .pixmap(22, 22));
    return icon;
}

// The buttons arrive without a parent and become children of the frame when their layout joins the
// header. Their click handlers are connected by the caller and not here.
QWidget* statusBarWidget(QRgb color, bool allActive, const QString& summary, const QString& hint,
                         const QList<QPushButton*>& buttons) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("statusBar"));
    frame->setStyleSheet(
        QStringLiteral("#statusBar { background:#1E2124; border-left:3px solid %1; border-radius:4px; }")
            .arg(hex(color)));
    auto* header = new QBoxLayout(QBoxLayout::LeftToRight, frame);
    auto* row = new QHBoxLayout;
    header->addLayout(row, 1);
    row->addWidget(statusIcon(color, allActive), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* s = new QLabel(summary);
    s->setObjectName(QStringLiteral("summary"));
    s->setStyleSheet(QStringLiteral("color:%1; font-weight:600; font-size:13px;").arg(hex(color)));
    auto* h = new QLabel(hint);
    h->setWordWrap(true);
    h->setStyleSheet(QStringLiteral("color:%1; font-size:10.5px;").arg(hex(kGrey)));
    texts->addWidget(s);
    texts->addWidget(h);
    row->addLayout(texts, 1);
    auto* actions = new QHBoxLayout;
    actions->setObjectName(QStringLiteral("statusActions"));
    for (auto* b : buttons) actions->addWidget(b);
    header->addLayout(actions);
    new NarrowSwitch(frame, header, actions, Qt::AlignRight);
    return frame;
}

}  // namespace

// Cancel is both the default and the escape button, so pressing Enter or Esc straight away leaves
// the checks on. The object name on the accept button is what confirmDisableAll compares to
// recognise a yes, so the two must change together. The caller runs the box and disposes of it.
QMessageBox* disableAllChecksDialog(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("確定停用全部解鎖前檢查？"));
    box->setText(QStringLiteral(
        "停用後，即使感測器異常、GPS 未定位、供電異常或電量不足，飛控也可能允許解鎖，可能導致載具失控或墜機。"
        "\n\n建議只在測試台上暫時使用，測試完畢請恢復。變更會先列在下方待套用清單，按「套用」後才會寫入飛控"
        "。"));
    auto* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    auto* yes = box->addButton(QStringLiteral("全部停用"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("disableAll"));
    yes->setStyleSheet(QStringLiteral("color:%1;").arg(hex(kRed)));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

// confirmDisableAll is set to the message box here but is a callable member, so another way of
// asking can be put in its place.
ArmingChecksView::ArmingChecksView(VehicleConfigBloc* bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    confirmDisableAll = [](QWidget* parent) {
        // The view, and the box with it, may go while the question is open.
        QPointer<QMessageBox> box = disableAllChecksDialog(parent);
        box->exec();
        // A box deleted while it was open counts as a refusal.
        if (!box) return false;
        const bool yes =
            box->clickedButton() && box->clickedButton()->objectName() == QStringLiteral("disableAll");
        // Its parent would otherwise keep every finished box until the view goes. The answer is
        // read first, since it comes from the box.
        box->deleteLater();
        return yes;
    };
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _loading = new QLabel(QStringLiteral("正在讀取參數…"), this);
    _loading->setAlignment(Qt::AlignCenter);
    _layout->addWidget(_loading);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("armingScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _column = new QWidget;
    auto* column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    _scroll->setWidget(_column);
    _layout->addWidget(_scroll);
    // Shows the present state without waiting for the bloc to emit one. It has to come after the
    // widgets above are created, because rebuild() uses _loading, _scroll and _column.
    follow();
    _subscription = _bloc->stream().listen([this](const VehicleConfigState&) { follow(); });
}

// On false a caller must return without touching the view, which may no longer exist. On true the
// view is alive and _shown holds a value.
bool ArmingChecksView::askDisableAll() {
    QPointer<ArmingChecksView> self(this);
    // The copy keeps the callable alive while it runs: if the view is destroyed during the
    // question, the member goes with it.
    const auto confirm = confirmDisableAll;
    const bool yes = confirm(this);
    // self is tested first, so _shown is never read from a destroyed view.
    return self && yes && _shown;
}

// Everything the page draws from has to be in Shown. A state that differs only in other respects
// compares equal and leaves the page alone; a new input left out of Shown would not cause a
// redraw.
void ArmingChecksView::follow() {
    const VehicleConfigState& state = _bloc->state();
    Shown shown;
    shown.loading = state.status == VehicleConfigStatus::loading;
    shown.armed = state.armed;
    shown.canEdit = state.canEdit();
    shown.config = armingChecksOf(state);
    // Taken from state.params and not from the config, so that arduCards can compare the two check
    // by check. For the other kinds of config vehicleValue stays unset.
    if (const auto* ardu = std::get_if<ArduPilotArmingChecksConfig>(&shown.config))
        shown.vehicleValue = state.params[ardu->field.name];
    for (const auto& [name, value] : state.pending) shown.pending << name;
    if (_shown == shown) return;
    // Must be stored before rebuild(), since that method, arduCards and px4Cards all read their
    // data from *_shown.
    _shown = shown;
    rebuild();
}

// Needs _shown to be set. While loading, an earlier panel is only hidden and _content is kept, so
// the next rebuild can refresh it.
void ArmingChecksView::rebuild() {
    const Shown& s = *_shown;
    _loading->setVisible(s.loading);
    _scroll->setVisible(!s.loading);
    if (s.loading) return;
    auto* inner = new QWidget;
    inner->setMaximumWidth(820);
    auto* column = new QVBoxLayout(inner);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->setSpacing(8);
    if (s.armed) {
        auto* banner = new QLabel(QStringLiteral("⚠ 載具已解鎖，參數無法修改。上鎖後即可操作。"));
        banner->setStyleSheet(QStringLiteral("background:%1; color:%2; padding:8px; border-radius:4px;")
                                  .arg(tint(kRed, 0.15), hex(kRed)));
        column->addWidget(banner);
    }
    const bool px4 = std::holds_alternative<Px4ArmingChecksConfig>(s.config);
    auto* description = new QLabel(
        px4 ? QStringLiteral(
                  "解鎖前檢查會在馬達解鎖前確認定位、電源、硬體等狀態，未通過時飛控會拒絕解鎖並回報原因。PX4 "
                  "的每一項檢查各由一個參數控制，部分項目可設為「僅警告」：仍會提示問題，但不阻止解鎖。感測器"
                  "校正、"
                  "遙控器等基本檢查是飛控固定執行的，無法在此關閉。部分項目 PX4 "
                  "預設就是停用或僅警告，請依載具的硬體與用途調整，不需要的項目（例如沒有安全開關、ESC "
                  "不支援遙測）啟用後會無法解鎖。")
            : QStringLiteral("解鎖前檢查會在馬達解鎖前確認感測器、遙控器、電源等狀態，任何一項未通過，飛控就"
                             "會拒絕解鎖並回報原"
                             "因。建議全部保持啟用；只有在測試台上、或已確認原因的情況下，才暫時停用個別項目"
                             "，測試完畢請恢復"
                             "。即使全部停用，飛控仍會保留少數無法關閉的強制檢查。"));
    description->setWordWrap(true);
    column->addWidget(description);
    if (const auto* ardu = std::get_if<ArduPilotArmingChecksConfig>(&s.config)) {
        column->addWidget(arduCards(*ardu, inner));
    } else if (const auto* p = std::get_if<Px4ArmingChecksConfig>(&s.config)) {
        column->addWidget(px4Cards(*p, inner));
    } else {
        auto* none = new QLabel(QStringLiteral("這架載具沒有回報解鎖前檢查相關參數。"));
        none->setStyleSheet(QStringLiteral("color:%1;").arg(hex(kGrey)));
        column->addWidget(none);
    }
    // One scroll area for the whole visit: a tick keeps the list where the operator left it.
    if (_content) {
        // Whatever refreshPanel returns is the panel to pass in next time, so _content has to take
        // it. On the first build there is nothing to refresh, and inner goes straight into the
        // column.
        _content = refreshPanel(_content, inner);
    } else {
        _content = inner;
        _column->layout()->addWidget(inner);
    }
}

// All cards edit the same parameter, so each check box carries complete masks from valueFor and
// not single bits. With a run mask of 1, the compass card gets 1 as its on value and -6 as its off
// value.
QWidget* ArmingChecksView::arduCards(const ArduPilotArmingChecksConfig& config, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const Shown& s = *_shown;
    // Without a value there is no mask to work from, so the bulk buttons stay disabled even when
    // the state allows editing.
    const bool editable = s.canEdit && config.field.value.has_value();
    const int n = config.enabledCount();
    const int t = static_cast<int>(config.checks.size());
    // Green needs all listed checks on, amber at least one, red none. A missing value also ends up
    // red, because enabledCount is then 0.
    const QRgb color = config.allEnabled() ? kGreen : n > 0 ? kAmber : kRed;
    const QString summary = config.allEnabled() ? QStringLiteral("全部檢查已啟用（%1 / %2）").arg(n).arg(t)
                            : n > 0 ? QStringLiteral("已啟用 %1 / %2 項，%3 項停用").arg(n).arg(t).arg(t - n)
                                    : QStringLiteral("全部檢查已停用（0 / %1）").arg(t);
    const QString hint = config.mask == ArmingCheckMask::skip
                             ? QStringLiteral("對應參數 ARMING_SKIPCHK（設定要略過的檢查，0 = 不略過）")
                             : QStringLiteral("對應參數 ARMING_CHECK（設定要執行的檢查，1 = 全部）");
    auto* allOn = actionButton(QStringLiteral("全部啟用"), SetupIcon::doneAll, editable && !config.allEnabled(), false);
    auto* allOff = actionButton(QStringLiteral("全部停用"), SetupIcon::removeModerator, editable && !config.allDisabled(), true);
    // The buttons outlive the configuration they were built from: they read the latest one.
    connect(allOn, &QPushButton::clicked, this, [this] {
        // If the config has become another kind since the button was made, get_if returns null and
        // the click does nothing.
        if (const auto* c = std::get_if<ArduPilotArmingChecksConfig>(&_shown->config))
            _bloc->add(VehicleConfigParameterEdited{c->field.name, c->allOnValue()});
    });
    connect(allOff, &QPushButton::clicked, this, [this] {
        // The question comes before the config is read, because new states can pass through
        // follow() while the dialog is open.
        if (!askDisableAll()) return;
        if (const auto* c = std::get_if<ArduPilotArmingChecksConfig>(&_shown->config))
            _bloc->add(VehicleConfigParameterEdited{c->field.name, c->allOffValue()});
    });
    column->addWidget(statusBarWidget(color, config.allEnabled(), summary, hint, {allOn, allOff}));
    for (const auto& check : config.checks) {
        Card c;
        c.text = armingCheckText(check.bit, check.label);
        c.caption = check.label;
        const bool on = config.isEnabled(check.bit);
        c.level = on ? ArmingCheckLevel::enforce : ArmingCheckLevel::off;
        // Testing the parameter's name would mark all cards at once, as they share it. Comparing
        // bit by bit marks only real changes: with 1 on the vehicle and -6 edited, only compass
        // differs.
        c.pending = on != config.isEnabledAt(s.vehicleValue, check.bit);
        // Both masks are computed from the current value, so they are out of date once another bit
        // changes. That edit also changes the config in Shown, which makes follow() rebuild the
        // cards.
        auto* main = new ConfigLimitCheck(_bloc, config.field, c.text.title, config.valueFor(check.bit, true),
                                          config.valueFor(check.bit, false), on, kCheckScale);
        main->setObjectName(QStringLiteral("check-%1").arg(check.bit));
        c.main = main;
        column->addWidget(card(c));
    }
    return box;
}

// Each check has its own parameter, so a card's edit leaves the others as they are. Checks with a
// warn value get three radio options, the rest a check box.
QWidget* ArmingChecksView::px4Cards(const Px4ArmingChecksConfig& config, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const Shown& s = *_shown;
    const int e = config.count(ArmingCheckLevel::enforce);
    const int w = config.count(ArmingCheckLevel::warn);
    const int o = config.count(ArmingCheckLevel::off);
    const bool allActive = o == 0 && w == 0;
    // allOff is tested first because an empty list satisfies both conditions. Green allows no
    // check at warn or off, so a vehicle at its defaults shows amber if it lists COM_ARM_WO_GPS,
    // whose default is warn.
    const QRgb color = config.allOff() ? kRed : allActive ? kGreen : kAmber;
    const QString summary = QStringLiteral("禁止解鎖 %1 項・僅警告 %2 項・停用 %3 項").arg(e).arg(w).arg(o);
    const QString hint =
        config.atDefaults()
            ? QStringLiteral("目前為 PX4 預設值。每一項各由一個參數控制，參數名稱標示在項目名稱旁。")
            : QStringLiteral("每一項各由一個參數控制，參數名稱標示在項目名稱旁。");
    auto* restore = actionButton(QStringLiteral("恢復預設"), SetupIcon::settingsBackupRestore, s.canEdit && !config.atDefaults(), false);
    auto* allOff = actionButton(QStringLiteral("全部停用"), SetupIcon::removeModerator, s.canEdit && !config.allOff(), true);
    connect(restore, &QPushButton::clicked, this, [this] {
        const auto* config = std::get_if<Px4ArmingChecksConfig>(&_shown->config);
        if (!config) return;
        // Uses the same rounding as atDefaults, so parameters already at their default get no
        // edit. Checks without a value are passed over.
        for (const auto& check : config->checks)
            if (check.field.value && roundedInteger(*check.field.value) != roundedInteger(check.byDefault))
                _bloc->add(VehicleConfigParameterEdited{check.field.name, check.byDefault});
    });
    connect(allOff, &QPushButton::clicked, this, [this] {
        if (!askDisableAll()) return;
        const auto* config = std::get_if<Px4ArmingChecksConfig>(&_shown->config);
        if (!config) return;
        // Compares with the exact off value and not with the level: COM_CPU_MAX at 0 already
        // counts as off, yet still gets an edit to -1.
        for (const auto& check : config->checks)
            if (check.field.value && *check.field.value != check.off)
                _bloc->add(VehicleConfigParameterEdited{check.field.name, check.off});
    });
    column->addWidget(statusBarWidget(color, allActive, summary, hint, {restore, allOff}));
    for (const auto& check : config.checks) {
        Card c;
        c.text = px4ArmingCheckText(check.field.name);
        c.caption = check.field.name;
        // A check without a value is drawn as off, although count() includes it in none of the
        // three totals in the summary.
        c.level = check.level().value_or(ArmingCheckLevel::off);
        // The name is enough here, unlike in arduCards, because no two PX4 checks share a
        // parameter.
        c.pending = s.pending.contains(check.field.name);
        if (!check.warn) {
            // The on value is the table's enforce number, so an own limit isn't remembered:
            // COM_CPU_MAX at 80 goes to -1 when switched off and to 95 when switched on again.
            c.main = new ConfigLimitCheck(_bloc, check.field, c.text.title, check.enforce, check.off,
                                          c.level != ArmingCheckLevel::off, kCheckScale);
            // The number can be edited only while the check is on. When it is off the parameter
            // holds a marker such as -1, which is no limit and lies below the field's minimum.
            if (check.threshold && c.level == ArmingCheckLevel::enforce) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                h->addWidget(new QLabel(QStringLiteral("門檻：")));
                auto* number = new ConfigNumberField(_bloc, check.field, 70);
                h->addWidget(number);
                h->addStretch(1);
                c.second = row;
            }
        } else {
            // A check box can't express three levels, so the header gets a plain title and the
            // choice moves to the row of radio options below it.
            auto* title = new QLabel(c.text.title);
            title->setStyleSheet(QStringLiteral("font-size:12.5px; font-weight:600;"));
            c.main = title;
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            const std::pair<const char*, double> options[] = {
                {"停用", check.off}, {"僅警告", *check.warn}, {"禁止解鎖", check.enforce}};
            for (const auto& [label, value] : options) {
                // Compares levels and not numbers, so an option is marked even for a value outside
                // the three: COM_ARM_SDCARD at 3 counts as enforce and marks the last one. Without
                // a value, the off option is marked.
                const bool selected = check.levelAt(value) == c.level;
                auto* option =
                    new ConfigRadioOption(_bloc, check.field, QString::fromUtf8(label), value, selected);
                option->setFixedWidth(104);
                h->addWidget(option);
            }
            h->addStretch(1);
            c.second = row;
        }
        column->addWidget(card(c));
    }
    return box;
}

}  // namespace kestrix

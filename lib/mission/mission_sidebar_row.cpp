/*
 * Builds one collapsible row of the mission sidebar: a header with title and delete button above a
 * body with three tabbed pages of fields. Values come in through setContent, which stores them and
 * lets refresh push them into the widgets. A change made by the operator goes out through edit as
 * a function that derives a new plan from the current one. The row does not write that change into
 * _content, so it shows the new value for good only when setContent delivers it. The open state
 * and the chosen tab are the row's own.
 */
#include "mission/mission_sidebar_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <array>

#include "core/color_opacity.h"
#include "core/hud_style.h"
#include "mission/mission_altitude_field.h"
#include "mission/mission_camera_fields.h"
#include "mission/mission_dropdown_field.h"
#include "mission/mission_field_look.h"
#include "mission/mission_sidebar_icons.h"
#include "mission/mission_slider_field.h"
#include "mission/mission_speed_field.h"

namespace kestrix {

namespace {

constexpr QRgb kCyan = 0xFF00D4FF;
constexpr QRgb kDeleteRed = 0xFFFF3860;

// A painted icon that calls back when clicked.
class IconButton : public QWidget {
  public:
    IconButton(MissionSidebarIcon icon, QColor color, QSize size, QWidget* parent)
        : QWidget(parent), _icon(icon), _color(color) {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onClick;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The icon stays 20 pixels wide whatever the widget's size; in the 32 pixel delete button
        // it starts 6 pixels in.
        paintMissionSidebarIcon(painter, _icon, QRectF(QPointF(0, 0), QSizeF(20, 20)).translated(
                                                        (width() - 20) / 2.0, (height() - 20) / 2.0),
                                _color);
    }
    // Accepting the press makes this widget receive the release as well. It also stops the press
    // from travelling up to the RowHeader around it, where a click on the bin would count as a
    // header tap.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the widget, so the operator can still back out by
        // dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }

  private:
    MissionSidebarIcon _icon;
    QColor _color;
};

// The arrow that shows whether the row is open. It takes no mouse events, so a click on it lands
// on the header below.
class Chevron : public QWidget {
  public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Setting it does not repaint; refresh calls update right after.
    bool open = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintMissionSidebarIcon(painter, open ? MissionSidebarIcon::chevronDown : MissionSidebarIcon::chevronRight,
                                rect(), withOpacity(QColor(Qt::white), 0.85));
    }
};

// The header: a tap anywhere outside the delete button.
class RowHeader : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void()> onTap;

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }
};

// Three equal segments with an icon each; the current one filled in cyan.
class RowTabBar : public QWidget {
  public:
    explicit RowTabBar(QWidget* parent) : QWidget(parent), _animation(new QVariantAnimation(this)) {
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        _animation->setDuration(200);
        QObject::connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _progress = v.toDouble();
            update();
        });
    }
    std::function<void(MissionRowTab)> onTab;

    // Moves the highlight without calling onTab, so MissionSidebarRow::setTab can call it in
    // answer to onTab without starting a loop.
    void setTab(MissionRowTab tab) {
        // Without this return a repeated click would make _previous equal to _tab and run the fade
        // again on the tab already lit.
        if (tab == _tab) return;
        // Must be saved before _tab is overwritten, since paintEvent fades this one out.
        _previous = _tab;
        _tab = tab;
        _animation->stop();
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->start();
    }

  protected:
    QRectF segment(int i) const {
        // Divided as a double so that the three segments fill the width exactly: 200 pixels give
        // about 66.7 each.
        const double w = width() / 3.0;
        return QRectF(i * w, 0, w, height());
    }
    void paintEvent(QPaintEvent*) override {
        // Position i here, in the tooltips and in segment belongs to the MissionRowTab with the
        // value i, so the three must keep the same order.
        static constexpr std::array icons{MissionSidebarIcon::gear, MissionSidebarIcon::camera,
                                          MissionSidebarIcon::sliders};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        for (int i = 0; i < 3; ++i) {
            const auto tab = static_cast<MissionRowTab>(i);
            // The share of the highlight: at a progress of 0.25 the new tab has 0.25, the old one
            // 0.75 and the third 0. At the start both members name the settings tab; the first
            // test wins and the progress of 1.0 shows it fully lit.
            double current = tab == _tab ? _progress : (tab == _previous ? 1.0 - _progress : 0.0);
            const QColor rest = withOpacity(QColor(Qt::white), 0.08);
            const QColor active = withOpacity(kCyan, 0.85);
            // Blends channel by channel, alpha included: 0 gives the first colour, 1 the second,
            // and 0.25 lies a quarter of the way between them.
            auto mix = [current](const QColor& a, const QColor& b) {
                return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * current,
                                        a.greenF() + (b.greenF() - a.greenF()) * current,
                                        a.blueF() + (b.blueF() - a.blueF()) * current,
                                        a.alphaF() + (b.alphaF() - a.alphaF()) * current);
            };
            painter.fillRect(segment(i), mix(rest, active));
            // The icon does not fade but switches to dark once its segment is more than half lit,
            // to stand out from the cyan.
            const QColor iconColor = current > 0.5 ? QColor(0x10, 0x13, 0x1A) : withOpacity(QColor(Qt::white), 0.8);
            const QRectF box = segment(i);
            paintMissionSidebarIcon(painter, icons[static_cast<std::size_t>(i)],
                                    QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), iconColor);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        for (int i = 0; i < 3; ++i) {
            if (segment(i).contains(event->position()) && onTab) onTab(static_cast<MissionRowTab>(i));
        }
    }
    bool event(QEvent* event) override {
        // One widget holds all three segments, so a single setToolTip text could not differ
        // between them; the text is picked by the pointer's position.
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            static const QString tips[] = {QStringLiteral("設定"), QStringLiteral("相機"), QStringLiteral("調整")};
            for (int i = 0; i < 3; ++i) {
                if (segment(i).contains(help->pos())) QToolTip::showText(help->globalPos(), tips[i], this);
            }
            return true;
        }
        return QWidget::event(event);
    }

  private:
    MissionRowTab _tab = MissionRowTab::settings;
    MissionRowTab _previous = MissionRowTab::settings;
    double _progress = 1.0;
    QVariantAnimation* _animation;
};

QLabel* makeTabNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setAlignment(Qt::AlignCenter);
    note->setContentsMargins(0, 6, 0, 6);
    QFont f = note->font();
    f.setPixelSize(12);
    note->setFont(f);
    note->setStyleSheet(QStringLiteral("color: #8BAFC9; background: transparent;"));
    return note;
}

// Lays the widgets out in a column with the given gaps before each (the first gap unused).
QWidget* column(QWidget* parent, std::initializer_list<std::pair<int, QWidget*>> parts) {
    // The holder becomes the parent of the parts and so owns them, which is why fields may be
    // created without one. With a null parent the holder itself must later be placed in another
    // layout.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bool first = true;
    for (auto [gap, widget] : parts) {
        // This space remains when the widget after it is hidden. A gap that should vanish with its
        // widget belongs inside a holder's margins, as withTopGap does it.
        if (!first && gap > 0) layout->addSpacing(gap);
        first = false;
        widget->setParent(holder);
        layout->addWidget(widget);
    }
    return holder;
}

QWidget* withTopGap(QWidget* widget, int gap, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    widget->setParent(holder);
    layout->addWidget(widget);
    return holder;
}

}  // namespace

// Creates all pages once; later changes only show, hide or refill them. Every widget has to exist
// before the closing refresh, which reaches into each page.
MissionSidebarRow::MissionSidebarRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mission-row"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);

    auto* header = new RowHeader(this);
    header->setCursor(Qt::PointingHandCursor);
    _header = header;
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(6);
    _chevron = new Chevron(header);
    headerLine->addWidget(_chevron);
    _title = new QLabel(header);
    QFont titleFont = hudValueFont(13);
    titleFont.setWeight(QFont::Normal);
    _title->setFont(titleFont);
    _title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLine->addWidget(_title, 1);
    auto* bin = new IconButton(MissionSidebarIcon::bin, QColor::fromRgba(kDeleteRed), QSize(32, 32), header);
    bin->setObjectName(QStringLiteral("mission-row-delete"));
    bin->setToolTip(QStringLiteral("刪除"));
    // Looks onDelete up at the time of the click, so it may be set or replaced after construction.
    bin->onClick = [this] {
        if (onDelete) onDelete();
    };
    _deleteButton = bin;
    headerLine->addWidget(bin);
    header->onTap = [this] { tapHeader(); };
    layout->addWidget(header);

    _body = new QWidget(this);
    auto* body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 2, 0, 6);
    body->setSpacing(0);
    auto* bar = new RowTabBar(_body);
    bar->onTab = [this](MissionRowTab tab) { setTab(tab); };
    _tabBar = bar;
    body->addWidget(bar);
    body->addSpacing(10);

    // Settings.
    _kind = new MissionDropdownField(QStringLiteral("型別"), {{int(MissionPointKind::waypoint), QStringLiteral("航點")},
                                                             {int(MissionPointKind::loiter), QStringLiteral("盤旋")}});
    _kindHolder = column(nullptr, {{0, _kind}});
    // The gap below the type field is a margin of its holder, so it disappears when refresh hides
    // the holder.
    _kindHolder->layout()->setContentsMargins(0, 0, 0, 10);
    _altitude = new MissionAltitudeField;
    _speed = new MissionSpeedField;
    _speedHolder = withTopGap(_speed, 10, nullptr);
    _settingsPage = column(_body, {{0, _kindHolder}, {0, _altitude}, {0, _speedHolder}});
    body->addWidget(_settingsPage);

    // Camera.
    _camera = new MissionCameraFields;
    _cameraNote = makeTabNote(QStringLiteral("此點位無相機設定"), nullptr);
    // The fields and the note share the page; refresh shows exactly one of them, depending on
    // hasCamera.
    _cameraPage = column(_body, {{0, _camera}, {0, _cameraNote}});
    body->addWidget(_cameraPage);

    // Adjust.
    _hold = new MissionSliderField({QStringLiteral("停留"), 0, 600, QStringLiteral("秒"), 0});
    _radius = new MissionSliderField({QStringLiteral("半徑"), 0, 500, QStringLiteral("m"), 0});
    _counterClockwise = makeMissionOnOffBox(nullptr, QStringLiteral("逆時針"));
    _loiterGroup = column(nullptr, {{0, _radius}, {0, _counterClockwise}});
    _yaw = new MissionSliderField({QStringLiteral("偏航"), -180, 180, QStringLiteral("度"), 1, true});
    _delay = new MissionSliderField({QStringLiteral("延遲"), 1, 3600, QStringLiteral("秒"), 0, true});
    _adjustFields = column(nullptr, {{0, _hold}, {6, _loiterGroup}, {6, _yaw}, {6, _delay}});
    _adjustNote = makeTabNote(QStringLiteral("此點位無可調整項目"), nullptr);
    _adjustPage = column(_body, {{0, _adjustNote}, {0, _adjustFields}});
    body->addWidget(_adjustPage);
    layout->addWidget(_body);

    // This handler and the ones below capture only the new value. The plan and the point's index
    // are supplied when the edit is applied, so the row needs to know neither.
    connect(_kind, &MissionDropdownField::changed, this, [this](int kind) {
        edit([kind](const MissionPlan& p, int i) { return p.updateKind(i, static_cast<MissionPointKind>(kind)); });
    });
    connect(_altitude, &MissionAltitudeField::changed, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateAltitude(i, x); }); });
    connect(_speed, &MissionSpeedField::useSpeedChanged, this,
            [this](bool b) { edit([b](const MissionPlan& p, int i) { return p.updateUseSpeed(i, b); }); });
    connect(_speed, &MissionSpeedField::speedChanged, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateSpeed(i, x); }); });
    connect(_camera, &MissionCameraFields::changed, this, [this](const CameraSettings& c) {
        edit([c](const MissionPlan& p, int i) { return p.updateCamera(i, c); });
    });
    connect(_hold, &MissionSliderField::changed, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateHold(i, x); }); });
    connect(_radius, &MissionSliderField::changed, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateLoiterRadius(i, x); }); });
    // Uses clicked, which setChecked does not emit, so only the operator triggers an edit. The box
    // has already flipped by now and is put back to the stored value: with false stored, a click
    // passes true to the edit while the tick waits for the next setContent.
    connect(_counterClockwise, &QCheckBox::clicked, this, [this](bool b) {
        const QSignalBlocker block(_counterClockwise);
        _counterClockwise->setChecked(_content.point.loiterCounterClockwise);
        edit([b](const MissionPlan& p, int i) { return p.updateLoiterDirection(i, b); });
    });
    // Switching the field on starts at 0 degrees; switching it off removes the yaw from the point,
    // which is not the same as a yaw of 0.
    connect(_yaw, &MissionSliderField::enabledChanged, this, [this](bool on) {
        const std::optional<double> yaw = on ? std::optional<double>(0.0) : std::nullopt;
        edit([yaw](const MissionPlan& p, int i) { return p.updateYaw(i, yaw); });
    });
    connect(_yaw, &MissionSliderField::changed, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateYaw(i, x); }); });
    connect(_delay, &MissionSliderField::enabledChanged, this, [this](bool on) {
        // Starts at the 5 seconds that refresh displays for a point without a delay, so the number
        // does not jump when the field is switched on.
        const std::optional<double> delay = on ? std::optional<double>(5.0) : std::nullopt;
        edit([delay](const MissionPlan& p, int i) { return p.updateDelay(i, delay); });
    });
    connect(_delay, &MissionSliderField::changed, this,
            [this](double x) { edit([x](const MissionPlan& p, int i) { return p.updateDelay(i, x); }); });
    refresh();
}

void MissionSidebarRow::edit(MissionRowEdit change) {
    // Without a receiver the edit is dropped.
    if (onEdit) onEdit(std::move(change));
}

void MissionSidebarRow::tapHeader() {
    // Selects on closing as well as on opening. If the callback leads to setContent, that refresh
    // still uses the old open state, and the one below applies the new one.
    if (onSelect) onSelect();
    _expanded = !_expanded;
    refresh();
}

void MissionSidebarRow::setTab(MissionRowTab tab) {
    _tab = tab;
    // The cast holds because the constructor stores a RowTabBar in _tabBar. Choosing the current
    // tab again changes nothing.
    static_cast<RowTabBar*>(_tabBar)->setTab(tab);
    refresh();
}

void MissionSidebarRow::setContent(const MissionRowContent& content) {
    // Replaces the values as a whole but leaves _expanded and _tab alone, so a plan update neither
    // closes the row nor switches its page.
    _content = content;
    refresh();
}

QString MissionSidebarRow::tabNote() const {
    // isHidden reports only whether the note itself was hidden. isVisible would also be false
    // while the row is collapsed or not on screen, and the text would be missed.
    if (_tab == MissionRowTab::camera && !_cameraNote->isHidden()) return _cameraNote->text();
    if (_tab == MissionRowTab::adjust && !_adjustNote->isHidden()) return _adjustNote->text();
    return {};
}

// Brings the widgets in line with _content, _expanded and _tab. It sets everything from scratch,
// so it can be run at any time and any number of times.
void MissionSidebarRow::refresh() {
    const MissionPoint& p = _content.point;
    _title->setText(_content.title);
    static_cast<Chevron*>(_chevron)->open = _expanded;
    _chevron->update();
    _body->setVisible(_expanded);
    _settingsPage->setVisible(_tab == MissionRowTab::settings);
    _cameraPage->setVisible(_tab == MissionRowTab::camera);
    _adjustPage->setVisible(_tab == MissionRowTab::adjust);

    _kindHolder->setVisible(_content.isWaypoint);
    _kind->setValue(int(p.kind));
    _altitude->setAllowNonPositive(_content.isLanding);
    _altitude->setValue(p.altitudeM);
    _speedHolder->setVisible(_content.showSpeed);
    _speed->setValues(p.useSpeed, p.speedMps);

    _camera->setVisible(_content.hasCamera);
    _cameraNote->setVisible(!_content.hasCamera);
    _camera->setSettings(p.camera);

    const bool loiter = p.kind == MissionPointKind::loiter;
    _adjustNote->setVisible(!_content.isWaypoint);
    _adjustFields->setVisible(_content.isWaypoint);
    // holdS serves both kinds, as waiting time or circling time, so only the label changes with
    // the kind.
    _hold->setLabel(loiter ? QStringLiteral("盤旋") : QStringLiteral("停留"));
    _hold->setValue(p.holdS);
    _loiterGroup->setVisible(loiter);
    _radius->setValue(p.loiterRadiusM);
    {
        // Keeps the box from emitting signals while it is filled from the content; the inner scope
        // lifts the block straight afterwards.
        const QSignalBlocker block(_counterClockwise);
        _counterClockwise->setChecked(p.loiterCounterClockwise);
    }
    // Only hides the field for a loiter point; a yaw stored in the point is not cleared by this.
    _yaw->setVisible(!loiter);
    _yaw->setFieldEnabled(p.yawDeg.has_value());
    _yaw->setValue(p.yawDeg.value_or(0.0));
    // An absent delay turns the field off and shows 5 as a placeholder, which does not enter the
    // point.
    _delay->setFieldEnabled(p.delayS.has_value());
    _delay->setValue(p.delayS.value_or(5.0));
    // The frame depends on the selected flag and is painted by the row itself, so it needs its own
    // repaint.
    update();
}

void MissionSidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = _content.selected ? 2.0 : 1.0;
    painter.setPen(QPen(_content.selected ? QColor::fromRgba(kCyan) : withOpacity(missionfield::kAccentYellow, 0.65), border));
    painter.setBrush(_content.selected ? QColor(0x24, 0x30, 0x38) : QColor(0x1A, 0x1D, 0x24));
    // A stroke is centred on its path, so the path moves in by half the width to keep the frame
    // from being cut off: 1 pixel for the selected border of 2, and 0.5 otherwise.
    const double inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

}  // namespace kestrix

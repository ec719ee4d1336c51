/*
 * Builds the profile block and turns clicks in it into calls of the supplied actions. The
 * constructor sets up the fixed part, namely the title, the add menu and the explanation, and
 * leaves an empty layout for the rows. setProfiles fills that layout from the draft and rebuilds
 * it whenever the draft differs from the one last shown, with buildTile making one row. The
 * section never changes a profile itself: it reports the wish and shows the result when the next
 * draft arrives.
 */
#include "settings/settings_profiles_section.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/settings_icons.h"
#include "settings/settings_texts.h"

namespace kestrix {

namespace {

const QColor kErrorColor(0xEF, 0x53, 0x50);

// A row that edits its profile when clicked outside its controls.
class ProfileTile : public QWidget {
  public:
    ProfileTile(std::function<void()> onClick, QWidget* parent) : QWidget(parent), _onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the row, so dragging off it before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onClick();
    }

  private:
    std::function<void()> _onClick;
};

}  // namespace

SettingsProfilesSection::SettingsProfilesSection(Actions actions, QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("settings-profiles-section"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("連線設定檔"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(17);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    titleRow->addWidget(heading, 1);
    _add = new QToolButton(this);
    _add->setObjectName(QStringLiteral("settings-profile-add"));
    _add->setText(QStringLiteral("新增"));
    _add->setIcon(settingsIcon(SettingsIcon::add, QColor(0x4F, 0xC3, 0xF7)));
    _add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _add->setToolTip(QStringLiteral("新增連線設定檔"));
    // The button has no action of its own: a press opens the menu straight away, and the chosen
    // entry decides the link kind.
    _add->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_add);
    const std::pair<QString, LinkKind> kinds[] = {{QStringLiteral("序列埠（Serial）"), LinkKind::serial},
                                                  {QStringLiteral("UDP"), LinkKind::udp},
                                                  {QStringLiteral("TCP"), LinkKind::tcp}};
    for (const auto& [label, kind] : kinds) {
        // kind is copied into the callback because the kinds array is gone once the constructor
        // returns.
        menu->addAction(label, this, [this, kind = kind] {
            if (_actions.add) _actions.add(kind);
        });
    }
    _add->setMenu(menu);
    titleRow->addWidget(_add);
    column->addLayout(titleRow);

    auto* explanation = new QLabel(
        QStringLiteral("所有啟用的設定檔會同時連線。序列埠會自動掃描，以心跳判斷埠與速率（57600 無線、115200 有線）；"
                       "TCP 會在背景持續重試，設備晚於 App 接上也會自動連線。"),
        this);
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    column->addWidget(explanation);

    _rows = new QVBoxLayout;
    _rows->setSpacing(0);
    column->addLayout(_rows);
}

void SettingsProfilesSection::setProfiles(const ConnectionSettings& settings) {
    // Skips the rebuild when the profiles are unchanged, as when a new page state differs only in
    // the video or AI draft. _rendered is needed for the first call: an empty list can equal the
    // default _shown, and the hint for an empty list would then never appear.
    if (_rendered && settings == _shown) return;
    _rendered = true;
    _shown = settings;
    // takeAt hands over the layout item but not its widget, which remains a child of the section.
    // Both are deleted, or the old rows would stay on screen beneath the new ones.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (settings.profiles.isEmpty()) {
        auto* hint = new QLabel(QStringLiteral("尚無連線設定檔，請按「新增」建立。"), this);
        hint->setObjectName(QStringLiteral("settings-profiles-empty"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setContentsMargins(0, 16, 0, 16);
        hint->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
        _rows->addWidget(hint);
        return;
    }
    for (const ConnectionProfile& profile : settings.profiles) {
        // A line goes above every row, the first included, to set it off from the explanation;
        // three profiles thus put six widgets into the layout.
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #2A3340;"));
        _rows->addWidget(divider);
        _rows->addWidget(buildTile(profile));
    }
}

// Makes one row for a profile. The callbacks hold copies of the profile or its id, so they do not
// depend on the list passed to setProfiles. A click on the row and one on the edit button lead to
// the same action.
QWidget* SettingsProfilesSection::buildTile(const ConnectionProfile& profile) {
    auto* tile = new ProfileTile(
        [this, profile] {
            if (_actions.edit) _actions.edit(profile);
        },
        this);
    tile->setObjectName(QStringLiteral("settings-profile-") + profile.id);
    auto* line = new QHBoxLayout(tile);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);

    auto* enabled = new QCheckBox(tile);
    enabled->setObjectName(QStringLiteral("settings-profile-enabled"));
    // Set before the signal is connected, so filling in the stored value does not report a toggle.
    enabled->setChecked(profile.enabled);
    connect(enabled, &QCheckBox::toggled, this, [this, id = profile.id](bool on) {
        if (_actions.toggle) _actions.toggle(id, on);
    });
    line->addWidget(enabled);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(tile);
    name->setObjectName(QStringLiteral("settings-profile-name"));
    name->setTextFormat(Qt::PlainText);
    // Shortens the name to 420 pixels with an ellipsis so that a long one cannot stretch the row;
    // the tooltip keeps it in full.
    name->setText(name->fontMetrics().elidedText(profile.name, Qt::ElideRight, 420));
    name->setToolTip(profile.name);
    // A disabled profile is only greyed: its row, switch and buttons keep working.
    if (!profile.enabled) name->setStyleSheet(QStringLiteral("color: #7A7A7A;"));
    texts->addWidget(name);
    auto* summary = new QLabel(profileSummary(profile), tile);
    summary->setObjectName(QStringLiteral("settings-profile-summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setStyleSheet(QStringLiteral("color: #9A9A9A; font-size: 12px;"));
    texts->addWidget(summary);
    // The line is added only when the profile has issues, so a row without any stays shorter.
    if (const std::optional<QString> issues = profileIssuesLine(profile)) {
        auto* problems = new QLabel(*issues, tile);
        problems->setObjectName(QStringLiteral("settings-profile-issues"));
        problems->setTextFormat(Qt::PlainText);
        problems->setWordWrap(true);
        problems->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kErrorColor.name()));
        texts->addWidget(problems);
    }
    // The stretch gives the texts the spare width and keeps the two buttons at the right edge.
    line->addLayout(texts, 1);

    auto* edit = new QToolButton(tile);
    edit->setObjectName(QStringLiteral("settings-profile-edit"));
    edit->setIcon(settingsIcon(SettingsIcon::edit, QColor(0xCF, 0xD8, 0xDC)));
    edit->setToolTip(QStringLiteral("編輯"));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this, profile] {
        if (_actions.edit) _actions.edit(profile);
    });
    line->addWidget(edit);
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("settings-profile-delete"));
    remove->setIcon(settingsIcon(SettingsIcon::remove, kErrorColor));
    remove->setToolTip(QStringLiteral("刪除"));
    remove->setAutoRaise(true);
    // Passes the wish on without asking; any confirmation is up to the receiver, and the row stays
    // until a draft without the profile arrives.
    connect(remove, &QToolButton::clicked, this, [this, profile] {
        if (_actions.remove) _actions.remove(profile);
    });
    line->addWidget(remove);
    return tile;
}

}  // namespace kestrix

/*
 * Builds the version line and the update button of the settings page and switches the button
 * between its idle and checking looks. A click only calls the action given at construction; the
 * owner has to report the start and end of the check through setChecking. Whether an action was
 * given decides if the button can be used and if the explanation beside it is shown.
 */
#include "settings/settings_about_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/settings_icons.h"

namespace kestrix {

SettingsAboutSection::SettingsAboutSection(const QString& currentVersion, std::function<void()> checkForUpdate,
                                           QWidget* parent)
    : QFrame(parent), _checkForUpdate(std::move(checkForUpdate)) {
    setObjectName(QStringLiteral("settings-about-section"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("關於"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(17);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    _version = new QLabel(this);
    _version->setObjectName(QStringLiteral("settings-current-version"));
    // Keeps Qt from reading markup in the version string as rich text.
    _version->setTextFormat(Qt::PlainText);
    column->addWidget(_version);
    // Writes to _version, so it has to follow the creation of that label.
    setCurrentVersion(currentVersion);

    auto* row = new QHBoxLayout;
    _check = new QPushButton(settingsIcon(SettingsIcon::update, QColor(0xCF, 0xD8, 0xDC)),
                             QStringLiteral("檢查更新"), this);
    _check->setObjectName(QStringLiteral("settings-check-update"));
    _check->setEnabled(static_cast<bool>(_checkForUpdate));
    connect(_check, &QPushButton::clicked, this, [this] {
        if (_checkForUpdate) _checkForUpdate();
    });
    row->addWidget(_check);
    _spinner = new QProgressBar(this);
    // With minimum and maximum both 0, Qt shows a moving busy bar instead of a percentage.
    _spinner->setRange(0, 0);
    _spinner->setFixedSize(48, 6);
    _spinner->setTextVisible(false);
    _spinner->hide();
    row->addWidget(_spinner);
    // A greyed button alone would not say why.
    _unavailable = new QLabel(
        QStringLiteral("未設定更新伺服器，無法檢查更新：請在偏好設定檔的 [services] 加入 update_feed_url（https 網址）"), this);
    _unavailable->setObjectName(QStringLiteral("settings-update-unavailable"));
    _unavailable->setTextFormat(Qt::PlainText);
    _unavailable->setWordWrap(true);
    _unavailable->setStyleSheet(QStringLiteral("color: #90A4AE;"));
    _unavailable->setVisible(!_checkForUpdate);
    row->addWidget(_unavailable, 1);
    // The explanation takes the spare width when it is shown; when it is hidden, this stretch
    // keeps the button at its natural size on the leading side.
    if (_checkForUpdate) row->addStretch(1);
    column->addLayout(row);
}

void SettingsAboutSection::setCurrentVersion(const QString& version) {
    _version->setText(QStringLiteral("目前版本 ") + version);
}

void SettingsAboutSection::setChecking(bool checking) {
    _check->setText(checking ? QStringLiteral("檢查中…") : QStringLiteral("檢查更新"));
    // Without an action the button stays disabled even after setChecking(false).
    _check->setEnabled(!checking && _checkForUpdate);
    _spinner->setVisible(checking);
}

}  // namespace kestrix

#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix {

// The About block of the settings page: the running version and the update check.
class SettingsAboutSection : public QFrame {
    Q_OBJECT

  public:
    // Without a check action the button stays disabled and a line beside it says why.
    SettingsAboutSection(const QString& currentVersion, std::function<void()> checkForUpdate,
                         QWidget* parent = nullptr);

    // While the check runs the button reads "檢查中…", shows a spinner and is disabled.
    void setChecking(bool checking);
    void setCurrentVersion(const QString& version);

    QLabel* versionLabel() const { return _version; }
    QPushButton* checkButton() const { return _check; }
    QLabel* unavailableLabel() const { return _unavailable; }

  private:
    std::function<void()> _checkForUpdate;
    QLabel* _version = nullptr;
    QPushButton* _check = nullptr;
    QProgressBar* _spinner = nullptr;
    QLabel* _unavailable = nullptr;
};

}  // namespace kestrix

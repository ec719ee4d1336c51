#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace kestrix {

// The yellow action button of the header: an icon (or a progress ring while busy) and a label.
class SettingsHeaderActionButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsHeaderActionButton(QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _busy = false;
    int _ringAngle = 0;
    QTimer* _ringTimer;
};

// The header bar of full-page forms: a text button on the left that closes the page, an
// optional centred title, and an action button on the right that is enabled only when it has
// an action and is not busy.
class SettingsHeader : public QWidget {
    Q_OBJECT

public:
    SettingsHeader(QString leadingLabel, std::optional<QString> title, QString actionLabel, QIcon actionIcon,
                   std::function<void()> onAction, bool busy, QWidget* parent = nullptr);

    void setTitle(std::optional<QString> title);
    void setActionLabel(QString label);
    void setOnAction(std::function<void()> onAction);
    void setBusy(bool busy);
    bool isBusy() const;

    QPushButton* leadingButton() const { return _leading; }
    SettingsHeaderActionButton* actionButton() const { return _action; }

signals:
    // The left button was pressed: the page closes with no result. A header inside a dialog
    // rejects the dialog itself; any other page host listens here.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshAction();
    void closePage();

    QPushButton* _leading;
    QLabel* _title;
    SettingsHeaderActionButton* _action;
    std::function<void()> _onAction;
};

}  // namespace kestrix

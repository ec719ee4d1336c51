#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace kestrix {

// The open logo-menu mode of the main screen.
enum class LogoMenu {
    none,
    main,
    missionPlanning,
    missionExecution,
};

// One row of a logo menu; a row without an entry is a divider.
struct LogoMenuEntry {
    QString label;
    std::function<void()> action;
    bool selected = false;
    bool enabled = true;
};
using LogoMenuItem = std::optional<LogoMenuEntry>;

// A row of a logo menu: white when enabled, muted when not; an enabled and selected row is
// highlighted in the accent yellow; only an enabled row reacts to a tap.
class LogoMenuRow : public QWidget {
    Q_OBJECT

  public:
    explicit LogoMenuRow(LogoMenuEntry entry, QWidget* parent = nullptr);

    const QString& label() const { return _entry.label; }
    bool isRowEnabled() const { return _entry.enabled; }
    bool isRowSelected() const { return _entry.selected; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    LogoMenuEntry _entry;
    bool _pressed = false;
};

// The column of a logo menu: 160 wide on a dark translucent panel with a thin accent border.
class LogoMenuFrame : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 160;

    explicit LogoMenuFrame(const std::vector<LogoMenuItem>& items, QWidget* parent = nullptr);

    QList<LogoMenuRow*> rows() const;
    LogoMenuRow* row(const QString& label) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrix

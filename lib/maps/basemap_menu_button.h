#pragma once

#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>

#include "maps/basemap_bloc.h"

class QMenu;

namespace kestrix {

class BasemapMenuRow;

// The base-map menu of the main screen's top bar: the three base maps, each with a radio mark
// (filled for the map drawn), its title and its status line. It also tells the operator, by a
// short message, when a chosen base map has to be replaced by the satellite map.
class BasemapMenuButton : public QToolButton {
    Q_OBJECT

  public:
    using Message = std::function<void(const QString& text, std::chrono::milliseconds duration)>;

    BasemapMenuButton(std::shared_ptr<BasemapHolder> basemap, Message message, QWidget* parent = nullptr);
    ~BasemapMenuButton() override;

    QMenu* basemapMenu() const { return _menu; }
    BasemapMenuRow* row(BasemapKind kind) const;

  private:
    void render(const BasemapState& state);

    std::shared_ptr<BasemapHolder> _basemap;
    Message _message;
    QMenu* _menu = nullptr;
    BasemapMenuRow* _rows[3] = {};
    BasemapState _state;
    Subscription _subscription;
};

// One row of the base-map menu (exposed for tests).
class BasemapMenuRow : public QWidget {
    Q_OBJECT

  public:
    BasemapMenuRow(BasemapKind kind, std::function<void()> choose, QWidget* parent = nullptr);

    BasemapKind kind() const { return _kind; }
    bool isMarked() const { return _marked; }
    QString title() const;
    QString subtitle() const { return _subtitle; }
    void setLook(bool marked, const QString& subtitle);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QSize sizeHint() const override;

  private:
    BasemapKind _kind;
    std::function<void()> _choose;
    bool _marked = false;
    bool _hover = false;
    QString _subtitle;
};

}  // namespace kestrix

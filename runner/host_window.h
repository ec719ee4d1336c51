#pragma once

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The one top-level window. It hosts the view that the application library builds and stays
// hidden until that view has drawn its first frame; then it shows maximised.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QStringList arguments);

    // Creates the window hidden at origin/size (logical pixels) and asks the application for
    // its view. False when the application gives none.
    bool create(const QString& title, QPoint origin, QSize size);
    void setQuitOnClose(bool quit);

private:
    QStringList arguments_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
};

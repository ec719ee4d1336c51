#include "host_window.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/application_entry.h"

HostWindow::HostWindow(QStringList arguments) : arguments_(std::move(arguments)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    // Qt scales logical pixels by the screen's device pixel ratio itself.
    setGeometry(QRect(origin, size));
    content_ = kestrix::createApplicationView(*this, arguments_);
    if (content_ == nullptr) {
        return false;
    }
    layout_->addWidget(content_);
    content_->setFocus();
    // Show once the event loop has run a turn, so the first frame has the application's content.
    QTimer::singleShot(0, this, [this] {
        showMaximized();
        update();
    });
    return true;
}

void HostWindow::setQuitOnClose(bool quit) {
    setAttribute(Qt::WA_QuitOnClose, quit);
    QApplication::setQuitOnLastWindowClosed(quit);
}

#include "link/serial_port_data_source.h"

#include <qcoro/qcorofuture.h>

#include <QSerialPortInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "link/serial_port_names.h"

namespace kestrix {

namespace {

QStringList systemPortPaths() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
    }
    return sortPortNames(paths);
}

// The future is made outside the coroutine so no lambda lives in its frame.
QFuture<QStringList> listOnWorker() { return QtConcurrent::run(&systemPortPaths); }

QCoro::Task<QStringList> awaited(QFuture<QStringList> future) { co_return co_await future; }

}  // namespace

QCoro::Task<QStringList> SerialPortDataSourceImpl::listPorts() const { return awaited(listOnWorker()); }

}  // namespace kestrix

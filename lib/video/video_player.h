#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// An embedded video player: opened on a URL, tuned by named text properties, telling what it
// shows through its signals, drawing into a view of its own, and disposed asynchronously.
class VideoPlayer : public QObject {
    Q_OBJECT

  public:
    ~VideoPlayer() override = default;

    // Throws std::runtime_error when the player refuses the value.
    virtual QCoro::Task<void> setPlayerProperty(QString name, QString value) = 0;
    // Opens the URL and starts playing; throws std::runtime_error when it cannot.
    virtual QCoro::Task<void> open(QString url) = 0;
    // The view the picture is drawn into: made once, owned by `parent`.
    virtual QWidget* view(QWidget* parent) = 0;
    // Releases the player; repeated calls return the same future. Nothing is signalled after.
    virtual QFuture<void> dispose() = 0;

  signals:
    // The width of the video shown, 0 while there is none.
    void videoWidthChanged(int width);
    // The stream came to its end.
    void completed();
    void errorOccurred(const QString& text);
    void logRecord(const QString& level, const QString& text);
};

// Makes the player of a new video panel; null where no player can draw (no OpenGL).
using VideoPlayerFactory = std::function<std::shared_ptr<VideoPlayer>()>;

}  // namespace kestrix

/*
 * Builds the header buttons, the picture thumbnails and the viewer a clicked thumbnail opens. A
 * thumbnail asks the shared cache for its picture at twice its own side; on a miss it adds an
 * entry, joins that entry's waiting list and starts a worker decode. When the decode ends, the
 * coroutine stores the image in the entry and hands it to the waiting thumbnails that still exist.
 * The cache has no lock: the worker gets only the bytes and the side, and entries change after the
 * coroutine resumes. The viewer shares none of this and decodes the full picture in its
 * constructor.
 */
#include "ai/tuning/ai_dialog_controls.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QPointer>
#include <cmath>
#include <list>
#include <utility>
#include <vector>

#include "core/worker_task.h"

namespace kestrix {

namespace {

constexpr QRgb kLightText = 0xFFE0E0E0;

// Decodes only as many pixels as the square needs: the shorter edge at `side`.
QImage decodeForSquare(const QByteArray& bytes, int side) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is read ahead of the pixels, so the decoder can scale while decoding. Rotation may
    // swap width and height afterwards, but the shorter edge stays the same. 4000×3000 with side
    // 128 gives scale 0.0427 and a decode to 171×128. A picture already smaller keeps its own
    // pixels, and one whose size is unknown is decoded whole.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        const double scale = double(side) / std::min(full.width(), full.height());
        if (scale < 1.0) {
            reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * scale))),
                                       std::max(1, int(std::lround(full.height() * scale)))));
        }
    }
    return reader.read();
}

// Thumbnails decoded lately, so that a conversation rebuilt on every state shows its pictures
// at once instead of decoding them again. A picture is known by its shared bytes, which the
// entry keeps alive so their address cannot be taken by another picture. Event loop only.
class ThumbnailCache {
  public:
    // decoded means the attempt is over, not that it worked: a picture that failed stays here with
    // a null image and is not tried again while the entry lives. The waiting pointers turn null
    // when their thumbnail is deleted.
    struct Entry {
        QByteArray bytes;
        int side = 0;
        bool decoded = false;
        QImage image;
        std::vector<QPointer<AiThumbnail>> waiting;
    };

    // Compares the address and length of the bytes, not their content, so an equal picture loaded
    // separately is a miss. The pointer returned stays valid until add() erases that entry,
    // because moving a list node does not relocate it.
    Entry* find(const QByteArray& bytes, int side) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->side == side && it->bytes.constData() == bytes.constData() && it->bytes.size() == bytes.size()) {
                // Most recently used last.
                _entries.splice(_entries.end(), _entries, it);
                return &_entries.back();
            }
        }
        return nullptr;
    }
    // Does not look for a duplicate; call it only after find() returned null.
    Entry& add(const QByteArray& bytes, int side) {
        // Only entries nobody waits for are dropped.
        if (_entries.size() >= kLimit) {
            // The front is the least recently used, so the first decoded entry is the one to go.
            // If every entry is still being decoded, none is dropped and the list grows past the
            // limit for a while.
            for (auto it = _entries.begin(); it != _entries.end(); ++it) {
                if (it->decoded) {
                    _entries.erase(it);
                    break;
                }
            }
        }
        _entries.push_back(Entry{bytes, side, false, QImage(), {}});
        return _entries.back();
    }

  private:
    // A conversation holds at most 20 pictures, each shown at two sizes.
    static constexpr std::size_t kLimit = 40;
    std::list<Entry> _entries;
};

ThumbnailCache& thumbnailCache() {
    static ThumbnailCache cache;
    return cache;
}

// Decodes on a worker; every thumbnail still waiting for this picture gets it.
QCoro::Task<void> decodeThumbnail(QByteArray bytes, int side) {
    // The caller drops the returned task and the coroutine runs on alone, so bytes and side are
    // taken by value to live in its frame.
    auto work = startOnWorker([bytes, side] { return decodeForSquare(bytes, side); });
    const WorkerOutcome<QImage> outcome = co_await work;
    // Searched again after the wait instead of holding a pointer across it.
    ThumbnailCache::Entry* entry = thumbnailCache().find(bytes, side);
    if (!entry) co_return;
    // Set before the waiting thumbnails are told, so one created from now on takes the image
    // straight from the entry. A failed worker leaves a null image.
    entry->decoded = true;
    entry->image = outcome.value.value_or(QImage());
    for (const QPointer<AiThumbnail>& thumbnail : std::exchange(entry->waiting, {})) {
        if (thumbnail) thumbnail->showDecoded(entry->image);
    }
}

}  // namespace

// A graphics view that zooms with the wheel around the pointer.
class AiPictureView : public QGraphicsView {
  public:
    AiPictureView(AiPictureViewer* owner, QGraphicsScene* scene) : QGraphicsView(scene, owner), _owner(owner) {
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(0xFF111111));
    }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        // A power makes equal turns up and down cancel out: a usual notch of 120 gives 1.0015^120,
        // about 1.2, and -120 its inverse.
        const double factor = std::pow(1.0015, event->angleDelta().y());
        scale(factor, factor);
        // From here on fit() leaves the scale alone, so resizing the dialog does not undo the
        // operator's zoom.
        _owner->_zoomed = true;
    }

  private:
    AiPictureViewer* _owner;
};

AiHeaderAction::AiHeaderAction(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Connected once; configure() only swaps the stored action, so repeated calls do not stack up
    // connections.
    connect(this, &QToolButton::clicked, this, [this] {
        if (_action) _action();
    });
}

void AiHeaderAction::configure(bool compact, AiIcon icon, const QString& label, const QString& tooltip,
                               Action action, std::optional<QColor> color) {
    _action = std::move(action);
    const bool enabled = bool(_action);
    setEnabled(enabled);
    const QColor plain = QColor::fromRgba(kLightText);
    if (compact) {
        // The colour only while enabled: a disabled compact action looks like any other.
        _shown = enabled && color ? *color : plain;
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIconSize(QSize(18, 18));
        setText(label);
        setToolTip(label + QStringLiteral("：") + tooltip);
    } else {
        _shown = color ? *color : plain;
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(16, 16));
        setText(label);
        setToolTip(tooltip);
    }
    // The style sheet greys the text of a disabled button but cannot recolour a drawn icon, so the
    // icon gets its dimmed colour here. darker(170) divides the brightness by 1.7: 224 becomes
    // about 132.
    setIcon(aiIcon(icon, enabled ? _shown : _shown.darker(170), compact ? 18 : 16));
    setStyleSheet(QStringLiteral("QToolButton{color:%1;padding:2px 6px;}QToolButton:disabled{color:#6A6A6A;}")
                      .arg(_shown.name()));
}

QString aiThumbnailTooltip(const AiImage& image) {
    return image.name + QStringLiteral("\n") + QStringLiteral("%1×%2，約 %3 tokens")
                                                   .arg(image.width)
                                                   .arg(image.height)
                                                   .arg(aiImageTokenEstimate(image.width, image.height));
}

AiThumbnail::AiThumbnail(AiImage image, int size, QWidget* parent)
    : QWidget(parent), _image(std::move(image)), _size(size) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setToolTip(aiThumbnailTooltip(_image));
    decode();
}

void AiThumbnail::decode() {
    const int side = _size * 2;
    ThumbnailCache::Entry* entry = thumbnailCache().find(_image.bytes, side);
    if (entry && entry->decoded) {
        showDecoded(entry->image);
        return;
    }
    // Only the thumbnail that creates the entry starts a decode; a second one for the same picture
    // and side just joins the waiting list. It joins before the decode starts, so the result
    // cannot miss it.
    const bool start = entry == nullptr;
    if (!entry) entry = &thumbnailCache().add(_image.bytes, side);
    entry->waiting.push_back(this);
    if (start) decodeThumbnail(_image.bytes, side);
}

void AiThumbnail::showDecoded(const QImage& image) {
    _decoded = image;
    update();
}

void AiThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor(0xFF2A2F38));
    // Until the decode ends, or if it failed, the plain dark square is all that shows.
    if (_decoded.isNull()) return;
    // Cropped to fill the square.
    const QSizeF source = _decoded.size();
    // The largest centred square of the picture: 171×128 gives side 128 and a crop starting at x
    // 21.5, y 0.
    const double side = std::min(source.width(), source.height());
    const QRectF crop((source.width() - side) / 2, (source.height() - side) / 2, side, side);
    painter.drawImage(QRectF(rect()), _decoded, crop);
}

void AiThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the square cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Parented to the window, not to this thumbnail, so the viewer survives when the strip is
    // rebuilt. It deletes itself on closing, and open() returns at once.
    auto* viewer = new AiPictureViewer(_image, window());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

AiPictureViewer::AiPictureViewer(const AiImage& image, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ai-picture-viewer"));
    setWindowTitle(image.name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scene = new QGraphicsScene(this);
    QImage full = QImage::fromData(image.bytes);
    scene->addItem(new QGraphicsPixmapItem(QPixmap::fromImage(full)));
    _view = new AiPictureView(this, scene);
    layout->addWidget(_view);
    // Kept out of the layout so that it floats over the picture; fit() finds it by its object name
    // and places it.
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("ai-picture-close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    close->raise();
    if (parent) resize(parent->window()->size() * 0.8);
}

// Runs on show and on each resize, since both the picture's scale and the button's place, 12
// pixels from the top right corner, depend on the current size.
void AiPictureViewer::fit() {
    if (!_zoomed) _view->fitInView(_view->scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    if (auto* close = findChild<QPushButton*>(QStringLiteral("ai-picture-close"))) {
        close->adjustSize();
        close->move(width() - close->width() - 12, 12);
        close->raise();
    }
}

void AiPictureViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fit();
}

void AiPictureViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fit();
}

}  // namespace kestrix

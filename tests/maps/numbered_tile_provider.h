/*
 * Fake tile source that paints its own images and records what it is asked for. requestTile logs
 * the id, then either answers it straight away or parks it in held. answer() emits tileFailed for
 * ids listed in failing and tileLoaded for the rest, while cancelTile takes the id out of held so
 * that answerAll() skips it.
 */
#pragma once

#include "maps/tile_provider.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <vector>

namespace kestrix::testing {

// Tiles of a flat colour that tells their id apart, with the id written on them. Answers at
// once, or holds requests until answer() when `immediate` is off.
class NumberedTileProvider : public TileProvider {
public:
    explicit NumberedTileProvider(int maxZoom = 19, bool immediate = true)
        : m_maxZoom(maxZoom), m_immediate(immediate) {}

    static QColor colorFor(const TileId& id) {
        // Tile 1/1/0 gets 97 + 31 = 128; the modulo keeps the hue within 0 to 359.
        const int hue = static_cast<int>(
            (id.z * 97u + static_cast<unsigned>(id.x) * 31u + static_cast<unsigned>(id.y) * 17u) % 360u);
        return QColor::fromHsv(hue, 90, 235);
    }

    static QImage imageFor(const TileId& id, int side = 256) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colorFor(id));
        QPainter painter(&image);
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        // A one-pixel outline reaches one pixel past the given width and height, so side - 1 keeps
        // the right and bottom edges inside the image.
        painter.drawRect(0, 0, side - 1, side - 1);
        QFont font;
        font.setPixelSize(side / 10);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, id.toString());
        return image;
    }

    int maxZoom() const override { return m_maxZoom; }

    void requestTile(const TileId& id) override {
        requests.push_back(id);
        if (m_immediate) {
            // The signal goes out before requestTile returns, so directly connected slots run
            // inside the call.
            answer(id);
        } else {
            held.insert(id);
        }
    }

    void cancelTile(const TileId& id) override {
        cancels.push_back(id);
        held.remove(id);
    }

    void answer(const TileId& id) {
        held.remove(id);
        if (failing.contains(id)) {
            emit tileFailed(id);
        } else {
            emit tileLoaded(id, imageFor(id));
        }
    }

    void answerAll() {
        // Loops over a copy because answer() removes ids from held.
        const QSet<TileId> ids = held;
        for (const TileId& id : ids) {
            answer(id);
        }
    }

    std::vector<TileId> requests;
    std::vector<TileId> cancels;
    QSet<TileId> held;
    QSet<TileId> failing;

private:
    int m_maxZoom;
    bool m_immediate;
};

}  // namespace kestrix::testing

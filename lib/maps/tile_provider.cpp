/*
 * Gives tile sources a cancelTile that does nothing, so overriding it is optional.
 */
#include "maps/tile_provider.h"

namespace kestrix {

TileProvider::TileProvider(QObject* parent) : QObject(parent) {}

void TileProvider::cancelTile(const TileId&) {}

}  // namespace kestrix

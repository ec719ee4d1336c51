/*
 * Reads and writes the saved base-map name through a preferences file and finds the street map
 * pack on disk. The object holds nothing but paths: each read, write or search goes to the disk
 * again, so a pack copied in later is found by the next call without a restart.
 */
#include "maps/basemap_local_data_source.h"

#include <QDir>
#include <QFileInfo>

#include "core/preferences.h"
#include "maps/pmtiles_vector_tile_archive.h"

namespace kestrix {

BasemapLocalDataSource::BasemapLocalDataSource(QString preferencesFile, QString installedPackFolder,
                                               QString shippedPackFolder)
    : _preferencesFile(std::move(preferencesFile)),
      _installedFolder(std::move(installedPackFolder)),
      _shippedFolder(std::move(shippedPackFolder)) {}

QString BasemapLocalDataSource::packIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kPackName));
}

QString BasemapLocalDataSource::streetMapFile() const {
    const QString installed = packIn(_installedFolder);
    if (QFileInfo::exists(installed)) return installed;
    // An empty shipped folder means that there is none; without this test QDir would take it for
    // the working directory.
    if (!_shippedFolder.isEmpty()) {
        const QString shipped = packIn(_shippedFolder);
        if (QFileInfo::exists(shipped)) return shipped;
    }
    return installed;
}

std::shared_ptr<PmTilesVectorTileArchive> BasemapLocalDataSource::openStreetMap() const {
    return PmTilesVectorTileArchive::open(streetMapFile());
}

std::optional<QString> BasemapLocalDataSource::readSelected() const {
    return Preferences(_preferencesFile).getString(QString::fromLatin1(kSelectedKey));
}

void BasemapLocalDataSource::writeSelected(const QString& name) const {
    Preferences(_preferencesFile).write({Preferences::text(QString::fromLatin1(kSelectedKey), name)});
}

}  // namespace kestrix

#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace kestrix {

class PmTilesVectorTileArchive;

// The saved base-map choice in the preferences file ("basemap_selected") and the offline street
// map pack in its two folders (installed first, shipped second). Blocking, and every error is
// thrown: run it off the event loop.
class BasemapLocalDataSource {
  public:
    static constexpr const char* kSelectedKey = "basemap_selected";
    static constexpr const char* kPackName = "taiwan_osm.pmtiles";

    explicit BasemapLocalDataSource(QString preferencesFile, QString installedPackFolder = {},
                                    QString shippedPackFolder = {});

    std::optional<QString> readSelected() const;
    void writeSelected(const QString& name) const;

    const QString& installedPackFolder() const { return _installedFolder; }
    // The installed pack when it exists, else the shipped one when it exists, else the installed
    // one (which is then the path reported as missing).
    QString streetMapFile() const;
    // The download target, whether it exists or not.
    QString installedStreetMapFile() const { return packIn(_installedFolder); }
    // Throws StreetMapFileError or StreetMapFormatError.
    std::shared_ptr<PmTilesVectorTileArchive> openStreetMap() const;

  private:
    static QString packIn(const QString& folder);

    QString _preferencesFile;
    QString _installedFolder;
    QString _shippedFolder;
};

}  // namespace kestrix

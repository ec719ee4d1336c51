#include "maps/basemap_local_data_source.h"

#include "core/preferences.h"

namespace kestrix {

BasemapLocalDataSource::BasemapLocalDataSource(QString preferencesFile)
    : _preferencesFile(std::move(preferencesFile)) {}

std::optional<QString> BasemapLocalDataSource::readSelected() const {
    return Preferences(_preferencesFile).getString(QString::fromLatin1(kSelectedKey));
}

void BasemapLocalDataSource::writeSelected(const QString& name) const {
    Preferences(_preferencesFile).write({Preferences::text(QString::fromLatin1(kSelectedKey), name)});
}

}  // namespace kestrix

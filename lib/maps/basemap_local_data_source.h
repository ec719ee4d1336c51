#pragma once

#include <QString>
#include <optional>

namespace kestrix {

// The saved base-map choice in the preferences file ("basemap_selected"). Blocking, and every
// error is thrown: run it off the event loop.
class BasemapLocalDataSource {
  public:
    static constexpr const char* kSelectedKey = "basemap_selected";

    explicit BasemapLocalDataSource(QString preferencesFile);

    std::optional<QString> readSelected() const;
    void writeSelected(const QString& name) const;

  private:
    QString _preferencesFile;
};

}  // namespace kestrix

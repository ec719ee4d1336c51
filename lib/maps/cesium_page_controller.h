#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrix {

// What the globe scene needs of an embedded web view showing the globe page.
class CesiumPageController {
  public:
    // Gets the call's arguments as a JSON array.
    using Handler = std::function<void(const nlohmann::json& arguments)>;
    // Gets the failure's text when the script could not be run.
    using ScriptDone = std::function<void(std::optional<QString> failure)>;

    virtual ~CesiumPageController() = default;
    // Scripts run in the order they are given.
    virtual void runScript(const QString& script, ScriptDone done) = 0;
    // A handler the page can call by name; a later one of the same name replaces it.
    virtual void addHandler(const QString& name, Handler handler) = 0;
};

}  // namespace kestrix

/*
 * Carries a page call's argument from Qt's JSON types to nlohmann's by way of compact text and
 * hands it to the dispatch function.
 */
#include "maps/cesium_page_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrix {

void CesiumPageBridge::forward(const QString& name, const QJsonValue& argument) {
    const QByteArray text = QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact);
    nlohmann::json arguments = nlohmann::json::parse(text.toStdString(), nullptr, false);
    // Parsing was told not to throw, so a failure shows up here and becomes an empty argument
    // list.
    if (arguments.is_discarded()) arguments = nlohmann::json::array();
    _dispatch(name, arguments);
}

}  // namespace kestrix

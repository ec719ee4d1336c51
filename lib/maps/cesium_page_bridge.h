#pragma once

#include <QJsonValue>
#include <QObject>
#include <functional>
#include <nlohmann/json.hpp>

namespace kestrix {

// The object the globe page reaches through the web channel: one method per page call, each
// handed on by name with its argument as a one-element JSON array.
class CesiumPageBridge final : public QObject {
    Q_OBJECT
  public:
    using Dispatch = std::function<void(const QString& name, const nlohmann::json& arguments)>;
    explicit CesiumPageBridge(Dispatch dispatch, QObject* parent = nullptr)
        : QObject(parent), _dispatch(std::move(dispatch)) {}

    Q_INVOKABLE void onMapReady(const QJsonValue& argument) { forward(QStringLiteral("onMapReady"), argument); }
    Q_INVOKABLE void onMapClick(const QJsonValue& argument) { forward(QStringLiteral("onMapClick"), argument); }
    Q_INVOKABLE void onEntityTap(const QJsonValue& argument) { forward(QStringLiteral("onEntityTap"), argument); }
    Q_INVOKABLE void onDragUpdate(const QJsonValue& argument) { forward(QStringLiteral("onDragUpdate"), argument); }
    Q_INVOKABLE void onDragEnd(const QJsonValue& argument) { forward(QStringLiteral("onDragEnd"), argument); }
    Q_INVOKABLE void onScreenPositions(const QJsonValue& argument) {
        forward(QStringLiteral("onScreenPositions"), argument);
    }
    Q_INVOKABLE void onError(const QJsonValue& argument) { forward(QStringLiteral("onError"), argument); }

  private:
    void forward(const QString& name, const QJsonValue& argument);
    Dispatch _dispatch;
};

}  // namespace kestrix

/*
 * Loads and stores connection profiles and video options in one preferences file. Each call opens
 * that file by its path and nothing is cached here. Connections come from the JSON list when its
 * key exists, otherwise from the old single-connection keys, otherwise from a built-in UDP
 * default. Reading does not store the conversion: the old keys are converted again on each read
 * until writeConnectionSettings saves the list and removes them.
 */
#include "core/settings_local_data_source.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/connection_profile_model.h"
#include "core/preferences.h"

namespace kestrix {

namespace {

const QString kProfilesKey = QStringLiteral("conn_profiles_v1");
const QString kVideoEnabledKey = QStringLiteral("video_enabled");
const QString kVideoSourceKey = QStringLiteral("video_source");
const QString kVideoUdpUrlKey = QStringLiteral("video_udp_url");

// The single serial, TCP and UDP connections of older versions, in their removal order.
const std::array<QString, 9> kLegacyKeys = {
    QStringLiteral("conn_rs232_enabled"), QStringLiteral("conn_rs232_port"), QStringLiteral("conn_rs232_baud_rate"),
    QStringLiteral("conn_tcp_enabled"),   QStringLiteral("conn_tcp_host"),   QStringLiteral("conn_tcp_port"),
    QStringLiteral("conn_udp_enabled"),   QStringLiteral("conn_udp_host"),   QStringLiteral("conn_udp_port"),
};

int legacyInt(const Preferences& preferences, const QString& key, int fallback) {
    const auto value = preferences.getInt(key);
    if (!value) {
        return fallback;
    }
    // A plain cast would wrap silently: with a 32-bit int, a stored 4294973056 would become 5760.
    // Throwing stops the whole read instead.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        throw PreferencesError("Preference \"" + key.toStdString() + "\" is out of range");
    }
    return static_cast<int>(*value);
}

// The ids are fixed, so repeated reads before the first write give the same profiles identical
// ids. The key names are spelled out here as well as in kLegacyKeys, and both must agree.
ConnectionSettings migrateLegacy(const Preferences& preferences) {
    ConnectionSettings settings;

    const bool serialEnabled = preferences.getBool(QStringLiteral("conn_rs232_enabled")).value_or(false);
    const QString serialPort = preferences.getString(QStringLiteral("conn_rs232_port")).value_or(QString());
    // A serial link that is off but has a port is kept, disabled; one that is off and has no port
    // is dropped.
    if (serialEnabled || !serialPort.isEmpty()) {
        ConnectionProfile serial;
        serial.id = QStringLiteral("legacy-serial");
        serial.name = QStringLiteral("RS232");
        serial.kind = LinkKind::serial;
        serial.enabled = serialEnabled;
        serial.address = serialPort;
        serial.port = 0;
        serial.baudRate = legacyInt(preferences, QStringLiteral("conn_rs232_baud_rate"), 0);
        settings.profiles.append(serial);
    }

    const bool tcpEnabled = preferences.getBool(QStringLiteral("conn_tcp_enabled")).value_or(false);
    const QString tcpHost = preferences.getString(QStringLiteral("conn_tcp_host")).value_or(QString());
    if (tcpEnabled || !tcpHost.isEmpty()) {
        ConnectionProfile tcp;
        tcp.id = QStringLiteral("legacy-tcp");
        tcp.name = QStringLiteral("TCP");
        tcp.kind = LinkKind::tcp;
        tcp.enabled = tcpEnabled;
        tcp.address = tcpHost;
        tcp.port = legacyInt(preferences, QStringLiteral("conn_tcp_port"), 5760);
        tcp.baudRate = 0;
        settings.profiles.append(tcp);
    }

    // UDP is added without a condition and is on unless switched off. With only a TCP host stored,
    // the result is a disabled TCP profile on port 5760 and an enabled UDP profile on 14550.
    ConnectionProfile udp;
    udp.id = QStringLiteral("legacy-udp");
    udp.name = QStringLiteral("UDP");
    udp.kind = LinkKind::udp;
    udp.enabled = preferences.getBool(QStringLiteral("conn_udp_enabled")).value_or(true);
    udp.address = preferences.getString(QStringLiteral("conn_udp_host")).value_or(QString());
    udp.port = legacyInt(preferences, QStringLiteral("conn_udp_port"), 14550);
    udp.baudRate = 0;
    settings.profiles.append(udp);
    return settings;
}

ConnectionSettings defaultSettings() {
    ConnectionProfile udp;
    udp.id = QStringLiteral("default-udp");
    udp.name = QStringLiteral("UDP");
    udp.kind = LinkKind::udp;
    udp.enabled = true;
    udp.port = 14550;
    udp.baudRate = 0;
    return ConnectionSettings{{udp}};
}

}  // namespace

SettingsLocalDataSource::SettingsLocalDataSource(QString preferencesFile)
    : _preferencesFile(std::move(preferencesFile)) {}

ConnectionSettings SettingsLocalDataSource::readConnectionSettings() const {
    const Preferences preferences(_preferencesFile);
    const auto text = preferences.getString(kProfilesKey);
    // Only a missing key leads to the fallbacks; a stored empty list is returned as no profiles.
    if (!text) {
        for (const QString& key : kLegacyKeys) {
            // One old key is enough, whatever its value.
            if (preferences.contains(key)) {
                return migrateLegacy(preferences);
            }
        }
        return defaultSettings();
    }

    const auto decoded = nlohmann::ordered_json::parse(text->toStdString());
    if (!decoded.is_array()) {
        throw ConnectionProfileFormatError("Connection profiles are not a list");
    }
    ConnectionSettings settings;
    // List order is kept, and an exception from one element abandons the read, so a partial list
    // is never returned.
    for (const auto& element : decoded) {
        settings.profiles.append(ConnectionProfileModel::fromJson(element).toEntity());
    }
    return settings;
}

// Replaces the whole stored list: profiles absent from settings are gone afterwards.
void SettingsLocalDataSource::writeConnectionSettings(const ConnectionSettings& settings) const {
    auto array = nlohmann::ordered_json::array();
    for (const ConnectionProfile& profile : settings.profiles) {
        array.push_back(ConnectionProfileModel::fromEntity(profile).toJson());
    }
    // The list and the removal of the old keys land together in one file write.
    std::vector<Preferences::Change> changes;
    changes.push_back(Preferences::text(kProfilesKey, QString::fromStdString(array.dump())));
    for (const QString& key : kLegacyKeys) {
        // Removal is requested for every old key, whether or not it is present.
        changes.push_back(Preferences::removal(key));
    }
    Preferences(_preferencesFile).write(changes);
}

VideoSettings SettingsLocalDataSource::readVideoSettings() const {
    const Preferences preferences(_preferencesFile);
    VideoSettings settings;
    settings.enabled = preferences.getBool(kVideoEnabledKey).value_or(false);
    const auto source = preferences.getString(kVideoSourceKey);
    // A missing source and a name that videoSourceFromName does not know both end as udpH264.
    settings.source = source ? videoSourceFromName(*source).value_or(VideoSource::udpH264) : VideoSource::udpH264;
    settings.udpUrl = preferences.getString(kVideoUdpUrlKey).value_or(QString::fromLatin1(VideoSettings::kDefaultUdpUrl));
    return settings;
}

void SettingsLocalDataSource::writeVideoSettings(const VideoSettings& settings) const {
    // All three values go in one write. The URL is trimmed on the way, so a later read can differ
    // from the settings passed in.
    Preferences(_preferencesFile)
        .write({
            Preferences::flag(kVideoEnabledKey, settings.enabled),
            Preferences::text(kVideoSourceKey, videoSourceName(settings.source)),
            Preferences::text(kVideoUdpUrlKey, settings.udpUrl.trimmed()),
        });
}

}  // namespace kestrix

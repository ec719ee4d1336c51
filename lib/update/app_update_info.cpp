/*
 * Turns one feed document into a release, going through the fields in order and stopping with an
 * UpdateFormatError at the first that breaks a rule. Small helpers look a field up, check its type
 * and convert it; the main function decides what a missing or odd value means. Schema, channel and
 * platform come before anything else, so an answer to another question is refused even when it
 * holds no release. Having no published release is a normal, empty result.
 */
#include "update/app_update_info.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "core/json_limits.h"
#include "update/update_format_error.h"
#include "update/version_compare.h"

namespace kestrix {

namespace {

using nlohmann::json;

// Never returns, which lets callers use a pointer right after testing it, without another branch.
[[noreturn]] void fail(const QString& message) { throw UpdateFormatError(message); }

QString text(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// A feed value as it reads in a message, cut short: a text as it is, anything else as JSON.
QString shown(const QString& value) { return QString::fromStdString(jsonExcerpt(value.toStdString())); }
QString shown(const json& value) {
    return value.is_string() ? shown(text(value)) : QString::fromStdString(jsonExcerptOf(value));
}

// Null stands for an absent key, and also for a parent that is no object, since find then yields
// end(). A key holding JSON null still gives a pointer, so callers test for that themselves.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A number written as 1.0 is stored as a float and is refused.
bool isInteger(const json* value) { return value && (value->is_number_integer() || value->is_number_unsigned()); }

const json& requireInt(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!isInteger(value)) fail(QStringLiteral("Field \"%1\" missing or not int").arg(QLatin1String(key)));
    return *value;
}

QString requireString(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_string())
        fail(QStringLiteral("Field \"%1\" missing or not String").arg(QLatin1String(key)));
    return text(*value);
}

// Holds an unsigned number above the signed range at its top: 2^63 gives 2^63 - 1, where a plain
// conversion would turn negative.
qint64 asInt64(const json& value) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return INT64_MAX;
    return value.get<std::int64_t>();
}

// Takes the first language whose text is not blank. With zh-TW holding spaces, no zh, and en
// holding "Fixes", the result is "Fixes"; a value of another type is passed over without an error.
QString notesOf(const json* notes) {
    if (!notes || !notes->is_object()) return {};
    for (const char* key : {"zh-TW", "zh", "en"}) {
        const json* value = member(*notes, key);
        if (value && value->is_string()) {
            const QString trimmed = text(*value).trimmed();
            if (!trimmed.isEmpty()) return trimmed;
        }
    }
    return {};
}

// An unreadable date gives none instead of failing the release. A full time is moved to the local
// zone first, so 20:00 UTC counts as the next day at UTC+8.
std::optional<QString> dateOf(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const QString raw = text(*value).trimmed();
    QDateTime when = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(raw, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        when = day.startOfDay();
    }
    return when.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

std::optional<AppUpdateInfo> appUpdateInfoFromFeed(const json& document, const QString& channel,
                                                   const QString& platform, const QUrl& feedUrl) {
    const json& schema = requireInt(document, "schema");
    if (schema != 1)
        fail(QStringLiteral("Unsupported feed schema ") + shown(schema));
    const QString gotChannel = requireString(document, "channel");
    const QString gotPlatform = requireString(document, "platform");
    if (gotChannel != channel || gotPlatform != platform)
        fail(QStringLiteral("Asked for ") + channel + u'/' + platform + QStringLiteral(", got ") + shown(gotChannel) + u'/' +
             shown(gotPlatform));
    const json* latest = member(document, "latest");
    if (!latest || latest->is_null()) return std::nullopt;
    if (!latest->is_object()) fail(QStringLiteral("Field \"latest\" is not an object"));
    // Absent or null counts as published. Any other status hides the release before its remaining
    // fields are checked, so an unpublished entry may be incomplete.
    if (const json* status = member(*latest, "status"); status && !status->is_null()) {
        if (!(status->is_string() && text(*status) == QStringLiteral("published"))) return std::nullopt;
    }

    AppUpdateInfo info;
    info.channel = channel;
    info.version = requireString(*latest, "version");
    if (!isValidVersion(info.version))
        fail(QStringLiteral("Field \"version\" is not a SemVer version: ") + shown(info.version));
    info.buildNumber = asInt64(requireInt(*latest, "build_number"));
    if (const json* minimum = member(*latest, "min_supported_version"); minimum && !minimum->is_null()) {
        if (!minimum->is_string() || !isValidVersion(text(*minimum)))
            fail(QStringLiteral("Bad min_supported_version: ") + shown(*minimum));
        info.minSupportedVersion = text(*minimum);
    }
    const json* download = member(*latest, "download");
    if (!download || !download->is_object()) fail(QStringLiteral("Field \"download\" is not an object"));
    info.downloadUrl = requireString(*download, "url");
    const QUrl url(info.downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The installer has to come from the feed's own host over the feed's own scheme: with an https
    // feed, an http address on the same host is refused.
    const bool trusted = url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
                         scheme == feedUrl.scheme().toLower() && !url.host().isEmpty() &&
                         url.host() == feedUrl.host();
    if (!trusted) fail(QStringLiteral("Untrusted download url: ") + shown(info.downloadUrl));
    info.sha256 = requireString(*download, "sha256").toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(info.sha256).hasMatch()) fail(QStringLiteral("sha256 is not 64 hex characters"));
    const json& size = requireInt(*download, "size");
    // Asked by stored type: an unsigned value above the signed range would read as negative and be
    // refused as too small.
    const bool positive = size.is_number_unsigned() ? size.get<std::uint64_t>() >= 1 : size.get<std::int64_t>() >= 1;
    if (!positive)
        fail(QStringLiteral("Invalid installer size ") + shown(size));
    info.size = asInt64(size);
    const json* mandatory = member(*latest, "mandatory");
    // Anything but a JSON true counts as false, the text "true" included.
    info.mandatory = mandatory && mandatory->is_boolean() && mandatory->get<bool>();
    const json* notes = member(*latest, "notes");
    if (notes && !notes->is_null() && !notes->is_object()) fail(QStringLiteral("Field \"notes\" is not an object"));
    info.notes = notesOf(notes);
    info.releasedAt = dateOf(member(*latest, "released_at"));
    return info;
}

}  // namespace kestrix

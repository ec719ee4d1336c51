/*
 * Parses a feed body after a nesting check and reports every rejection as UpdateFormatError, so
 * callers handle one error type.
 */
#include "update/update_feed_decoding.h"

#include "core/json_limits.h"
#include "update/update_format_error.h"

namespace kestrix {

nlohmann::json decodeUpdateFeedBody(const QByteArray& body) {
    nlohmann::json document;
    try {
        requireJsonNestingWithin(std::string_view(body.constData(), size_t(body.size())));
        document = nlohmann::json::parse(body.constBegin(), body.constEnd());
    } catch (const std::exception& error) {
        throw UpdateFormatError(QString::fromStdString(jsonExcerpt(error.what(), kErrorTextChars)));
    }
    // Valid JSON such as [] or 5 gets this far and is refused here.
    if (!document.is_object()) throw UpdateFormatError(QStringLiteral("Feed is not a JSON object"));
    return document;
}

}  // namespace kestrix

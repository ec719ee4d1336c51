// The update feed on arbitrary bytes, read for both channels. Damage must come back as the
// reader's own error, never as a crash or a stack overflow.
#include <QByteArray>
#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "update/app_update_info.h"
#include "update/update_feed_decoding.h"
#include "update/update_format_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const QUrl feedUrl(QStringLiteral("https://updates.example/feed/stable/linux.json"));
  try {
    const nlohmann::json document = decodeUpdateFeedBody(bytes);
    for (const char* channel : {"stable", "beta"}) {
      try {
        (void)appUpdateInfoFromFeed(document, QString::fromLatin1(channel), QStringLiteral("linux"), feedUrl);
      } catch (const UpdateFormatError&) {
      }
    }
  } catch (const UpdateFormatError&) {
  }
  return 0;
}

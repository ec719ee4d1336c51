// The ArduPilot parameter pack (the file the vehicle sends over FTP) on arbitrary bytes. Damage
// must come back as the reader's own error, never as a crash or a read out of bounds.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "parameters/param_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const ParamPack pack = decodeParamPack(bytes);
    (void)pack.defaults();
  } catch (const ParamPackFormatError&) {
  }
  return 0;
}

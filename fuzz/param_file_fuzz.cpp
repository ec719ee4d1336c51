// Parameter files (.params) on arbitrary bytes: read as text, compared with a small vehicle table,
// summarised. Damage must come back as skipped lines, never as a crash or an undefined read.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "parameters/param_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ParamFileContents contents = decodeParamFile(text);
  ParameterValues values;
  values.set(QStringLiteral("ATC_RAT_RLL_P"), 0.135);
  values.set(QStringLiteral("BATT_CAPACITY"), 5200);
  QHash<QString, ParameterType> types;
  types.insert(QStringLiteral("ATC_RAT_RLL_P"), ParameterType::real32);
  types.insert(QStringLiteral("BATT_CAPACITY"), ParameterType::int32);
  const ParameterSet params(values, types, 2, 2, ParameterSyncStatus::complete);
  (void)paramFileLoadSummary(paramFileChanges(contents, params));
  return 0;
}

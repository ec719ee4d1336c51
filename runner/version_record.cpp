// The executable's version record: a section of its own that tools read without running the
// program (readelf -p .kestrix.version kestrix_app).

namespace {

[[gnu::used, gnu::section(".kestrix.version")]] const char kVersionRecord[] =
    "FileVersion=" KESTRIX_VERSION "\n"
    "ProductVersion=" KESTRIX_VERSION "\n"
    "NumericVersion=" KESTRIX_NUMERIC_VERSION "\n"
    "FileDescription=kestrix_app\n"
    "InternalName=kestrix_app\n"
    "ProductName=kestrix_app\n"
    "OriginalFilename=kestrix_app\n";

}  // namespace

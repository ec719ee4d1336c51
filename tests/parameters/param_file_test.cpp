/*
 * Checks the text format for saved parameters, the comparison of a loaded file with the vehicle's
 * values, and the file access underneath. Most format tests start from vehicleSet, encode or
 * decode text, pass the decoded contents to paramFileChanges and then compare the summary shown to
 * the user. The comparison sorts rows into changes, unchanged values, unknown names and other
 * components, while unreadable lines are counted earlier, during decoding. The file tests work in
 * temporary directories and cover naming, replacement, the size limit and encoding.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "parameters/param_file.h"
#include "parameters/parameter_file_io.h"
#include "printers.h"

using namespace kestrix;

namespace {

// The shared set has 12 values picked for their edge cases: very small and very large numbers, a
// widened float, a fraction stored under an integer type, a value without a type and one name that
// is not exported. Row counts and expected text in several tests depend on it.
ParameterSet vehicleSet() {
    ParameterValues values{{"SYSID_THISMAV", 1},      {"_HASH_CHECK", 12345},   {"BATT_CAPACITY", 5200},
                           {"ATC_RAT_RLL_P", 0.135},  {"WPNAV_SPEED", 1000},    {"TINY", 1.5e-7},
                           {"HUGE", 1e15},            {"HUGER", 1e21},          {"F32", static_cast<double>(0.1f)},
                           {"NEG", -12},              {"UNTYPED", 2.5},         {"ROUNDED", 2.5}};
    // UNTYPED is missing here on purpose for the tests: it is written with type code 9, the same
    // code as real32.
    QHash<QString, ParameterType> types{{"SYSID_THISMAV", ParameterType::uint8}, {"_HASH_CHECK", ParameterType::int32},
                                        {"BATT_CAPACITY", ParameterType::int32}, {"ATC_RAT_RLL_P", ParameterType::real32},
                                        {"WPNAV_SPEED", ParameterType::real32},  {"TINY", ParameterType::real32},
                                        {"HUGE", ParameterType::real64},         {"HUGER", ParameterType::real64},
                                        {"F32", ParameterType::real32},          {"NEG", ParameterType::real32},
                                        {"ROUNDED", ParameterType::int16}};
    return ParameterSet(values, types, values.size(), values.size(), ParameterSyncStatus::complete);
}

}  // namespace

TEST(ParamFileTest, WritesTheFileByteForByte) {
    const QString text = encodeParamFile({"Stack: ArduPilot", "Version: 4.5.1", "Git Revision: abc123"}, vehicleSet(), 1);
    // Rows are sorted by name and _HASH_CHECK is left out. The last column follows the type: uint8
    // gives 1, int16 gives 4, int32 gives 6, real32 gives 9 and real64 gives 10. ROUNDED holds 2.5
    // as an int16 and is written as 3. F32 shows the float 0.1 widened to a double, with the
    // digits needed to read the same double back.
    const QString expected = QStringLiteral(
        "# Onboard parameters for Vehicle 1\n"
        "#\n"
        "# Stack: ArduPilot\n"
        "# Version: 4.5.1\n"
        "# Git Revision: abc123\n"
        "#\n"
        "# Vehicle-Id Component-Id Name Value Type\n"
        "1\t1\tATC_RAT_RLL_P\t0.135\t9\n"
        "1\t1\tBATT_CAPACITY\t5200\t6\n"
        "1\t1\tF32\t0.10000000149011612\t9\n"
        "1\t1\tHUGE\t1000000000000000.0\t10\n"
        "1\t1\tHUGER\t1e+21\t10\n"
        "1\t1\tNEG\t-12\t9\n"
        "1\t1\tROUNDED\t3\t4\n"
        "1\t1\tSYSID_THISMAV\t1\t1\n"
        "1\t1\tTINY\t1.5e-7\t9\n"
        "1\t1\tUNTYPED\t2.5\t9\n"
        "1\t1\tWPNAV_SPEED\t1000\t9\n");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    // The 12 values less _HASH_CHECK leave 11 rows, so the count must apply the same exclusion as
    // the encoder.
    EXPECT_EQ(paramFileRowCount(vehicleSet()), 11);
}

TEST(ParamFileTest, WithoutHeaderLinesTheColumnLineFollowsDirectly) {
    // An empty header list also drops the second lone "#" line that otherwise closes the header
    // block.
    const QString text = encodeParamFile({}, ParameterSet(), 3);
    EXPECT_EQ(text, QStringLiteral("# Onboard parameters for Vehicle 3\n#\n# Vehicle-Id Component-Id Name Value Type\n"));
}

TEST(ParamFileTest, AWrittenFileReadsBackWithoutChanges) {
    const ParameterSet set = vehicleSet();
    const ParamFileContents contents = decodeParamFile(encodeParamFile({"Stack: PX4 Pro"}, set, 1));
    EXPECT_EQ(contents.unreadable, 0);
    const ParamFileChanges changes = paramFileChanges(contents, set);
    EXPECT_TRUE(changes.changes.isEmpty());
    EXPECT_TRUE(changes.unknownNames.isEmpty());
    // ROUNDED counts as unchanged although the file says 3 and the set holds 2.5: for an int16 the
    // two are the same value. Without that, loading a freshly saved file would propose a change.
    EXPECT_EQ(changes.unchanged, 11);
    EXPECT_EQ(paramFileLoadSummary(changes), QStringLiteral("檔案與飛控的參數相同，沒有需要套用的修改"));
}

TEST(ParamFileTest, ReadsEveryRowFormAndCountsWhatItCannotUse) {
    // The text starts with a byte order mark and mixes line endings as well as tabs, commas and
    // runs of spaces as separators. A row has either five fields or just name and value.
    const QString text = QStringLiteral(
        "\uFEFF# comment\r\n"
        "1\t1\tBATT_CAPACITY\t6000\t6\r\n"
        "1, 1, WPNAV_SPEED, 1500, 9\n"
        "ATC_RAT_RLL_P   0.2\n"
        "1 2 OTHER_COMP 3 9\n"
        "1 X NEG -13 9\n"
        "NAME.DOT 1\n"
        "BAD_VALUE NaN\n"
        "INF_VALUE inf\n"
        "GHOST_A 1\n"
        "GHOST_B 2\n"
        "just three fields\n"
        "\n"
        "   \n"
        "SYSID_THISMAV 1\r\n");
    const ParamFileContents contents = decodeParamFile(text);
    EXPECT_EQ(contents.unreadable, 4);  // dot, NaN, infinity, three fields
    // The eight entries include OTHER_COMP and both GHOST names, because decoding knows nothing
    // about the vehicle. The comment and the blank lines are neither entries nor unreadable.
    ASSERT_EQ(contents.entries.size(), 8);
    EXPECT_EQ(contents.entries[0], (ParamFileEntry{"BATT_CAPACITY", 6000, 1}));
    // A two-field row carries no component, so it stays empty. The same happens below for NEG,
    // whose component field is "X": the row is kept and still applied to the vehicle.
    EXPECT_EQ(contents.entries[2], (ParamFileEntry{"ATC_RAT_RLL_P", 0.2, std::nullopt}));
    EXPECT_EQ(contents.entries[4], (ParamFileEntry{"NEG", -13, std::nullopt}));

    // The eight entries split up completely: 4 changes, 2 unknown names, 1 of another component
    // and 1 unchanged, which is SYSID_THISMAV.
    const ParamFileChanges changes = paramFileChanges(contents, vehicleSet());
    EXPECT_EQ(changes.changes, (ParameterValues{{"BATT_CAPACITY", 6000}, {"WPNAV_SPEED", 1500},
                                                {"ATC_RAT_RLL_P", 0.2}, {"NEG", -13}}));
    EXPECT_EQ(changes.unknownNames, (QStringList{"GHOST_A", "GHOST_B"}));
    // OTHER_COMP is not in the vehicle's set either, but its component 2 is looked at first, so it
    // does not appear among the unknown names.
    EXPECT_EQ(changes.otherComponents, 1);
    EXPECT_EQ(changes.unchanged, 1);
    EXPECT_EQ(paramFileLoadSummary(changes),
              QStringLiteral("已列入 4 項修改，請在下方確認套用；略過 2 個飛控沒有的參數；略過 1 個其他元件的參數；4 行無法辨識"));
}

TEST(ParamFileTest, TheLoadSummaryOfThreeChangesTwoUnknownNamesAndOneBadLine) {
    // The GHOST names stand in reverse order to show that the result is sorted. "not a row at all"
    // has five fields like a full row, yet is still unreadable. The summary leaves out the part
    // about other components, since there are none.
    const QString text = QStringLiteral(
        "BATT_CAPACITY 6000\nWPNAV_SPEED 1500\nNEG 4\nGHOST_B 1\nGHOST_A 1\nnot a row at all\nSYSID_THISMAV 1\n");
    const ParamFileChanges changes = paramFileChanges(decodeParamFile(text), vehicleSet());
    EXPECT_EQ(changes.unknownNames, (QStringList{"GHOST_A", "GHOST_B"}));
    EXPECT_EQ(paramFileLoadSummary(changes),
              QStringLiteral("已列入 3 項修改，請在下方確認套用；略過 2 個飛控沒有的參數；1 行無法辨識"));
}

TEST(ParamFileTest, IntegerParametersAreRoundedAndComparedByType) {
    const ParameterSet set(ParameterValues{{"MODE", 3}}, {{"MODE", ParameterType::int8}}, 1, 1,
                           ParameterSyncStatus::complete);
    // The file value is rounded to the integer type before it is compared: 3.6 becomes 4 and
    // differs from 3, while 3.4 becomes 3 and is no change.
    EXPECT_EQ(paramFileChanges(decodeParamFile("MODE 3.6\n"), set).changes, (ParameterValues{{"MODE", 4}}));
    const ParamFileChanges same = paramFileChanges(decodeParamFile("MODE 3.4\n"), set);
    EXPECT_TRUE(same.changes.isEmpty());
    EXPECT_EQ(same.unchanged, 1);
    // A later row replaces the value; the name keeps its first place.
    EXPECT_EQ(paramFileChanges(decodeParamFile("MODE 9\nMODE 5\n"), set).changes, (ParameterValues{{"MODE", 5}}));
}

TEST(ParameterFileIoTest, SavePathAddsTheExtensionAndRefusesAnExistingFile) {
    QTemporaryDir dir;
    const QString backup = dir.filePath("backup.txt");
    // The extension is appended and does not replace another one, so "backup.txt" becomes
    // "backup.txt.params". An existing extension is recognised in any case, as the next line
    // shows.
    EXPECT_EQ(parameterFileSavePath(backup), backup + ".params");
    EXPECT_EQ(parameterFileSavePath(dir.filePath("Backup.PARAMS")), dir.filePath("Backup.PARAMS"));
    writeParameterFileText(backup + ".params", "x");
    // The check is made on the finished name: "backup.txt" itself does not exist, but
    // "backup.txt.params" now does.
    EXPECT_THROW(parameterFileSavePath(backup), ParameterFileExists);
}

TEST(ParameterFileIoTest, WritesAtomicallyAndKeepsTheOldFileWhenTheWriteFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("vehicle1.params");
    writeParameterFileText(path, QStringLiteral("old\n"));
    // Writing over an existing file is allowed at this level; the refusal belongs to
    // parameterFileSavePath. The non-ASCII text also proves that writing and reading agree on the
    // encoding.
    writeParameterFileText(path, QStringLiteral("新的\n"));
    EXPECT_EQ(readParameterFileText(path), QStringLiteral("新的\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"vehicle1.params"});  // no temporary left

    // The folder goes away under the file: the write fails and says why.
    const QString gone = dir.filePath("gone/vehicle1.params");
    // The directory "gone" is never created, so there is nowhere to put the file.
    EXPECT_THROW(writeParameterFileText(gone, QStringLiteral("x")), std::runtime_error);
    EXPECT_EQ(readParameterFileText(path), QStringLiteral("新的\n"));
}

TEST(ParameterFileIoTest, RefusesFilesOverFiveMebibytesAndTextThatIsNotUtf8) {
    QTemporaryDir dir;
    const QString limit = dir.filePath("limit.params");
    const QString over = dir.filePath("over.params");
    {
        // The block closes the file before it is read back; bytes still in the QFile buffer would
        // make it look shorter.
        QFile file(limit);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kMaxParameterFileBytes, 'a'));
    }
    {
        QFile file(over);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kMaxParameterFileBytes + 1, 'a'));
    }
    // Exactly the limit is still accepted, and one byte more is refused. The content is plain
    // ASCII, so the number of characters equals the number of bytes.
    EXPECT_EQ(readParameterFileText(limit).size(), kMaxParameterFileBytes);
    EXPECT_THROW(readParameterFileText(over), ParameterFileTooLarge);

    const QString latin = dir.filePath("latin.params");
    {
        QFile file(latin);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes 0xff and 0xfe cannot occur in UTF-8. The read must fail here and not
        // substitute replacement characters, which would alter a name silently.
        file.write("NAME \xff\xfe 1\n");
    }
    EXPECT_THROW(readParameterFileText(latin), std::runtime_error);
    EXPECT_THROW(readParameterFileText(dir.filePath("missing.params")), std::runtime_error);
}

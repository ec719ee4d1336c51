/*
 * Pins the preferences file format to the INI dialect of QSettings by writing with one
 * implementation and reading with the other, in both directions. The value sets concentrate on
 * text that INI escaping can damage: quotes, separators, edge blanks, control characters and
 * byte-order marks. Hand-written input covers what neither writer would produce. The last test
 * moves up to Preferences, where a parse failure must become an exception and leave the file as it
 * was.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/preferences.h"
#include "core/preferences_format.h"

namespace kestrix {
namespace {

// Texts that stress the INI escaping: the stored profile list is JSON full of quotes and commas.
QSettings::SettingsMap trickyValues() {
    // Each text hits one escaping rule. For example, the control character 1 is followed by "1F":
    // written as a hex escape without care, those characters would be read as further digits of
    // the same number. "true" and "14550" must stay strings.
    const QStringList texts = {
        R"([{"id":"a","name":"機庫, 北","kind":"udp","enabled":true,"address":"","port":14550,"baudRate":0}])",
        "a,b", "x;y", " lead", "trail ", "@at", "@@twice", "say \"hi\"", R"(back\slash)", "line\nbreak",
        "tab\tinside", QString("ctl") + QChar(1) + "1F", "中文", "", "=eq", "0.0.0.0:5600", "true", "14550",
    };
    QSettings::SettingsMap map;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        map.insert(QStringLiteral("key_%1").arg(i), texts[i]);
    }
    // The slash puts this key into a section of its own, [Group], while the others land in
    // [General].
    map.insert("Group/inner", "in a section");
    return map;
}

TEST(PreferencesFormatTest, ReadsWhatQSettingsWritesAndTheOtherWayRound) {
    QTemporaryDir dir;
    const QSettings::SettingsMap values = trickyValues();

    // QSettings' own INI writer, read back by ours.
    const QString stockPath = dir.filePath("stock.ini");
    {
        QSettings stock(stockPath, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            stock.setValue(it.key(), it.value());
        }
        // Writes the file now and makes status() report the outcome. The block then ends the life
        // of the QSettings object before the file is read.
        stock.sync();
        ASSERT_EQ(stock.status(), QSettings::NoError);
    }
    QFile stockFile(stockPath);
    ASSERT_TRUE(stockFile.open(QIODevice::ReadOnly));
    QSettings::SettingsMap parsed;
    ASSERT_TRUE(readPreferencesIni(stockFile, parsed));
    // Comparing whole maps also catches extra keys, lost keys and a value that came back as
    // another type.
    EXPECT_EQ(parsed, values);

    // Ours, read back by QSettings' INI reader and by ours.
    const QString oursPath = dir.filePath("ours.ini");
    QFile ours(oursPath);
    ASSERT_TRUE(ours.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writePreferencesIni(ours, values));
    // Closing flushes the data, so the QSettings reader below sees the complete file.
    ours.close();
    QSettings stockReader(oursPath, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(stockReader.value(it.key()), it.value()) << it.key().toStdString();
    }
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    QSettings::SettingsMap reread;
    ASSERT_TRUE(readPreferencesIni(ours, reread));
    EXPECT_EQ(reread, values);
}

// Values that once changed on their way through the file: a NUL before an octal digit, and a
// leading U+FEFF taken for a byte-order mark. Ours read back byte for byte, by both readers.
TEST(PreferencesFormatTest, WrittenValuesReadBackByteForByte) {
    // A NUL written as a plain \0 before "12" would read back as octal 012, a single line feed.
    // The U+FEFF texts place the mark at the front, alone, after an @ and next to blanks and a
    // comma.
    const QStringList texts = {
        QString("nul") + QChar(0) + "12", QString(QChar(0)) + "7", QString("x") + QChar(0),
        QString(QChar(0xFEFF)) + "bom", QString(QChar(0xFEFF)), QString("@") + QChar(0xFEFF),
        QString(QChar(0xFEFF)) + " spaced, listed ", QString("ctl") + QChar(0x1F) + "abc" + QChar(0x7F) + "9",
    };
    QSettings::SettingsMap values;
    for (qsizetype i = 0; i < texts.size(); ++i) values.insert(QStringLiteral("key_%1").arg(i), texts[i]);
    // List entries are escaped one by one, so the same hazards are repeated at the start of an
    // element.
    values.insert("list", QStringList{QString(QChar(0xFEFF)) + "a", QString(QChar(0)) + "1"});

    QTemporaryDir dir;
    const QString path = dir.filePath("ours.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writePreferencesIni(file, values));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSettings::SettingsMap reread;
    ASSERT_TRUE(readPreferencesIni(file, reread));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(reread.value(it.key()), it.value()) << it.key().toStdString();
    }
    QSettings stockReader(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(stockReader.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(PreferencesFormatTest, HandEditsReadLikeQSettingsReadsThem) {
    // Mixes a byte-order mark, a comment line, and both kinds of line ending. Blanks around an
    // unquoted value and around list items are dropped, as is a trailing "; note", while quotes
    // keep their blanks.
    const QByteArray file =
        "\xEF\xBB\xBF; a comment\n[General]\r\nplain = spaced out  \nlist=a, b ,c\ncomment=value ; note\n"
        "quoted=\"  kept  \"\nblob=@Variant(\\0\\0\\0\\x1)\n";
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    ASSERT_TRUE(readPreferencesIni(buffer, map));
    EXPECT_EQ(map.value("plain"), QVariant(QString("spaced out")));
    EXPECT_EQ(map.value("list"), QVariant(QStringList{"a", "b", "c"}));
    EXPECT_EQ(map.value("comment"), QVariant(QString("value")));
    EXPECT_EQ(map.value("quoted"), QVariant(QString("  kept  ")));
    // Just the type is checked: an @Variant entry arrives as a byte array.
    EXPECT_EQ(map.value("blob").metaType().id(), QMetaType::QByteArray);

    // An unclosed section header, a line without an equals sign and an unclosed quote each fail
    // the whole read. The map is ignored, as its content after a failure is not promised here.
    for (const QByteArray& broken : {QByteArray("[General\nkey=1\n"), QByteArray("no equals sign\n"),
                                     QByteArray("key=\"unterminated\n")}) {
        QBuffer bad;
        bad.setData(broken);
        bad.open(QIODevice::ReadOnly);
        QSettings::SettingsMap ignored;
        EXPECT_FALSE(readPreferencesIni(bad, ignored)) << broken.toStdString();
    }
}

TEST(PreferencesFormatTest, AFileThatCannotBeParsedIsNeitherReadNorWrittenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General\nbasemap_selected=osm\n");
    file.close();
    // Braces are needed: with parentheses the statement would declare a variable called path. The
    // constructor itself must throw, so no object exists that could write the file later.
    EXPECT_THROW(Preferences{path}, PreferencesError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[General\nbasemap_selected=osm\n");
}

}  // namespace
}  // namespace kestrix

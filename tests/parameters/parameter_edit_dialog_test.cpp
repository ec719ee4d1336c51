/*
 * Checks the dialog in which one parameter value is edited. One test runs the validation function
 * directly over a table of inputs, while the others build a dialog from a ParameterEditInput and
 * operate its widgets, found by object name. The description decides the editor: a number field, a
 * choice list or bit boxes, with Manual Entry as the way past the described options and limits. An
 * edit updates candidate, and Save turns it into chosenValue. The last test renders two states to
 * image files.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "../core/event_loop.h"
#include "parameters/parameter_edit_dialog.h"
#include "printers.h"
#include "screenshot_support.h"

namespace kestrix {
namespace {

// Wraps one parameter object in a complete document and runs it through the real parser, so
// descriptions are read the way the application reads them. The argument must be exactly one JSON
// object. The entry is returned by value, because the parsed metadata ends with this function.
ParameterMeta metaOf(const char* json) {
    const ParameterMetadata metadata = parameterMetadataFromJson(
        nlohmann::json::parse(std::string(R"({"parameters":[)") + json + "]}"), ParameterMetadataSource::bundled);
    return metadata.entries().front();
}

// Opens the dialog without showing it and looks widgets up by object name. A lookup yields null
// when the name is not found, so renaming a widget in the dialog breaks these tests.
struct Dialog {
    explicit Dialog(ParameterEditInput input) : dialog(std::move(input)) {}
    QLineEdit* field() { return dialog.findChild<QLineEdit*>("parameter-value-field"); }
    QPushButton* save() { return dialog.findChild<QPushButton*>("parameter-save"); }
    QComboBox* choice() { return dialog.findChild<QComboBox*>("parameter-choice"); }
    QCheckBox* manual() { return dialog.findChild<QCheckBox*>("parameter-manual-entry"); }
    QPushButton* reset() { return dialog.findChild<QPushButton*>("parameter-reset-default"); }
    QString facts() { return dialog.findChild<QLabel*>("parameter-facts")->text(); }
    void type(const QString& text) { field()->setText(text); }
    ParameterEditDialog dialog;
};

TEST(ParameterEditDialogTest, NumberValidationFollowsTypeAndLimits) {
    const ParameterMeta limited = metaOf(R"({"name":"X","min":0,"max":100})");
    const ParameterMeta wide = metaOf(R"({"name":"X","min":-1000,"max":1000})");
    struct Case {
        QString text;
        std::optional<ParameterType> type;
        // Points at a description owned by the test, or is null for a parameter without one.
        const ParameterMeta* meta;
        bool manual;
        std::optional<QString> error;
    };
    // Two sets of limits apply. Those of the description hold only without Manual Entry: -1 under
    // a minimum of 0 is refused, but allowed by hand. Those of the type hold in both modes, so 300
    // is refused for an int8 either way. Surrounding spaces and exponents are accepted, while
    // commas and "nan" do not count as numbers. An integer type accepts "2.0" but not "2.5".
    const std::vector<Case> cases{
        {"2.0", ParameterType::int16, nullptr, false, std::nullopt},
        {"2.5", ParameterType::int16, nullptr, false, "此參數只接受整數"},
        {"-1", ParameterType::int16, &limited, false, "不可小於 0"},
        {"101", ParameterType::int16, &limited, false, "不可大於 100"},
        {"-1", ParameterType::int16, &limited, true, std::nullopt},
        {" 1e3 ", ParameterType::real32, nullptr, false, std::nullopt},
        {"abc", ParameterType::real32, nullptr, false, "請輸入數字"},
        {"", ParameterType::real32, nullptr, false, "請輸入數字"},
        {"nan", ParameterType::real32, nullptr, true, "請輸入數字"},
        {"1,500", ParameterType::int32, nullptr, false, "請輸入數字"},
        {"1,5", ParameterType::real32, nullptr, true, "請輸入數字"},
        // The type's own range holds with and without a description, and with Manual Entry.
        {"300", ParameterType::int8, nullptr, false, "不可大於 127"},
        {"300", ParameterType::int8, nullptr, true, "不可大於 127"},
        {"-129", ParameterType::int8, &limited, true, "不可小於 -128"},
        {"-1", ParameterType::uint8, nullptr, false, "不可小於 0"},
        {"-1", ParameterType::uint8, nullptr, true, "不可小於 0"},
        {"255", ParameterType::uint8, nullptr, true, std::nullopt},
        {"65536", ParameterType::uint16, nullptr, false, "不可大於 65535"},
        {"2147483648", ParameterType::int32, nullptr, true, "不可大於 2147483647"},
        {"-2147483648", ParameterType::int32, nullptr, true, std::nullopt},
        {"1e39", ParameterType::real32, nullptr, true, "不可大於 3.402823e+38"},
        // A description's narrower limit speaks first; a wider one leaves it to the type.
        {"300", ParameterType::int8, &limited, false, "不可大於 100"},
        {"300", ParameterType::int8, &wide, false, "不可大於 127"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parameterNumberError(c.text, c.type, c.meta, c.manual), c.error) << c.text.toStdString();
    }
}

TEST(ParameterEditDialogTest, PendingValueIsEditedWhileTheFactsShowTheVehicleValue) {
    // A pending 1800 is an edit not yet sent. It fills the field, while the facts line keeps
    // showing the 1500 that the vehicle holds.
    Dialog d({.name = "RTL_ALT", .value = 1500, .type = ParameterType::int32, .meta = std::nullopt, .pending = 1800,
              .lockedReason = std::nullopt});
    EXPECT_EQ(d.field()->text(), "1800");
    EXPECT_EQ(d.facts(), "飛控目前的值：1500");
    EXPECT_TRUE(d.dialog.findChild<QLabel*>()->parent());
    d.type("2.5");
    EXPECT_FALSE(d.save()->isEnabled());
    EXPECT_EQ(d.dialog.findChild<QLabel*>("parameter-value-error")->text(), "此參數只接受整數");
    d.type("2.0");
    // "2.0" is a whole number and therefore valid for an int32, although it is written with a
    // decimal point.
    EXPECT_EQ(d.dialog.candidate(), 2.0);
    d.save()->click();
    // candidate follows the typing, whereas chosenValue is read after Save has been clicked.
    EXPECT_EQ(d.dialog.chosenValue(), 2.0);
    EXPECT_TRUE(d.manual()->isHidden());  // no description: no Manual Entry
}

TEST(ParameterEditDialogTest, AnUndefinedEnumerationValueComesFirstAndManualEntryCarriesNumbers) {
    const ParameterMeta meta = metaOf(
        R"({"name":"FLTMODE1","shortDesc":"Mode","default":0,"values":[{"value":0,"description":"Stabilize"},{"value":5,"description":"Loiter"}]})");
    Dialog d({.name = "FLTMODE1", .value = 7, .type = ParameterType::int8, .meta = meta, .pending = std::nullopt,
              .lockedReason = std::nullopt});
    // The dialog is never shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the widget would appear together with the dialog.
    ASSERT_TRUE(d.choice()->isVisibleTo(&d.dialog));
    EXPECT_EQ(d.choice()->itemText(0), "7（未定義）");
    EXPECT_EQ(d.choice()->currentIndex(), 0);
    // Emits the signal that a user's pick would cause. At this point row 0 is the undefined 7, row
    // 1 Stabilize and row 2 Loiter. Once a real option is chosen the undefined row disappears,
    // which leaves two.
    d.choice()->activated(2);
    EXPECT_EQ(d.choice()->count(), 2);
    EXPECT_EQ(d.dialog.candidate(), 5.0);

    d.manual()->setChecked(true);
    EXPECT_FALSE(d.choice()->isVisibleTo(&d.dialog));
    // Switching to Manual Entry takes the chosen option's number along, so the user continues from
    // 5 and not from the vehicle's 7.
    EXPECT_EQ(d.field()->text(), "5");
    d.type("300");
    EXPECT_FALSE(d.save()->isEnabled());  // by hand too, an int8 holds no 300
    EXPECT_EQ(d.dialog.findChild<QLabel*>("parameter-value-error")->text(), "不可大於 127");
    d.type("42");
    EXPECT_TRUE(d.save()->isEnabled());
    EXPECT_EQ(d.dialog.candidate(), 42.0);  // outside the options, allowed by hand
    d.manual()->setChecked(false);
    // Leaving Manual Entry must not lose the 42 or snap to an option, so it returns as an
    // undefined first row.
    EXPECT_EQ(d.choice()->itemText(0), "42（未定義）");
    d.reset()->click();
    // The default is 0, which the list shows under its description. The undefined row is no longer
    // current.
    EXPECT_EQ(d.choice()->currentText(), "Stabilize");
}

TEST(ParameterEditDialogTest, BitMaskBoxesFollowTheBits) {
    const ParameterMeta meta = metaOf(
        R"({"name":"ARMING_CHECK","bitmask":[{"index":0,"description":"All"},{"index":1,"description":"Baro"},{"index":2,"description":"Compass"}]})");
    // The value 5 is binary 101, so bits 0 and 2 are set and bit 1 is clear. Unchecking bit 2
    // takes 4 away and leaves 1.
    Dialog d({.name = "ARMING_CHECK", .value = 5, .type = ParameterType::int32, .meta = meta,
              .pending = std::nullopt, .lockedReason = std::nullopt});
    auto* bit0 = d.dialog.findChild<QCheckBox*>("parameter-bit-0");
    auto* bit1 = d.dialog.findChild<QCheckBox*>("parameter-bit-1");
    auto* bit2 = d.dialog.findChild<QCheckBox*>("parameter-bit-2");
    ASSERT_TRUE(bit0 && bit1 && bit2);
    EXPECT_TRUE(bit0->isChecked());
    EXPECT_FALSE(bit1->isChecked());
    EXPECT_TRUE(bit2->isChecked());
    bit2->setChecked(false);
    // Events posted by the click are processed before the candidate is read.
    runPostedEvents();
    EXPECT_EQ(d.dialog.candidate(), 1.0);
}

TEST(ParameterEditDialogTest, ALockedParameterIsReadOnlyButCanBeClosed) {
    // The parameter does have a description and a default, so a bare parameter is not the reason
    // why Manual Entry and the reset button are missing.
    const ParameterMeta meta = metaOf(R"({"name":"RTL_ALT","shortDesc":"RTL Altitude","min":0,"default":1500})");
    Dialog d({.name = "RTL_ALT", .value = 1500, .type = ParameterType::int32, .meta = meta, .pending = std::nullopt,
              .lockedReason = QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。")});
    EXPECT_FALSE(d.field()->isEnabled());
    EXPECT_FALSE(d.save()->isEnabled());
    // isHidden is true only for a widget that was hidden explicitly or never shown as a window, so
    // it works while the dialog itself is not on screen.
    EXPECT_TRUE(d.reset()->isHidden());
    EXPECT_TRUE(d.manual()->isHidden());
    EXPECT_TRUE(d.dialog.findChild<QPushButton*>("parameter-cancel")->isEnabled());
}

TEST(ParameterEditDialogTest, Screenshot) {
    // Stays in scope to the end of the test, so both pictures are taken with the same theme.
    test::DarkTheme theme;
    const ParameterMeta meta = metaOf(
        R"({"name":"RTL_ALT","shortDesc":"RTL Altitude","longDesc":"The minimum altitude the vehicle climbs to before returning.","units":"cm","min":200,"max":300000,"default":1500,"rebootRequired":true})");
    // The pending 100 is below the described minimum of 200, so the picture is taken with a value
    // outside the limits.
    Dialog d({.name = "RTL_ALT", .value = 1500, .type = ParameterType::int32, .meta = meta, .pending = 100,
              .lockedReason = std::nullopt});
    d.dialog.resize(520, 420);
    d.dialog.show();
    // Lets the layout and other posted work finish before the widget is grabbed.
    runPostedEvents();
    test::saveScreenshot(d.dialog.grab().toImage(), "parameter_edit_dialog.png");

    // By hand, past what an int8 holds.
    const ParameterMeta mode = metaOf(
        R"({"name":"FLTMODE1","shortDesc":"Flight mode 1","values":[{"value":0,"description":"Stabilize"},{"value":5,"description":"Loiter"}]})");
    Dialog manual({.name = "FLTMODE1", .value = 5, .type = ParameterType::int8, .meta = mode, .pending = std::nullopt,
                   .lockedReason = std::nullopt});
    manual.manual()->setChecked(true);
    manual.type("300");
    manual.dialog.resize(520, 360);
    manual.dialog.show();
    runPostedEvents();
    test::saveScreenshot(manual.dialog.grab().toImage(), "parameter_edit_dialog_type_limit.png");
}

}  // namespace
}  // namespace kestrix

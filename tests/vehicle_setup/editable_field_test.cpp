/*
 * Pins down how an editable field judges, toggles and prints numbers. A small builder makes a
 * field of a given kind, and the tests set only the extra members a case needs before asking the
 * field for an answer. The last test covers the separate formatter that works from a bare value
 * and a parameter type. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "parameters/parameter_type.h"
#include "vehicle_setup/core/editable_field.h"
#include "vehicle_setup/core/param_value_text.h"

namespace kestrix {
namespace {

EditableField field(FieldKind kind, std::optional<double> value = std::nullopt) {
    EditableField f;
    f.name = QStringLiteral("P");
    f.kind = kind;
    f.value = value;
    return f;
}

TEST(EditableField, Accepts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EditableField bounded = field(FieldKind::decimal);
    bounded.min = 1;
    bounded.max = 5;
    // The unbounded field must refuse these too, so comparing with limits is not enough: NaN is
    // neither below a minimum nor above a maximum.
    for (double bad : {nan, inf, -inf}) {
        EXPECT_FALSE(bounded.accepts(bad));
        EXPECT_FALSE(field(FieldKind::decimal).accepts(bad));
    }
    EXPECT_TRUE(bounded.accepts(1));
    EXPECT_TRUE(bounded.accepts(5));
    EXPECT_FALSE(bounded.accepts(0.999));
    EXPECT_FALSE(bounded.accepts(5.001));
    EXPECT_TRUE(field(FieldKind::decimal).accepts(-1e12));

    EXPECT_TRUE(field(FieldKind::integer).accepts(2.0));
    EXPECT_FALSE(field(FieldKind::integer).accepts(2.5));
    EXPECT_TRUE(field(FieldKind::decimal).accepts(2.5));

    EditableField choice = field(FieldKind::choice);
    choice.choices = {{0, QStringLiteral("a")}, {1, QStringLiteral("b")}, {2, QStringLiteral("c")}};
    // The choice list does not restrict accepts: 7 is not a listed key, yet it passes.
    EXPECT_TRUE(choice.accepts(7));
}

TEST(EditableField, Checked) {
    for (auto kind : {FieldKind::bit, FieldKind::boolean, FieldKind::sign, FieldKind::decimal})
        EXPECT_FALSE(field(kind).checked());
    auto bit = [](double value, int b) {
        EditableField f = field(FieldKind::bit, value);
        f.bit = b;
        return f;
    };
    // 5 is binary 101, so bits 0 and 2 are set and bit 1 is clear.
    EXPECT_TRUE(bit(5, 0).checked());
    EXPECT_FALSE(bit(5, 1).checked());
    EXPECT_TRUE(bit(5, 2).checked());
    // The value is rounded before the bit test: 4.6 becomes 5, while truncating to 4 would leave
    // bit 0 clear.
    EXPECT_TRUE(bit(4.6, 0).checked());
    EXPECT_TRUE(bit(-1, 63).checked());
    EXPECT_TRUE(field(FieldKind::boolean, 0.5).checked());
    EXPECT_FALSE(field(FieldKind::sign, 0).checked());
    EXPECT_FALSE(field(FieldKind::sign, -2).checked());
}

TEST(EditableField, ValueForChecked) {
    EditableField bit = field(FieldKind::bit);
    bit.bit = 3;
    EXPECT_EQ(bit.valueForChecked(true), 8);
    EXPECT_EQ(bit.valueForChecked(false), 0);
    bit.value = 5;
    bit.bit = 0;
    // Only the field's own bit changes: 5 (101) without bit 0 is 4 (100), so bit 2 survives.
    EXPECT_EQ(bit.valueForChecked(false), 4);
    EXPECT_EQ(bit.valueForChecked(true), 5);

    EXPECT_EQ(field(FieldKind::sign, -3).valueForChecked(true), 3);
    EXPECT_EQ(field(FieldKind::sign, 3).valueForChecked(false), -3);
    // Zero has no magnitude to flip, so 0.05 is used; otherwise both positions would give 0.
    EXPECT_EQ(field(FieldKind::sign, 0).valueForChecked(true), 0.05);
    EXPECT_EQ(field(FieldKind::sign, 0).valueForChecked(false), -0.05);
    EXPECT_EQ(field(FieldKind::boolean, 7).valueForChecked(true), 1);
    EXPECT_EQ(field(FieldKind::boolean, 7).valueForChecked(false), 0);
}

TEST(EditableField, FormatFieldValue) {
    // Halves round away from zero; rounding to even would give 2 and -2.
    EXPECT_EQ(formatFieldValue(field(FieldKind::integer), 2.5), QStringLiteral("3"));
    EXPECT_EQ(formatFieldValue(field(FieldKind::integer), -2.5), QStringLiteral("-3"));
    EditableField decimal = field(FieldKind::decimal);
    decimal.decimals = 2;
    EXPECT_EQ(formatFieldValue(decimal, 3), QStringLiteral("3.00"));
}

TEST(ParamValueText, FormatParamValue) {
    EXPECT_EQ(formatParamValue(std::nullopt, std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatParamValue(3.7, ParameterType::int32), QStringLiteral("4"));
    EXPECT_EQ(formatParamValue(0.1, ParameterType::real32), QStringLiteral("0.1"));
    EXPECT_EQ(formatParamValue(2.0, ParameterType::real32), QStringLiteral("2"));
    // At most four decimals are kept and trailing zeros dropped, so 0.00001 below ends up as plain
    // 0.
    EXPECT_EQ(formatParamValue(1.23456, ParameterType::real64), QStringLiteral("1.2346"));
    EXPECT_EQ(formatParamValue(0.00001, ParameterType::real32), QStringLiteral("0"));
    EXPECT_EQ(formatParamValue(2.0, std::nullopt), QStringLiteral("2"));
    EXPECT_EQ(formatParamValue(2.5, std::nullopt), QStringLiteral("2.5"));
}

}  // namespace
}  // namespace kestrix

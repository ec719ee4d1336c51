/*
 * Pins down how answers turn into review rows and what a row allows. A small model of a vehicle
 * supplies current values, types, descriptions and pending edits, and the rows are collected from
 * these together with the answers. Issue and status are separate results: the issue says whether a
 * value is acceptable, the status compares it with what is pending or already set, and applying
 * needs both to agree. The last test runs the same rows against the real configuration holder,
 * where applying makes a pending edit and writing is a separate step.
 */
#include <gtest/gtest.h>

#include "ai/tuning/ai_suggestion_apply.h"
#include "ai/tuning/ai_tuning_review.h"
#include "vehicle_setup/vehicle_config_fixture.h"

namespace kestrix {
namespace {

AiParamSuggestion suggest(QString param, double value, AiRisk risk = AiRisk::low) {
    return AiParamSuggestion{std::move(param), value, QStringLiteral("功能"), QStringLiteral("原因"), risk};
}

AiTuningAnswer answerWith(std::vector<AiParamSuggestion> suggestions, std::vector<AiRelatedParam> related = {},
                          QString summary = {}) {
    AiTuningAnswer answer;
    answer.summary = std::move(summary);
    answer.suggestions = std::move(suggestions);
    answer.relatedParams = std::move(related);
    return answer;
}

// An absent minimum or maximum means the description sets no limit on that side.
ParameterMeta meta(QString name, std::optional<double> min, std::optional<double> max, bool readOnly = false) {
    ParameterMeta m;
    m.name = std::move(name);
    m.min = min;
    m.max = max;
    m.readOnly = readOnly;
    return m;
}

// Parameters differ in what is known about them, so a test can tell limits from the description
// apart from limits from the type. BIG has neither, WP_SPEED has only a description and
// SYSID_THISMAV only a type.
struct Vehicle {
    ParameterValues values{{QStringLiteral("ATC_RAT_RLL_P"), 0.135},
                           {QStringLiteral("ATC_ANG_RLL_P"), 4.5},
                           {QStringLiteral("FS_THR_ENABLE"), 3},
                           {QStringLiteral("SERIAL1_BAUD"), 57},
                           {QStringLiteral("MOT_SPIN_ARM"), 0.15},
                           {QStringLiteral("BIG"), 1000},
                           {QStringLiteral("STAT_RUNTIME"), 10},
                           {QStringLiteral("SYSID_THISMAV"), 1},
                           {QStringLiteral("WP_SPEED"), 5}};
    QHash<QString, ParameterType> types{{QStringLiteral("FS_THR_ENABLE"), ParameterType::int8},
                                        {QStringLiteral("SERIAL1_BAUD"), ParameterType::int32},
                                        {QStringLiteral("SYSID_THISMAV"), ParameterType::uint8},
                                        {QStringLiteral("STAT_RUNTIME"), ParameterType::uint32},
                                        {QStringLiteral("ATC_RAT_RLL_P"), ParameterType::real32}};
    // STAT_RUNTIME currently holds 10, outside its described range of 0 to 5, and is read-only, so
    // one suggestion can break two rules at once.
    ParameterMetadata metadata{{meta(QStringLiteral("ATC_RAT_RLL_P"), 0.01, 0.5),
                                meta(QStringLiteral("STAT_RUNTIME"), 0, 5, true),
                                meta(QStringLiteral("WP_SPEED"), 5, 20)},
                               ParameterMetadataSource::bundled};
    OrderedMap<double> pending;

    // Collects afresh from the fields on each call, so a change to `pending` or `values` shows up
    // in the next call and not in rows already returned.
    std::vector<AiParamRow> rows(const std::vector<AiTuningAnswer>& answers) const {
        return collectConversationParams(answers, metadata, pending, types, values);
    }
};

// The reference points into `rows`, which must outlive it. A missing key fails the test but still
// yields a valid empty row, so the remaining checks can run. Keys are compared exactly, including
// case.
const AiParamRow& rowOf(const std::vector<AiParamRow>& rows, const QString& key) {
    for (const AiParamRow& row : rows)
        if (row.key == key) return row;
    static const AiParamRow none;
    ADD_FAILURE() << "no row " << key.toStdString();
    return none;
}

TEST(AiTuningReview, NamesComeNewestAnswerFirstWithTheirFirstSource) {
    Vehicle vehicle;
    const AiTuningAnswer older = answerWith({suggest(QStringLiteral("ATC_ANG_RLL_P"), 5.0)},
                                            {{QStringLiteral("WP_SPEED"), QStringLiteral("舊的理由")}});
    // The padded lower-case name must come out as the vehicle's own spelling, and the empty reason
    // for wp_speed leaves room for the older answer's reason.
    const AiTuningAnswer newer = answerWith(
        {suggest(QStringLiteral("  atc_rat_rll_p "), 0.12)},
        {{QStringLiteral("wp_speed"), QString()}, {QStringLiteral("NO_SUCH"), QStringLiteral("r")}},
        QStringLiteral("先看ATC_ANG_RLL_P與MOT_SPIN_ARM，mot_spin_arm 小寫不算，UNKNOWN_NAME 不在飛控上"));
    // Answers are passed oldest first, the order of a conversation, and come back newest first.
    const std::vector<AiParamRow> rows = vehicle.rows({older, newer});
    QStringList keys;
    for (const AiParamRow& row : rows) keys << row.key;
    // Within the newer answer, suggestions come first, then related names, then names found in the
    // summary. The older answer adds no row of its own, as both its names are already listed.
    // NO_SUCH stays because it was named as related, while UNKNOWN_NAME in plain text is dropped
    // because the vehicle lacks it.
    EXPECT_EQ(keys, (QStringList{"ATC_RAT_RLL_P", "WP_SPEED", "NO_SUCH", "ATC_ANG_RLL_P", "MOT_SPIN_ARM"}));

    const AiParamRow& mentioned = rowOf(rows, QStringLiteral("ATC_ANG_RLL_P"));
    // The source is the newer answer's mention, yet the suggested 5.0 comes from the older answer:
    // a row gathers its parts from different answers.
    EXPECT_EQ(mentioned.source, AiParamSource::mentioned);
    ASSERT_TRUE(mentioned.suggestion);
    EXPECT_EQ(mentioned.suggestion->suggestedValue, 5.0);
    EXPECT_EQ(mentioned.status(), AiSuggestionStatus::available);
    EXPECT_EQ(rowOf(rows, QStringLiteral("WP_SPEED")).relatedReason, QStringLiteral("舊的理由"));
    EXPECT_EQ(rowOf(rows, QStringLiteral("WP_SPEED")).status(), AiSuggestionStatus::none);

    const AiParamRow& unknown = rowOf(rows, QStringLiteral("NO_SUCH"));
    EXPECT_EQ(unknown.source, AiParamSource::related);
    // The vehicle has no such parameter, so there is no current value to show.
    EXPECT_FALSE(unknown.current);

    // The newer answer's suggestion wins.
    const AiParamRow& rate = rowOf(rows, QStringLiteral("ATC_RAT_RLL_P"));
    EXPECT_EQ(rate.suggestion->suggestedValue, 0.12);
    EXPECT_EQ(rate.current, 0.135);
    EXPECT_EQ(rate.type, ParameterType::real32);
    ASSERT_TRUE(rate.meta);
    EXPECT_TRUE(rate.canApplySuggestion());
}

TEST(AiTuningReview, IssuesAndStatus) {
    Vehicle vehicle;
    vehicle.values.set(QStringLiteral("REAL_SMALL"), 0.15);
    // Issue and status are expected separately: STAT_RUNTIME at 10 is both read-only and in place.
    // The BIG cases bracket the tolerance for equality, as 1000.0009 counts as 1000 and 1000.002
    // does not. The type cases sit at the edges: an int8 takes -128 but not 128, and a uint8 takes
    // neither 256 nor -1.
    struct Case {
        const char* name;
        double value;
        std::optional<AiSuggestionIssue> issue;
        AiSuggestionStatus status;
    } cases[] = {
        {"NO_SUCH", 1, AiSuggestionIssue::unknownParameter, AiSuggestionStatus::available},
        {"STAT_RUNTIME", 99, AiSuggestionIssue::readOnly, AiSuggestionStatus::available},  // read-only wins over range
        {"SERIAL1_BAUD", 2.5, AiSuggestionIssue::notInteger, AiSuggestionStatus::available},
        {"SERIAL1_BAUD", 57.0, std::nullopt, AiSuggestionStatus::inPlace},
        {"WP_SPEED", 5, std::nullopt, AiSuggestionStatus::inPlace},  // exactly at the minimum
        {"WP_SPEED", 4.9, AiSuggestionIssue::belowMin, AiSuggestionStatus::available},
        {"WP_SPEED", 20.5, AiSuggestionIssue::aboveMax, AiSuggestionStatus::available},
        {"REAL_SMALL", 0.1500001, std::nullopt, AiSuggestionStatus::inPlace},
        {"BIG", 1000.002, std::nullopt, AiSuggestionStatus::available},
        {"BIG", 1000.0009, std::nullopt, AiSuggestionStatus::inPlace},
        // Beyond what the MAVLink type can hold, even without a description.
        {"SYSID_THISMAV", 256, AiSuggestionIssue::aboveMax, AiSuggestionStatus::available},
        {"SYSID_THISMAV", -1, AiSuggestionIssue::belowMin, AiSuggestionStatus::available},
        {"FS_THR_ENABLE", 128, AiSuggestionIssue::aboveMax, AiSuggestionStatus::available},
        {"FS_THR_ENABLE", -128, std::nullopt, AiSuggestionStatus::available},
        {"STAT_RUNTIME", 10, AiSuggestionIssue::readOnly, AiSuggestionStatus::inPlace},
        {"ATC_RAT_RLL_P", 1e39, AiSuggestionIssue::aboveMax, AiSuggestionStatus::available},
    };
    for (const Case& c : cases) {
        // One suggestion in one answer, so exactly one row comes back and index 0 is the case at
        // hand.
        const auto rows = vehicle.rows({answerWith({suggest(QString::fromLatin1(c.name), c.value)})});
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].issue, c.issue) << c.name << " " << c.value;
        EXPECT_EQ(rows[0].status(), c.status) << c.name << " " << c.value;
        // An acceptable value that is already in place cannot be applied either, as it would
        // change nothing.
        EXPECT_EQ(rows[0].canApplySuggestion(), !c.issue && c.status == AiSuggestionStatus::available) << c.name;
    }
    // The limit a belowMin or aboveMax names is the tighter of description and type.
    const auto sysid = vehicle.rows({answerWith({suggest(QStringLiteral("SYSID_THISMAV"), 300)})});
    // SYSID_THISMAV has no description, so its limits are those of a uint8, 0 to 255.
    EXPECT_EQ(sysid[0].allowedMax(), 255.0);
    EXPECT_EQ(sysid[0].allowedMin(), 0.0);
    const auto speed = vehicle.rows({answerWith({suggest(QStringLiteral("WP_SPEED"), 30)})});
    // WP_SPEED has no type here, so the 20 comes from its description.
    EXPECT_EQ(speed[0].allowedMax(), 20.0);
}

TEST(AiTuningReview, PendingEditsDecideTheStatus) {
    Vehicle vehicle;
    const std::vector<AiTuningAnswer> answers = {answerWith({suggest(QStringLiteral("BIG"), 1000)})};
    // With nothing pending, the vehicle's own 1000 decides.
    EXPECT_EQ(vehicle.rows(answers)[0].status(), AiSuggestionStatus::inPlace);
    vehicle.pending.set(QStringLiteral("BIG"), 900);
    // Another pending value makes the suggestion available again, though the vehicle holds it.
    EXPECT_EQ(vehicle.rows(answers)[0].status(), AiSuggestionStatus::available);
    vehicle.pending.set(QStringLiteral("BIG"), 1000);
    // The vehicle holds 1000 as well, but a pending edit is looked at first, so the status is
    // pending and not in place.
    EXPECT_EQ(vehicle.rows(answers)[0].status(), AiSuggestionStatus::pending);
    EXPECT_FALSE(vehicle.rows(answers)[0].canApplySuggestion());
}

// The two lists fix where the name matching stops. FS counts as a whole part at the start, middle
// or end of a name, and MODE counts when a number or another part follows.
TEST(AiTuningReview, SafetySensitiveNames) {
    for (const char* name : {"COM_LOW_BAT_ACT", "BATT_FS_LOW_ACT", "THR_FAILSAFE", "FLTMODE1", "MODE1", "MODE_CH",
                             "NAV_RCL_ACT", "FS_THR_ENABLE", "GF_ACTION", "BATT_FS"})
        EXPECT_TRUE(isSafetySensitiveParameter(QString::fromLatin1(name))) << name;
    // Near misses: FSX_GAIN and MODEX merely begin with the same letters, and FENCE_ENABLE and
    // COM_RC_LOSS_T are not matched despite their subject.
    for (const char* name : {"FENCE_ENABLE", "COM_ARM_WO_GPS", "COM_RC_LOSS_T", "ATC_RAT_RLL_P", "FSX_GAIN", "MODEX"})
        EXPECT_FALSE(isSafetySensitiveParameter(QString::fromLatin1(name))) << name;
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class AiSuggestionApply : public test::VehicleConfigFixture {};

TEST_F(AiSuggestionApply, ApplyingMakesOnlyPendingEditsAndNothingIsWritten) {
    const ParameterValues values{{QStringLiteral("ATC_RAT_RLL_P"), 0.135}, {QStringLiteral("SERIAL1_BAUD"), 57}};
    start(AutopilotKind::arduPilot, values);
    // The types come with the snapshot, and the pump delivers it before rows are collected from
    // the holder's state.
    repo->snapshots.add(ParameterSet(values,
                                     {{QStringLiteral("ATC_RAT_RLL_P"), ParameterType::real32},
                                      {QStringLiteral("SERIAL1_BAUD"), ParameterType::int32}},
                                     2, 2, ParameterSyncStatus::complete));
    test::pump();
    // Left empty, so no described ranges apply.
    const ParameterMetadata metadata;
    const std::vector<AiTuningAnswer> answers = {answerWith(
        {suggest(QStringLiteral("ATC_RAT_RLL_P"), 0.12), suggest(QStringLiteral("NO_SUCH"), 1)})};
    // Rows are a copy of the state at this moment. They have to be collected again after an edit
    // or a revert, or their status would be out of date.
    auto rows = collectConversationParams(answers, metadata, bloc->state());
    ASSERT_EQ(rows.size(), 2u);

    EXPECT_FALSE(applyAiSuggestion(*bloc, rows[1]));  // the vehicle lacks it
    EXPECT_TRUE(applyAiSuggestion(*bloc, rows[0]));
    test::pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("ATC_RAT_RLL_P")), 0.12);
    // One edit: the refused NO_SUCH row left nothing behind.
    EXPECT_EQ(bloc->state().pending.size(), 1);
    EXPECT_TRUE(repo->writes.empty());

    rows = collectConversationParams(answers, metadata, bloc->state());
    EXPECT_EQ(rows[0].status(), AiSuggestionStatus::pending);
    // A suggestion that is already pending is refused, so applying twice cannot queue a second
    // edit.
    EXPECT_FALSE(applyAiSuggestion(*bloc, rows[0]));
    // Takes the pending edit back through the same row, leaving the vehicle untouched.
    EXPECT_TRUE(revertAiPendingEdit(*bloc, rows[0]));
    test::pump();
    EXPECT_TRUE(bloc->state().pending.isEmpty());
    EXPECT_TRUE(repo->writes.empty());

    // Only the setup page's apply writes to the vehicle.
    rows = collectConversationParams(answers, metadata, bloc->state());
    EXPECT_TRUE(applyAiSuggestion(*bloc, rows[0]));
    test::pump();
    EXPECT_EQ(bloc->state().pending.size(), 1);
    // Sends the pending edits on to the vehicle, which the applying and reverting above never did.
    bloc->add(VehicleConfigEditsApplied{});
    test::pump();
    // One write for the one pending edit; SERIAL1_BAUD was not edited and is not sent again.
    ASSERT_EQ(repo->writes.size(), 1u);
    EXPECT_EQ(repo->writes[0].name, QStringLiteral("ATC_RAT_RLL_P"));
    EXPECT_DOUBLE_EQ(repo->writes[0].value, 0.12);
}

}  // namespace
}  // namespace kestrix

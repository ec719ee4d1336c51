/*
 * Checks connection profiles from creation to storage: the defaults of each link kind, the list of
 * issues that decides whether a profile is valid, the filter for connectable profiles, and the
 * JSON record. Validation and storage are tested apart, because a profile with issues must still
 * survive being written and read back. Most tests are tables whose rows carry the text printed on
 * failure.
 */
#include <gtest/gtest.h>

#include "core/connection_profile.h"
#include "core/connection_profile_model.h"

namespace kestrix {
namespace {

using Issues = std::vector<ProfileIssue>;

// Starts from the defaults of the kind and replaces address and port only; the two leading nullopt
// values leave the name and the enabled flag as they were.
ConnectionProfile withAddress(LinkKind kind, QString address, int port) {
    return ConnectionProfile::create("p", kind).copyWith(std::nullopt, std::nullopt, std::move(address), port);
}

// Without a name, create uses the name of the kind; a given name replaces it. The serial default
// has port 0, which the issue table below accepts for that kind.
TEST(ConnectionProfileTest, CreateFillsTheKindDefaults) {
    EXPECT_EQ(ConnectionProfile::create("u", LinkKind::udp), (ConnectionProfile{"u", "UDP", LinkKind::udp, true, "", 14550, 0}));
    EXPECT_EQ(ConnectionProfile::create("t", LinkKind::tcp), (ConnectionProfile{"t", "TCP", LinkKind::tcp, true, "", 5760, 0}));
    EXPECT_EQ(ConnectionProfile::create("s", LinkKind::serial, QString("機庫")),
              (ConnectionProfile{"s", "機庫", LinkKind::serial, true, "", 0, 0}));
}

// All the replaceable fields change at once, so id and kind can only have come from the original.
// An omitted argument means keep, not clear, hence the copy without arguments equals its source.
TEST(ConnectionProfileTest, CopyWithKeepsIdAndKind) {
    const auto original = ConnectionProfile::create("id-1", LinkKind::tcp);
    const auto copy = original.copyWith(QString("x"), false, QString("10.0.0.1"), 1, 9600);
    EXPECT_EQ(copy, (ConnectionProfile{"id-1", "x", LinkKind::tcp, false, "10.0.0.1", 1, 9600}));
    EXPECT_EQ(original.copyWith(), original);
}

// Issues are compared as an ordered list: name first, then address, then port. An empty TCP
// address gives hostEmpty, and text that is no IP address gives hostInvalid.
TEST(ConnectionProfileTest, IssuesComeInFixingOrder) {
    struct Case {
        const char* what;
        ConnectionProfile profile;
        Issues expected;
    };
    const Case cases[] = {
        {"udp all interfaces", withAddress(LinkKind::udp, "", 14550), {}},
        {"udp spaces only", withAddress(LinkKind::udp, "   ", 14550), {}},
        {"udp host name", withAddress(LinkKind::udp, "localhost", 14550), {ProfileIssue::hostInvalid}},
        {"udp port 0", withAddress(LinkKind::udp, "0.0.0.0", 0), {ProfileIssue::portOutOfRange}},
        {"tcp empty", withAddress(LinkKind::tcp, "", 5760), {ProfileIssue::hostEmpty}},
        {"tcp empty port 0", withAddress(LinkKind::tcp, "", 0), {ProfileIssue::hostEmpty, ProfileIssue::portOutOfRange}},
        {"tcp port 65536", withAddress(LinkKind::tcp, " 192.168.1.10 ", 65536), {ProfileIssue::portOutOfRange}},
        {"tcp port bounds", withAddress(LinkKind::tcp, "::1", 65535), {}},
        {"serial", ConnectionProfile::create("s", LinkKind::serial, QString("COM3")), {}},
        {"serial spaces name", ConnectionProfile::create("s", LinkKind::serial, QString("  ")), {ProfileIssue::nameEmpty}},
        {"everything wrong",
         withAddress(LinkKind::tcp, "192.168.1.300", 70000).copyWith(QString("")),
         {ProfileIssue::nameEmpty, ProfileIssue::hostInvalid, ProfileIssue::portOutOfRange}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.profile.issues(), c.expected) << c.what;
        EXPECT_EQ(c.profile.isValid(), c.expected.empty()) << c.what;
    }
}

TEST(ConnectionProfileTest, IpAddressTable) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.10", true},  {"0.0.0.0", true},          {"255.255.255.255", true},
        {"192.168.01.10", false}, {"192.168.1.300", false},  {"256.1.1.1", false},
        {"1.2.3", false},         {"1.2.3.4.", false},        {"1.2.3.4.5", false},
        {"+1.2.3.4", false},      {"1. 2.3.4", false},        {"localhost", false},
        {"", false},              {"::1", true},              {"fe80::1", true},
        {"::", true},             {"2001:db8:0:0:0:0:2:1", true}, {"::ffff:192.0.2.128", true},
        {"fe80::1%3", false},     {"[::1]", false},           {"::1/128", false},
        {"1:2:3:4:5:6:7:8:9", false}, {"1::2::3", false},     {"12345::1", false},
        {"::ffff:192.0.2.256", false}, {"g::1", false},       {"::１", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidIpAddress(QString::fromUtf8(text)), valid) << text;
    }
    // A NUL inside the text must not cut the check short.
    EXPECT_FALSE(isValidIpAddress(QStringLiteral("::1") + QChar(0) + QStringLiteral("zz")));
}

TEST(ConnectionProfileTest, OnlyEnabledValidProfilesAreConnectable) {
    const auto udp = ConnectionProfile::create("u", LinkKind::udp);
    const auto disabled = ConnectionProfile::create("d", LinkKind::udp).copyWith(std::nullopt, false);
    // Invalid because a new TCP profile has an empty address; the UDP and serial defaults are
    // valid as they are.
    const auto invalid = ConnectionProfile::create("t", LinkKind::tcp);
    const auto serial = ConnectionProfile::create("s", LinkKind::serial);
    const ConnectionSettings settings{{disabled, serial, invalid, udp}};
    // The filter keeps the order of the settings: serial comes before udp, as in the list above.
    EXPECT_EQ(settings.connectable(), (QList<ConnectionProfile>{serial, udp}));
}

// The values include outer spaces, an empty name, a bad host and port -1 on purpose: the record
// must neither trim nor validate, or the stored profile would differ from the one the user
// entered.
TEST(ConnectionProfileRecordTest, RoundTripsEveryKind) {
    for (const auto& profile : {ConnectionProfile{"a", " 名稱 ", LinkKind::serial, false, "/dev/ttyACM0", 0, 57600},
                                ConnectionProfile{"b", "UDP", LinkKind::udp, true, " 0.0.0.0", 14550, 0},
                                ConnectionProfile{"c", "", LinkKind::tcp, true, "bad host", -1, 0}}) {
        const auto json = ConnectionProfileModel::fromEntity(profile).toJson();
        EXPECT_EQ(ConnectionProfileModel::fromJson(nlohmann::ordered_json::parse(json.dump())).toEntity(), profile);
    }
    // Comparing the dump as text also fixes the key order, which ordered_json keeps as inserted.
    EXPECT_EQ(ConnectionProfileModel::fromEntity(ConnectionProfile::create("x", LinkKind::udp)).toJson().dump(),
              R"({"id":"x","name":"UDP","kind":"udp","enabled":true,"address":"","port":14550,"baudRate":0})");
}

TEST(ConnectionProfileRecordTest, ReadingErrorsNameTheFirstBadKey) {
    // The unknown key "extra" is ignored rather than rejected.
    const auto good = nlohmann::ordered_json::parse(
        R"({"id":"x","name":"n","kind":"tcp","enabled":true,"address":"","port":5760,"baudRate":0,"extra":1})");
    EXPECT_EQ(ConnectionProfileModel::fromJson(good).toEntity(), (ConnectionProfile{"x", "n", LinkKind::tcp, true, "", 5760, 0}));

    // The kind is read before the id, so the first row complains about "TCP" and not about the
    // numeric id. A null, a wrong type, a float such as 5760.0 and a number too large for a 32-bit
    // int are all reported as missing.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"TCP","id":1})", R"(Unknown link kind "TCP")"},
        {R"({"id":"x"})", R"(Connection profile field "kind" is missing)"},
        {R"({"kind":null,"id":"x"})", R"(Connection profile field "kind" is missing)"},
        {R"({"kind":"udp","id":7})", R"(Connection profile field "id" is missing)"},
        {R"({"kind":"udp","id":"x","name":"n","enabled":1,"address":"","port":1,"baudRate":0})",
         R"(Connection profile field "enabled" is missing)"},
        {R"({"kind":"udp","id":"x","name":"n","enabled":true,"address":"","port":"5760","baudRate":0})",
         R"(Connection profile field "port" is missing)"},
        {R"({"kind":"udp","id":"x","name":"n","enabled":true,"address":"","port":5760.0,"baudRate":0})",
         R"(Connection profile field "port" is missing)"},
        {R"({"kind":"udp","id":"x","name":"n","enabled":true,"address":"","port":5760})",
         R"(Connection profile field "baudRate" is missing)"},
        {R"({"kind":"udp","id":"x","name":"n","enabled":true,"address":"","port":5760,"baudRate":99999999999})",
         R"(Connection profile field "baudRate" is missing)"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ConnectionProfileModel::fromJson(nlohmann::ordered_json::parse(text));
            // Reached only when fromJson returns normally. An exception of another type passes the
            // catch below and fails the test through GoogleTest.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConnectionProfileFormatError& error) {
            EXPECT_STREQ(error.what(), message) << text;
        }
    }
}

}  // namespace
}  // namespace kestrix

/*
 * Runs a table of addresses through mayCarrySecret: https passes in either letter case, while
 * plain http passes just for the loopback hosts.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "core/secret_transport.h"

namespace kestrix {
namespace {

// localhost.example.com is refused, so the host is matched whole and not by prefix; a loopback
// host over ftp is refused too.
TEST(SecretTransport, OnlyHttpsOrThisMachineMayCarryASecret) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.anthropic.com", true},
        {"HTTPS://tiles.example/x?access_token=t", true},
        {"http://api.example.com", false},
        {"http://10.0.0.5:8080", false},
        {"http://127.0.0.1:8080", true},
        {"http://127.3.4.5", true},
        {"http://localhost:3128", true},
        {"http://[::1]:8080", true},
        {"http://localhost.example.com", false},
        {"ftp://127.0.0.1", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases) EXPECT_EQ(mayCarrySecret(QUrl(QString::fromLatin1(address))), allowed) << address;
}

}  // namespace
}  // namespace kestrix

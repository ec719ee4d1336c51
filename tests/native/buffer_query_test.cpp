/*
 * Tests the null-buffer size query followed by fills, as BufferQuery does it for lists and for
 * strings, and the copying of text into and out of fixed char arrays. GrowingList plays the source
 * whose length changes between calls, and readList passes it to BufferQuery::read with a status
 * check and an element converter. The recorded capacities show how each retry picks its buffer
 * size. Status 6 asks for a larger buffer, while other non-zero statuses end a list read with an
 * exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kestrix_exception.h"
#include "native/buffer_query.h"
#include "native/char_array.h"

namespace kestrix {
namespace {

// A list source for the size query: its length is taken from `sizes`, one entry per call
// (the last one repeats), and it answers like the core.
struct GrowingList {
    // `s` needs at least one entry, because the call operator reads `sizes` even on the first
    // call.
    explicit GrowingList(std::vector<std::uint32_t> s) : sizes(std::move(s)) {}
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> capacities;  // what each call was given
    int calls = 0;

    std::int32_t operator()(std::uint32_t* buffer, std::uint32_t capacity, std::uint32_t* count) {
        // With {3, 5}, call 0 sees 3, call 1 sees 5, and later calls stay at 5.
        const std::uint32_t size = sizes[std::min<std::size_t>(calls, sizes.size() - 1)];
        ++calls;
        capacities.push_back(capacity);
        *count = size;
        // The size query succeeds whatever the capacity; the count has already been written by
        // then.
        if (buffer == nullptr) {
            return 0;
        }
        // The count is set before this refusal, so the caller learns the new size from the failed
        // fill.
        if (size > capacity) {
            return 6;
        }
        for (std::uint32_t i = 0; i < size; ++i) {
            buffer[i] = 100 + i;
        }
        return 0;
    }
};

// The list is taken by reference so that its call count and capacities can be checked after the
// read.
QList<int> readList(GrowingList& list) {
    return BufferQuery::read<std::uint32_t, int>(
        [&](std::uint32_t* buffer, std::uint32_t capacity, std::uint32_t* count) {
            return list(buffer, capacity, count);
        },
        [](std::int32_t status) {
            if (status != 0) throwForStatus(status, QStringLiteral("failed"));
        },
        [](const std::uint32_t* buffer, std::uint32_t i) { return static_cast<int>(buffer[i]); });
}

TEST(BufferQueryRead, ConvergesWhenTheListGrowsOnce) {
    GrowingList list({3, 5});
    EXPECT_EQ(readList(list), (QList<int>{100, 101, 102, 103, 104}));
    // The size query reports 3, the fill with room for 3 is refused because the list now has 5,
    // and the fill with 5 fits.
    EXPECT_EQ(list.capacities, (std::vector<std::uint32_t>{0, 3, 5}));
}

TEST(BufferQueryRead, GivesUpAfterThreeFillsWhenTheListKeepsGrowing) {
    GrowingList list({3, 4, 5, 6, 7});
    try {
        readList(list);
        FAIL() << "must not converge";
    } catch (const KestrixBufferTooSmallException& e) {
        EXPECT_EQ(e.status(), 6);
        EXPECT_EQ(e.message(), QStringLiteral("buffer query did not converge after 3 attempts; the source data set "
                                              "is growing faster than it can be read"));
    }
    // One size query plus three fills: room for 3 meets 4, room for 4 meets 5, room for 5 meets 6.
    // The entry 7 is never reached.
    EXPECT_EQ(list.calls, 4);
}

TEST(BufferQueryRead, RetriesWithOneMoreWhenTheCountDidNotGrow) {
    // Answers 6 with the same count once (a core that counts differently), then fits.
    int fills = 0;
    std::vector<std::uint32_t> capacities;
    const auto values = BufferQuery::read<std::uint32_t, int>(
        [&](std::uint32_t* buffer, std::uint32_t capacity, std::uint32_t* count) -> std::int32_t {
            capacities.push_back(capacity);
            *count = 2;
            if (buffer == nullptr) return 0;
            // The post-increment makes only the first fill fail.
            if (fills++ == 0) return 6;
            buffer[0] = 7;
            buffer[1] = 8;
            return 0;
        },
        [](std::int32_t status) { ASSERT_EQ(status, 0); },
        [](const std::uint32_t* buffer, std::uint32_t i) { return static_cast<int>(buffer[i]); });
    // The last buffer has room for three, but the result follows the reported count of 2.
    EXPECT_EQ(values, (QList<int>{7, 8}));
    // The refused fill still reports 2, so retrying with the count alone would offer the same room
    // again; one more gives 3.
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{0, 2, 3}));
}

TEST(BufferQueryRead, EmptyListAndFailingSizeCall) {
    GrowingList empty({0});
    EXPECT_TRUE(readList(empty).isEmpty());
    // A count of zero ends the read after the size query, without a fill.
    EXPECT_EQ(empty.calls, 1);

    const auto unknownVehicle = [] {
        // This source returns 7 and never writes the count, so the result has to come from the
        // status alone.
        return BufferQuery::read<std::uint32_t, int>(
            [](std::uint32_t*, std::uint32_t, std::uint32_t*) { return 7; },
            [](std::int32_t status) {
                if (status != 0) throwForStatus(status, QStringLiteral("unknown vehicle"));
            },
            [](const std::uint32_t*, std::uint32_t) { return 0; });
    };
    EXPECT_THROW(unknownVehicle(), KestrixInvalidStateException);
}

TEST(BufferQueryReadString, FollowsTheSizeQuery) {
    auto source = [](std::string text, std::int32_t fillStatus = 0) {
        // Captured by value, since the returned lambda outlives the parameters of `source`.
        return [text, fillStatus](char* buffer, std::uint32_t capacity, std::uint32_t* length) -> std::int32_t {
            *length = text.empty() ? 1 : static_cast<std::uint32_t>(text.size() + 1);
            if (buffer == nullptr) return 0;
            if (fillStatus != 0) return fillStatus;
            std::memcpy(buffer, text.c_str(), std::min<std::size_t>(capacity, text.size() + 1));
            return 0;
        };
    };
    EXPECT_EQ(BufferQuery::readString(source("link 3 is gone")), QStringLiteral("link 3 is gone"));
    EXPECT_EQ(BufferQuery::readString(source("")), QString());  // length 1: only the NUL
    // Unlike the list read, a failed fill gives an empty string here and no exception.
    EXPECT_EQ(BufferQuery::readString(source("grew", 6)), QString());
    // The length counts bytes, not characters: five for the text, as the second letter takes two,
    // plus the NUL makes 6.
    EXPECT_EQ(BufferQuery::readString(source("h\xC3\xB6he")), QString::fromUtf8("h\xC3\xB6he"));
}

TEST(CharArrays, ReadStopsAtNulOrTheEnd) {
    // All 17 places hold letters, so there is no NUL and the array's size must end the read.
    const char name[17] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q'};
    EXPECT_EQ(readCharArray(name), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    const char shortName[17] = "RATE";
    EXPECT_EQ(readCharArray(shortName), QStringLiteral("RATE"));
    const char empty[24] = {};
    EXPECT_EQ(readCharArray(empty), QString());
    const char malformed[8] = {'a', '\xFF', 'b'};
    // 0xFF is never valid UTF-8 and becomes U+FFFD. The literal is split because a "b" straight
    // after \xBD would be read as another hex digit.
    EXPECT_EQ(readCharArray(malformed), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
}

TEST(CharArrays, WriteFitsWithItsNulOrRefuses) {
    char field[128];
    // Filled with 'x' so that the NUL found at the end must come from the write.
    std::memset(field, 'x', sizeof field);
    writeCharArray(field, QString(127, u'a'), QStringLiteral("LinkConfig.address"));
    EXPECT_EQ(field[126], 'a');
    EXPECT_EQ(field[127], '\0');

    writeCharArray(field, QStringLiteral("COM3"), QStringLiteral("LinkConfig.address"));
    EXPECT_STREQ(field, "COM3");
    // Byte 100 held 'a' from the write before, so the rest of the field is cleared and not just
    // terminated.
    EXPECT_EQ(field[100], '\0');

    try {
        writeCharArray(field, QString(128, u'a'), QStringLiteral("LinkConfig.address"));
        FAIL() << "128 bytes do not fit";
    } catch (const KestrixInvalidArgumentException& e) {
        EXPECT_EQ(e.status(), 1);
        EXPECT_EQ(e.message(), QStringLiteral("LinkConfig.address needs 129 bytes including the NUL terminator but "
                                              "the field holds only 128"));
    }
    // Non-ASCII text counts by its UTF-8 bytes: 64 two-byte characters need 129 bytes.
    EXPECT_THROW(writeCharArray(field, QString(64, QChar(0x00E9)), QStringLiteral("LinkConfig.address")),
                 KestrixInvalidArgumentException);
}

}  // namespace
}  // namespace kestrix

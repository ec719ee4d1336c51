#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/kestrix_exception.h"

namespace kestrix {

// Reads variable-length answers of the core: a first call with no buffer tells the size, a
// second fills a buffer of that size.
class BufferQuery {
public:
    // query(buffer, capacity, length cell) -> status.
    using StringQuery = std::function<std::int32_t(char*, std::uint32_t, std::uint32_t*)>;

    // The text of a string query, or "" when the core reports none or any call fails. No retry.
    static QString readString(const StringQuery& query);

    static constexpr int kAttempts = 3;

    // The elements of a list query: query(buffer, capacity, count cell) -> status; `check`
    // raises for a non-zero status; `reader(buffer, i)` converts element i. When the list grows
    // between calls it retries with the new size (or one more when the count did not grow), at
    // most three fills; then KestrixBufferTooSmallException.
    template <typename Element, typename Value>
    static QList<Value> read(const std::function<std::int32_t(Element*, std::uint32_t, std::uint32_t*)>& query,
                             const std::function<void(std::int32_t)>& check,
                             const std::function<Value(const Element*, std::uint32_t)>& reader) {
        std::uint32_t count = 0;
        check(query(nullptr, 0, &count));
        if (count == 0) {
            return {};
        }
        std::uint32_t capacity = count;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::vector<Element> buffer(capacity);  // zero-filled
            count = 0;
            const std::int32_t status = query(buffer.data(), capacity, &count);
            if (status != kBufferTooSmall) {
                check(status);
                const std::uint32_t n = count < capacity ? count : capacity;
                QList<Value> values;
                values.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    values.append(reader(buffer.data(), i));
                }
                return values;
            }
            capacity = count > capacity ? count : capacity + 1;
        }
        throw KestrixBufferTooSmallException(
            QStringLiteral("buffer query did not converge after 3 attempts; the source data set is growing faster "
                           "than it can be read"));
    }

private:
    static constexpr std::int32_t kBufferTooSmall = 6;
};

}  // namespace kestrix

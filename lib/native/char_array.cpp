/*
 * Moves text between QString and the fixed char fields of records, counting lengths in UTF-8
 * bytes, not characters.
 */
#include "native/char_array.h"

#include <cstring>

#include "core/kestrix_exception.h"

namespace kestrix {

QString readCharArray(const char* field, std::size_t length) {
    const auto* end = static_cast<const char*>(std::memchr(field, 0, length));
    // The search stops at length, so a field filled to its last byte without a NUL is read whole.
    const auto size = end != nullptr ? static_cast<std::size_t>(end - field) : length;
    return QString::fromUtf8(field, static_cast<qsizetype>(size));
}

void writeCharArray(char* field, std::size_t capacity, const QString& text, const QString& fieldName) {
    const QByteArray utf8 = text.toUtf8();
    const auto size = static_cast<std::size_t>(utf8.size());
    // Zero is tested first because capacity - 1 would wrap to a huge number. A field of 16 takes
    // at most 15 bytes of text.
    if (capacity == 0 || size > capacity - 1) {
        throw KestrixInvalidArgumentException(fieldName + QStringLiteral(" needs ") + QString::number(size + 1) +
                                              QStringLiteral(" bytes including the NUL terminator but the field "
                                                             "holds only ") +
                                              QString::number(capacity));
    }
    std::memcpy(field, utf8.constData(), size);
    // At least one byte is left here, which becomes the NUL.
    std::memset(field + size, 0, capacity - size);
}

}  // namespace kestrix

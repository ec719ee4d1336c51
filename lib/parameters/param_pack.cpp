/*
 * Decodes the packed binary parameter file into names and optional default values, and throws
 * ParamPackFormatError when the bytes do not add up. The entries are read in one forward pass,
 * because each name is stored as a prefix shared with the previous name plus new characters; no
 * entry can be decoded without those before it. ParamPack::defaults later reduces the entries to
 * one default per name.
 */
#include "parameters/param_pack.h"

#include <QHash>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <string>

namespace kestrix {

namespace {

constexpr std::uint16_t kMagicValues = 0x671b;
constexpr std::uint16_t kMagicDefaults = 0x671c;

// Doubles as the type check: the decoder rejects width 0 before readValue runs, so the default
// branch there only sees type 4.
int widthOf(int type) {
    switch (type) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
        case 4:
            return 4;
        default:
            return 0;
    }
}

// Widened exactly to a double.
double readValue(const unsigned char* at, int type) {
    switch (type) {
        case 1:
            // The cast makes the byte signed: 0xFF reads as -1, not 255.
            return static_cast<std::int8_t>(at[0]);
        case 2:
            return qFromLittleEndian<std::int16_t>(at);
        case 3:
            return qFromLittleEndian<std::int32_t>(at);
        default: {
            const std::uint32_t bits = qFromLittleEndian<std::uint32_t>(at);
            float value = 0.0F;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
}

}  // namespace

std::optional<std::vector<std::pair<QString, double>>> ParamPack::defaults() const {
    if (!hasDefaults) return std::nullopt;
    std::vector<std::pair<QString, double>> out;
    // Maps a name to its position in out. A position stays valid while the vector grows, which a
    // pointer would not.
    QHash<QString, std::size_t> index;
    for (const ParamPackEntry& entry : entries) {
        if (!entry.defaultValue) continue;
        const auto it = index.constFind(entry.name);
        if (it != index.constEnd()) {
            out[*it].second = *entry.defaultValue;
        } else {
            index.insert(entry.name, out.size());
            out.emplace_back(entry.name, *entry.defaultValue);
        }
    }
    return out;
}

ParamPack decodeParamPack(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 6) throw ParamPackFormatError("param.pck: shorter than its header");
    const std::uint16_t magic = qFromLittleEndian<std::uint16_t>(data);
    if (magic != kMagicValues && magic != kMagicDefaults) {
        throw ParamPackFormatError("param.pck: magic 0x" + QString::number(magic, 16).toStdString() +
                                   " is not 0x671b/0x671c");
    }
    ParamPack pack;
    pack.hasDefaults = magic == kMagicDefaults;
    const int count = qFromLittleEndian<std::uint16_t>(data + 2);
    pack.entries.reserve(static_cast<std::size_t>(count));
    qsizetype at = 6;
    QByteArray previous;
    // Zero bytes between entries are skipped as padding. That cannot swallow an entry, since a
    // first byte of 0 would mean type 0, which is rejected. Bytes after the last counted entry are
    // not looked at.
    while (static_cast<int>(pack.entries.size()) < count) {
        while (at < size && data[at] == 0) ++at;
        // Running out of bytes is left to the count check after the loop, which can name both
        // numbers.
        if (at >= size) break;
        if (size - at < 2) throw ParamPackFormatError("param.pck: truncated entry header");
        const int type = data[at] & 0x0f;
        const int width = widthOf(type);
        if (width == 0) throw ParamPackFormatError("param.pck: unknown type " + std::to_string(type));
        const bool hasDefault = (data[at] & 0x10) != 0;
        const int common = data[at + 1] & 0x0f;
        // The second byte holds the shared length in its low half and the added length minus one
        // in its high half. After "RC1_MIN", 0x15 keeps 5 characters and adds 2, so "AX" gives
        // "RC1_MAX".
        const int added = (data[at + 1] >> 4) + 1;
        const qsizetype length = 2 + added + width + (hasDefault ? width : 0);
        // Has to come before any name or value byte is read, as the reads below do no bounds
        // checks of their own.
        if (length > size - at || common > previous.size()) throw ParamPackFormatError("param.pck: truncated entry");
        QByteArray name = previous.left(common);
        for (int i = 0; i < added; ++i) {
            const unsigned char c = data[at + 2 + i];
            if (c > 127) throw ParamPackFormatError("param.pck: name byte 0x" + QString::number(c, 16).toStdString() +
                                                     " is not ASCII");
            name.append(static_cast<char>(c));
        }
        const double value = readValue(data + at + 2 + added, type);
        ParamPackEntry entry{QString::fromLatin1(name), std::nullopt};
        if (pack.hasDefaults) {
            // An entry without a default of its own stands at its default, so its value is used.
            entry.defaultValue = hasDefault ? readValue(data + at + 2 + added + width, type) : value;
        }
        pack.entries.push_back(std::move(entry));
        previous = std::move(name);
        at += length;
    }
    if (static_cast<int>(pack.entries.size()) != count) {
        throw ParamPackFormatError("param.pck: header says " + std::to_string(count) + " parameters, found " +
                                   std::to_string(pack.entries.size()));
    }
    return pack;
}

}  // namespace kestrix

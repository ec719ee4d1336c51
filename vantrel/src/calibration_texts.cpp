/*
 * Turns a PX4 calibration text into a kind with an optional percentage or side mask. The prefix is
 * checked and removed first, then the rest is compared with known openings, so words after them do
 * not matter. A text with the prefix but no known form comes back as other, which keeps it
 * distinct from a text that is no calibration text at all.
 */
#include "calibration_texts.h"

#include <charconv>

#include "kestrix_core.h"

namespace vantrel {

namespace {

constexpr std::string_view kPrefix = "[cal] ";

// PX4 names the side the vehicle rests on.
std::uint8_t sideOf(std::string_view word) {
    if (word == "down") return KESTRIX_SIDE_DOWN;
    if (word == "up") return KESTRIX_SIDE_UP;
    if (word == "front") return KESTRIX_SIDE_NOSE_DOWN;
    if (word == "back") return KESTRIX_SIDE_TAIL_DOWN;
    if (word == "left") return KESTRIX_SIDE_LEFT;
    if (word == "right") return KESTRIX_SIDE_RIGHT;
    return 0;
}

// substr shortens the count when the text is shorter than the prefix, so a short or empty text
// simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Without a space, find returns npos and the whole text is the word.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

std::optional<CalibrationText> readCalibrationText(std::string_view text) {
    if (!startsWith(text, kPrefix)) {
        return std::nullopt;
    }
    text.remove_prefix(kPrefix.size());
    CalibrationText out;
    using Kind = CalibrationText::Kind;
    if (startsWith(text, "calibration started")) {
        out.kind = Kind::started;
    } else if (startsWith(text, "calibration done") || startsWith(text, "calibration successful")) {
        out.kind = Kind::done;
    } else if (startsWith(text, "calibration failed")) {
        out.kind = Kind::failed;
    } else if (startsWith(text, "calibration cancelled")) {
        out.kind = Kind::cancelled;
    } else if (startsWith(text, "progress ")) {
        const std::string_view number = text.substr(9);
        int percent = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), percent);
        // Only a number from 0 to 100 counts: "progress 45" gives 45, while "progress 101" stays
        // other with percent 0. The caller can therefore narrow it to a byte.
        if (error == std::errc() && percent >= 0 && percent <= 100) {
            out.kind = Kind::progress;
            out.percent = percent;
        }
    } else if (startsWith(text, "pending:")) {
        out.kind = Kind::pending;
        std::string_view rest = text.substr(8);
        // Leading spaces are removed first, so the word is never empty and each pass shortens the
        // rest. "pending: up left" yields the masks of both sides, and unknown words add nothing.
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const std::string_view word = firstWord(rest);
            out.sides |= sideOf(word);
            rest.remove_prefix(word.size());
        }
    } else if (const std::uint8_t side = sideOf(firstWord(text)); side != 0) {
        const std::string_view rest = text.substr(firstWord(text).size());
        out.sides = side;
        if (startsWith(rest, " orientation detected")) {
            out.kind = Kind::detected;
        } else if (startsWith(rest, " side done")) {
            out.kind = Kind::sideDone;
        } else if (startsWith(rest, " side already completed")) {
            out.kind = Kind::sideAgain;
        } else {
            // A side word with an unknown ending stays other, so its side must not be passed on.
            out.sides = 0;
        }
    }
    return out;
}

}  // namespace vantrel

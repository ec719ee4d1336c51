#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix {

// A picture as read from a file, the clipboard or a drop, before it is prepared. bytes is
// empty when the file could not be read or was over the read limit.
struct AiImageInput {
    QString name;
    QByteArray bytes;

    bool operator==(const AiImageInput&) const = default;
};

// A picture prepared for the AI service: bytes are exactly what is sent.
struct AiImage {
    QString name;
    // "image/jpeg", "image/png", "image/gif" or "image/webp".
    QString mediaType;
    QByteArray bytes;
    int width = 0;
    int height = 0;

    bool operator==(const AiImage&) const = default;
};

// Limits of pictures per question and per conversation.
inline constexpr int kAiImagesPerQuestion = 6;
inline constexpr int kAiImagesPerConversation = 20;

// What the service charges for a picture, in tokens: width × height / 750, rounded up.
inline long long aiImageTokenEstimate(int width, int height) {
    const long long pixels = static_cast<long long>(width) * height;
    return pixels <= 0 ? 0 : (pixels + 749) / 750;
}

}  // namespace kestrix

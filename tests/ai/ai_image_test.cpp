#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_image_inputs.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "task_runner.h"

namespace kestrix {
namespace {

QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

// A smooth picture: compresses well.
QImage gradient(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

// Noise: PNG cannot make it small.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

AiImageException refusal(const QByteArray& bytes, const QString& name = QStringLiteral("x.jpg")) {
    try {
        AiImageProcessor::prepareSync(name, bytes);
    } catch (const AiImageException& e) {
        return e;
    }
    ADD_FAILURE() << "prepared";
    return AiImageException({}, AiAssistantFailureKind::storage);
}

QSize sizeOf(const QByteArray& bytes) { return QImage::fromData(bytes).size(); }

TEST(AiImageProcessor, PicturesThatFitPassByteForByteOthersAreScaled) {
    const QByteArray fits = encode(gradient(1568, 900), "JPEG", 95);
    const AiImage same = AiImageProcessor::prepareSync(QStringLiteral("a.jpg"), fits);
    EXPECT_EQ(same, (AiImage{QStringLiteral("a.jpg"), QStringLiteral("image/jpeg"), fits, 1568, 900}));

    const QByteArray wide = encode(gradient(1569, 900), "JPEG", 95);
    const AiImage scaled = AiImageProcessor::prepareSync(QStringLiteral("b.jpg"), wide);
    EXPECT_EQ(scaled.mediaType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(QSize(scaled.width, scaled.height), QSize(1568, 899));
    EXPECT_EQ(sizeOf(scaled.bytes), QSize(1568, 899));
    EXPECT_NE(scaled.bytes, wide);

    const AiImage square = AiImageProcessor::prepareSync(QStringLiteral("c.png"), encode(gradient(2000, 2000), "PNG"));
    EXPECT_EQ(QSize(square.width, square.height), QSize(1568, 1568));
    const AiImage tall = AiImageProcessor::prepareSync(QStringLiteral("d.jpg"), encode(gradient(900, 3000), "JPEG"));
    EXPECT_EQ(QSize(tall.width, tall.height), QSize(470, 1568));
}

TEST(AiImageProcessor, LargePngStaysPngWhenSmallEnoughElseJpegOnWhite) {
    const AiImage screenshot =
        AiImageProcessor::prepareSync(QStringLiteral("s.png"), encode(gradient(3000, 2000), "PNG"));
    EXPECT_EQ(screenshot.mediaType, QStringLiteral("image/png"));
    EXPECT_EQ(QSize(screenshot.width, screenshot.height), QSize(1568, 1045));
    EXPECT_LE(screenshot.bytes.size(), AiImageProcessor::kPngLimit);
    EXPECT_EQ(sizeOf(screenshot.bytes), QSize(1568, 1045));

    // Transparent noise: too big as PNG, so JPEG, and the transparent part turns white.
    QImage photo = noise(3000, 2000).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 3000; ++x) photo.setPixel(x, y, qRgba(0, 0, 0, 0));
    const AiImage flat = AiImageProcessor::prepareSync(QStringLiteral("p.png"), encode(photo, "PNG"));
    EXPECT_EQ(flat.mediaType, QStringLiteral("image/jpeg"));
    const QImage decoded = QImage::fromData(flat.bytes);
    EXPECT_EQ(decoded.size(), QSize(1568, 1045));
    EXPECT_GT(qGray(decoded.pixel(500, 10)), 240);
}

TEST(AiImageProcessor, BmpAndTiffAreAlwaysEncodedAgain) {
    const AiImage opaque = AiImageProcessor::prepareSync(QStringLiteral("a.bmp"), encode(gradient(40, 30), "BMP"));
    EXPECT_EQ(opaque.mediaType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(QSize(opaque.width, opaque.height), QSize(40, 30));
    QImage alpha = gradient(40, 30, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 10));
    // (Qt writes BMP without alpha; TIFF keeps it.)
    const AiImage clear = AiImageProcessor::prepareSync(QStringLiteral("b.tif"), encode(alpha, "TIFF"));
    EXPECT_EQ(clear.mediaType, QStringLiteral("image/png"));
}

TEST(AiImageProcessor, WhatIsNotAPictureIsRefused) {
    const AiImageException text = refusal("just some text\nthat is named like a picture\n");
    EXPECT_EQ(text.kind(), AiAssistantFailureKind::unsupportedImage);
    EXPECT_EQ(text.message(), QStringLiteral("Not a picture"));
    EXPECT_EQ(refusal(QByteArray()).message(), QStringLiteral("Not a picture"));
    // An SVG is text the image reader could draw, but it is not one of our formats.
    EXPECT_EQ(refusal("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>").message(),
              QStringLiteral("Not a picture"));

    // A real JPEG header with its body cut off.
    const QByteArray cut = encode(gradient(2000, 1000), "JPEG").left(600);
    const AiImageException broken = refusal(cut);
    EXPECT_EQ(broken.kind(), AiAssistantFailureKind::unsupportedImage);
    EXPECT_EQ(broken.message(), QStringLiteral("Cannot decode the picture"));
    EXPECT_EQ(broken.toString(),
              QStringLiteral("AiImageException(AiAssistantFailureKind.unsupportedImage): Cannot decode the picture"));
}

QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(
                              crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))),
                          crc.data());
    return out + crc;
}

TEST(AiImageProcessor, HugePictureIsRefusedFromItsHeaderBeforeDecoding) {
    // A few hundred bytes that claim 100000 × 100000 pixels.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100000, header.data());
    qToBigEndian<quint32>(100000, header.data() + 4);
    header[8] = 8;  // 8-bit grey
    QByteArray idat;
    idat.resize(static_cast<qsizetype>(compressBound(1000)));
    uLongf length = static_cast<uLongf>(idat.size());
    const QByteArray zeros(1000, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &length, reinterpret_cast<const Bytef*>(zeros.constData()), 1000);
    idat.resize(static_cast<qsizetype>(length));
    const QByteArray bomb = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) +
                            chunk("IEND", {});
    const AiImageException refused = refusal(bomb, QStringLiteral("bomb.png"));
    EXPECT_EQ(refused.kind(), AiAssistantFailureKind::imageTooLarge);
    EXPECT_EQ(refused.message(), QStringLiteral("Picture has too many pixels"));
    // The operator is told what is wrong with it, not that it stayed too big after scaling.
    EXPECT_EQ(aiFailureText(aiAssistantFailure(refused.message(), refused.kind())),
              QStringLiteral("圖片像素太多（超過 5000 萬像素），請縮小後再附上"));
    EXPECT_EQ(aiFailureText(aiAssistantFailure("Still over 5 MB after scaling", refused.kind())),
              QStringLiteral("圖片太大，縮小後仍超過 5 MB"));
}

TEST(AiImageProcessor, RepositoryPreparesOnAWorkerAndReportsFailures) {
    AiTuningRepositoryImpl repository(nullptr, std::make_shared<AiImageProcessor>());
    const QByteArray png = encode(gradient(10, 8), "PNG");
    const Result<AiImage> image = test::finish(repository.prepareImage(AiImageInput{QStringLiteral("g.png"), png}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bytes, png);
    EXPECT_EQ(image->mediaType, QStringLiteral("image/png"));

    const Result<AiImage> text = test::finish(repository.prepareImage(AiImageInput{QStringLiteral("t.jpg"), "hello"}));
    ASSERT_FALSE(text);
    EXPECT_EQ(aiFailureKindOf(text.error()), AiAssistantFailureKind::unsupportedImage);
    EXPECT_EQ(text.error().message, QStringLiteral("Not a picture"));
}

TEST(AiImageInputs, OnlyPictureExtensionsAreReadAndBigFilesGiveNoBytes) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    const QString upper = write(QStringLiteral("SHOT.PNG"), "png bytes");
    const QString text = write(QStringLiteral("notes.txt"), "text");
    const QString bare = write(QStringLiteral("README"), "text");
    const QString big = write(QStringLiteral("huge.jpg"), {});
    QFile(big).resize(60 * 1024 * 1024);  // sparse: never read
    const QString missing = dir.filePath(QStringLiteral("gone.webp"));

    const auto inputs = test::finish(readDroppedImages({QUrl::fromLocalFile(upper), QUrl::fromLocalFile(text),
                                                        QUrl::fromLocalFile(bare), QUrl::fromLocalFile(big),
                                                        QUrl::fromLocalFile(missing)}));
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0], (AiImageInput{QStringLiteral("SHOT.PNG"), "png bytes"}));
    EXPECT_EQ(inputs[1], (AiImageInput{QStringLiteral("huge.jpg"), {}}));
    EXPECT_EQ(inputs[2], (AiImageInput{QStringLiteral("gone.webp"), {}}));

    for (const char* name : {"a.jpg", "a.JPEG", "b.Tif", "c.tiff", "d.webp", "e.gif", "f.bmp"})
        EXPECT_TRUE(isAiImageFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.svg", "jpg", "a.jpg.txt", ""}) EXPECT_FALSE(isAiImageFileName(QString::fromLatin1(name))) << name;
}

TEST(AiImageInputs, PastedPictureIsNamedAndTextGivesNothing) {
    QMimeData picture;
    picture.setImageData(gradient(12, 9));
    const auto pasted = test::finish(readMimeImages(&picture));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].name, QStringLiteral("貼上的圖片"));
    EXPECT_EQ(QImage::fromData(pasted[0].bytes).size(), QSize(12, 9));

    QMimeData text;
    text.setText(QStringLiteral("ATC_RAT_RLL_P"));
    EXPECT_TRUE(test::finish(readMimeImages(&text)).empty());
}

}  // namespace
}  // namespace kestrix

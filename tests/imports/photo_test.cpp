/*
 * Tests the photo reduction and storage of the imports. reduceJpeg decodes a JPEG and resizes it
 * to 270 pixels wide. decodeJpeg and resizeBox expose its decode and box-filter steps, reducePhoto
 * works from file to file, and PhotoStore writes an order's copies next to its reduced picture.
 * The helpers in the anonymous namespace decode results back through QImage, read and write files,
 * and compare pixels within a tolerance. The checks therefore test sizes and colours, not exact
 * bytes, since JPEG encoding shifts values slightly.
 */
#include "ImportPeers.h"

#include "imports/PhotoReduction.h"
#include "imports/PhotoStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;

namespace {

// Returns a null QImage when the bytes are no decodable JPEG, so a failed reduction shows up as a
// size mismatch in the callers' ASSERT_EQ.
QImage imageOf(const QByteArray& jpeg)
{
    QImage image;
    image.loadFromData(jpeg, "JPG");
    return image;
}

// A missing or unreadable file reads as an empty array, which callers compare against expected
// contents instead of failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Parent directories are made first, so callers can write to paths below a fresh temporary
    // directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from this helper; the calling test carries on
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool near(QRgb pixel, const QColor& colour, int tolerance = 24)
{
    // Compares the three colour channels one by one within the tolerance and ignores alpha;
    // qRgb(210, 40, 30) is near QColor(200, 30, 40) at the default 24, each channel differing by
    // 10.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace

TEST(PhotoReductionTest, NewSizesRoundHalvesToEven)
{
    struct Case {
        int width, height, newWidth, newHeight;
    };
    const Case cases[] = {
        {1024, 768, 270, 202}, // 202.5
        {800, 600, 270, 202},  // 202.5
        {1280, 962, 270, 203}, // 202.92
        {1023, 767, 270, 202}, // 202.43
        {270, 203, 270, 203},
        {200, 100, 270, 135}, // narrower pictures are enlarged
        {100, 30, 270, 81},
        {5000, 2, 270, 1}, // never below one pixel
    };
    for (const Case& c : cases) {
        // Width is always the target 270, and height is height × 270 / width rounded half to even
        // and at least one. So 768 × 270 / 1024 = 202.5 gives 202, 962 × 270 / 1280 ≈ 202.92 gives
        // 203, and 2 × 270 / 5000 ≈ 0.1 gives 1.
        const Size size = reducedSize(c.width, c.height, 270);
        EXPECT_EQ(size.width, c.newWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.newHeight) << c.width << "x" << c.height;
    }
}

TEST(PhotoReductionTest, ReducesARealPhotoKeepingItsColours)
{
    const QColor red(200, 30, 40);
    const QColor blue(20, 60, 210);
    // The sample points, two inside and the two opposite corners, expect the first colour given to
    // jpegOf on the left and the second on the right, each within the default tolerance.
    const QImage reduced = imageOf(reduceJpeg(test::jpegOf(1024, 768, red, blue)));
    ASSERT_EQ(reduced.size(), QSize(270, 202));
    EXPECT_TRUE(near(reduced.pixel(20, 100), red));
    EXPECT_TRUE(near(reduced.pixel(250, 100), blue));
    EXPECT_TRUE(near(reduced.pixel(0, 0), red));
    EXPECT_TRUE(near(reduced.pixel(269, 201), blue));

    // Enlarged: the same colours, 270 wide.
    const QImage enlarged = imageOf(reduceJpeg(test::jpegOf(200, 100, red, blue)));
    // 200 × 100 is widened: 100 × 270 / 200 = 135.
    ASSERT_EQ(enlarged.size(), QSize(270, 135));
    EXPECT_TRUE(near(enlarged.pixel(10, 60), red));
    EXPECT_TRUE(near(enlarged.pixel(260, 60), blue));
}

TEST(PhotoReductionTest, TheBoxFilterAveragesWhatANearestPixelWouldPick)
{
    // One-pixel black and white stripes: averaged they are grey; picking
    // single source pixels would give black and white columns.
    QImage stripes(1024, 768, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the one-pixel stripes as near pure black and white as JPEG allows, so
    // greys in the result come from the filter, not the encoder.
    stripes.save(&buffer, "JPG", 100);

    const Picture full = decodeJpeg(jpeg);
    // Each target column covers about 1024 / 270 ≈ 3.8 source columns, so a box average mixes
    // black and white into a mid grey; every channel byte must lie between 100 and 160.
    const Picture reduced = resizeBox(full, 270, 202);
    int lowest = 255, highest = 0;
    for (std::uint8_t v : reduced.rgb) {
        lowest = std::min<int>(lowest, v);
        highest = std::max<int>(highest, v);
    }
    EXPECT_GT(lowest, 100);
    EXPECT_LT(highest, 160);

    // Sampling every seventh column of the whole reduceJpeg path shows that it averages too, not
    // only resizeBox called directly.
    const QImage viaShrink = imageOf(reduceJpeg(jpeg));
    ASSERT_EQ(viaShrink.size(), QSize(270, 202));
    for (int x = 0; x < 270; x += 7)
        EXPECT_TRUE(near(viaShrink.pixel(x, 100), QColor(128, 128, 128), 30)) << x;
}

TEST(PhotoReductionTest, GreyAndCmykPhotosBecomeColourPictures)
{
    QImage grey(640, 480, QImage::Format_Grayscale8);
    grey.fill(90);
    QByteArray greyJpeg;
    QBuffer buffer(&greyJpeg);
    buffer.open(QIODevice::WriteOnly);
    grey.save(&buffer, "JPG", 90);
    // A greyscale JPEG must come back from reduceJpeg at the usual 270 × 202 with its grey level
    // kept within 6.
    const QImage reducedGrey = imageOf(reduceJpeg(greyJpeg));
    ASSERT_EQ(reducedGrey.size(), QSize(270, 202));
    EXPECT_TRUE(near(reducedGrey.pixel(100, 100), QColor(90, 90, 90), 6));

    // A CMYK JPEG as print shops send them, made by ImageMagick.
    QTemporaryDir dir;
    const QString rgbPath = dir.path() + "/rgb.jpg";
    const QString cmykPath = dir.path() + "/cmyk.jpg";
    writeAll(rgbPath, test::jpegOf(400, 300, QColor(220, 40, 30)));
    // Needs ImageMagick's convert on the PATH; a non-zero exit ends the test here.
    ASSERT_EQ(QProcess::execute("convert", {rgbPath, "-colorspace", "CMYK", cmykPath}), 0);
    const Picture decoded = decodeJpeg(readAll(cmykPath));
    ASSERT_EQ(decoded.width, 400);
    // rgb is read as tightly packed three-byte pixels row by row, so column 200 of row 150 starts
    // at (150 × 400 + 200) × 3 = 180 600.
    const std::uint8_t* middle = decoded.rgb.data() + (150 * 400 + 200) * 3;
    EXPECT_TRUE(near(qRgb(middle[0], middle[1], middle[2]), QColor(220, 40, 30), 30))
        << int(middle[0]) << "," << int(middle[1]) << "," << int(middle[2]);
}

TEST(PhotoReductionTest, WhatIsNoJpegIsRefusedAndTheTargetKept)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/12_17_1.JPG";
    // The target holds earlier content, so the loop can show that a refused source leaves it as it
    // was.
    writeAll(target, "the reduced picture of before");
    // Empty data, an HTML error page and only the first 20 bytes of a JPEG must each throw
    // JpegError.
    for (const QByteArray& data : {QByteArray(), QByteArray("<html><body>Not found</body></html>"),
                                   test::jpegOf(100, 100, Qt::red).left(20)}) {
        const QString source = dir.path() + "/source.jpg";
        writeAll(source, data);
        EXPECT_THROW(reducePhoto(source, target), JpegError) << data.left(20).toStdString();
        EXPECT_EQ(readAll(target), "the reduced picture of before");
    }
    // A picture cut short in its data is still a picture, as viewers show it.
    const QByteArray whole = test::jpegOf(1024, 768, Qt::red, Qt::blue);
    // Two thirds of the bytes still reduce to the full 270 × 202.
    EXPECT_EQ(imageOf(reduceJpeg(whole.left(whole.size() * 2 / 3))).size(), QSize(270, 202));
}

// A few hundred bytes whose header claims a size no photograph has would
// otherwise be decoded or reduced into gigabytes: refused from the header,
// before anything of that size is allocated.
TEST(PhotoReductionTest, AHeaderClaimingASizeNoPhotographHasIsRefused)
{
    struct Case {
        const char* what;
        QByteArray jpeg;
        bool refused;
        QSize reduced; // when not refused
    };
    const Case cases[] = {
        {"1 × 65 500: the reduced picture 270 × 17 685 000", test::jpegClaiming(1, 65500), true, {}},
        {"65 500 × 1", test::jpegClaiming(65500, 1), true, {}},
        {"65 500 × 65 500", test::jpegClaiming(65500, 65500), true, {}},
        {"progressive 1 × 65 500", test::jpegClaiming(1, 65500, true), true, {}},
        {"11 000 × 11 000: more pixels than a camera takes", test::jpegClaiming(11000, 11000), true, {}},
        // Within the pixels, but 4:4:4 progressive keeps 6 bytes a pixel in the decoder.
        {"progressive 4:4:4 10 000 × 10 000", test::jpegClaiming(10000, 10000, true, true), true, {}},
        {"one side eleven times the other", test::jpegClaiming(100, 1100), true, {}},
        // The data ends early: the rest is grey, as a viewer shows it.
        {"one side ten times the other", test::jpegClaiming(100, 1000), false, {270, 2700}},
        {"a large photograph", test::jpegClaiming(12000, 9000), false, {270, 202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each crafted header stays under 1000 bytes, so a refusal must come from the claimed size
        // and not from the amount of data.
        ASSERT_FALSE(c.jpeg.isEmpty());
        EXPECT_LT(c.jpeg.size(), 1000);
        if (c.refused) {
            EXPECT_THROW(reduceJpeg(c.jpeg), JpegError);
        } else {
            EXPECT_EQ(imageOf(reduceJpeg(c.jpeg)).size(), c.reduced);
        }
    }
    // The error for 1 × 65 500 is caught both by the JpegError check above and here as
    // PictureSizeError, and it carries the claimed width and height.
    try {
        reduceJpeg(test::jpegClaiming(1, 65500));
        ADD_FAILURE();
    } catch (const PictureSizeError& error) {
        EXPECT_EQ(QSize(error.width(), error.height()), QSize(1, 65500));
    }
}

TEST(PhotoStoreTest, StoresTheCopiesAndTheReducedPictureUnderTheOrdersName)
{
    QTemporaryDir dir;
    const QString data = dir.path() + "/DATA/";
    QDir().mkpath(data + "FOTO");
    const PhotoStore store(data, "2017");
    const QByteArray photo = test::jpegOf(1024, 768, Qt::green, Qt::yellow);

    // The year's directory does not exist yet: it is made.
    EXPECT_EQ(store.store(photo, "12/17", 3), "FOTO\\FOTO2017\\12_17_3.JPG");
    // The _MAX and _WEB copies hold the given bytes unchanged, and only the name without a suffix
    // is reduced. The '/' of the order number becomes '_' in file names, and the returned path is
    // relative to the data directory, with backslashes.
    EXPECT_EQ(readAll(data + "FOTO/FOTO2017/12_17_3_MAX.JPG"), photo);
    EXPECT_EQ(readAll(data + "FOTO/FOTO2017/12_17_3_WEB.JPG"), photo);
    EXPECT_EQ(test::jpegSizeOf(data + "FOTO/FOTO2017/12_17_3.JPG"), QSize(270, 202));

    // Stored again it replaces the files, also a link at a name, never what the link points at.
    const QString outside = dir.path() + "/outside.jpg";
    writeAll(outside, "not the order's");
    QFile::remove(data + "FOTO/FOTO2017/12_17_3_WEB.JPG");
    // The _WEB name now is a symbolic link to a file outside the store.
    ASSERT_TRUE(QFile::link(outside, data + "FOTO/FOTO2017/12_17_3_WEB.JPG"));
    const QByteArray second = test::jpegOf(800, 600, Qt::black);
    EXPECT_EQ(store.store(second, "12/17", 3), "FOTO\\FOTO2017\\12_17_3.JPG");
    EXPECT_EQ(readAll(data + "FOTO/FOTO2017/12_17_3_WEB.JPG"), second);
    EXPECT_FALSE(QFileInfo(data + "FOTO/FOTO2017/12_17_3_WEB.JPG").isSymLink());
    EXPECT_EQ(readAll(outside), "not the order's");

    // No picture: nothing stored.
    EXPECT_THROW(store.store("<html></html>", "13/17", 1), JpegError);
    EXPECT_FALSE(QFile::exists(data + "FOTO/FOTO2017/13_17_1_MAX.JPG"));
    EXPECT_FALSE(QFile::exists(data + "FOTO/FOTO2017/13_17_1.JPG"));
    // Only the three files of 12_17_3 remain, so the refused store left nothing behind.
    EXPECT_EQ(QDir(data + "FOTO/FOTO2017").entryList(QDir::Files).size(), 3);
}

#include "imports/PhotoReduction.h"

#include "platform/SafeFiles.h"


#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace vigilo::imports {

namespace {

// Larger pictures are refused rather than decoded into gigabytes: the
// largest camera pictures have about 108 million pixels.
constexpr qint64 kMaxPixels = 120'000'000;
// Neither side of a photograph more than ten times the other: the reduced
// picture, 270 wide, is then at most 2 700 high.
constexpr qint64 kMaxAspect = 10;
// What the decoder may hold besides the picture (a progressive picture's
// coefficients: about 3 bytes a pixel); beyond it libjpeg fails instead of
// asking for more.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp of the function that called libjpeg.
// Only plain C data lives between the setjmp and the libjpeg calls.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void exitWithError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (a picture cut short, a stray marker) leave a usable picture, as
// every viewer shows it.
void ignoreMessage(j_common_ptr) {}

void installErrorManager(ErrorManager& manager, jpeg_error_mgr*& err)
{
    err = jpeg_std_error(&manager.base);
    manager.base.error_exit = exitWithError;
    manager.base.output_message = ignoreMessage;
    manager.message[0] = '\0';
}

// The fixed-point weights of one new pixel along one axis.
struct Span {
    int first = 0;
    std::vector<int> weights; // of source pixels first, first + 1, ...; they sum to kOne
};

constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;

// For each new pixel the source pixels it covers and how much of each.
std::vector<Span> boxSpans(int sourceLength, int targetLength)
{
    std::vector<Span> spans(static_cast<size_t>(targetLength));
    const double step = static_cast<double>(sourceLength) / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        const double from = i * step;
        const double to = std::min<double>(sourceLength, (i + 1) * step);
        const int first = std::min(sourceLength - 1, static_cast<int>(std::floor(from)));
        const int last = std::max(first, std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1));
        Span& span = spans[static_cast<size_t>(i)];
        span.first = first;
        const double width = to - from;
        int total = 0;
        int heaviest = 0;
        for (int s = first; s <= last; ++s) {
            const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
            const int weight = static_cast<int>(std::lround(std::max(0.0, overlap) / width * kOne));
            span.weights.push_back(weight);
            total += weight;
            if (weight > span.weights[static_cast<size_t>(heaviest)])
                heaviest = static_cast<int>(span.weights.size()) - 1;
        }
        // Rounding must not brighten or darken a flat area.
        span.weights[static_cast<size_t>(heaviest)] += kOne - total;
    }
    return spans;
}

bool isPhotographSize(qint64 width, qint64 height)
{
    return width * height <= kMaxPixels && width <= kMaxAspect * height && height <= kMaxAspect * width;
}

} // namespace

PictureSizeError::PictureSizeError(int width, int height)
    : JpegError(QStringLiteral("%1 × %2 pixels is no size of a photograph").arg(width).arg(height)), m_width(width),
      m_height(height)
{
}

Size reducedSize(int width, int height, int targetWidth)
{
    const double scale = static_cast<double>(targetWidth) / width;
    // nearbyint rounds halves to even in the default rounding mode.
    const int w = static_cast<int>(std::nearbyint(width * scale));
    const int h = static_cast<int>(std::nearbyint(height * scale));
    return {std::max(1, w), std::max(1, h)};
}

Picture decodeJpeg(const QByteArray& data, int atLeastWidth)
{
    jpeg_decompress_struct info{};
    ErrorManager manager;
    Picture picture;
    std::vector<JSAMPROW> rows;
    std::vector<std::uint8_t> cmykRow;
    installErrorManager(manager, info.err);
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        throw JpegError(QString::fromLocal8Bit(manager.message));
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    if (!isPhotographSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        throw PictureSizeError(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    }
    picture.originalWidth = static_cast<int>(info.image_width);
    picture.originalHeight = static_cast<int>(info.image_height);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (atLeastWidth > 0) {
        for (unsigned denominator : {8u, 4u, 2u}) {
            if ((info.image_width + denominator - 1) / denominator >= static_cast<unsigned>(atLeastWidth)) {
                info.scale_num = 1;
                info.scale_denom = denominator;
                break;
            }
        }
    }
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    picture.rgb.resize(stride * static_cast<size_t>(picture.height));
    if (cmyk) {
        cmykRow.resize(static_cast<size_t>(picture.width) * 4);
        JSAMPROW row = cmykRow.data();
        while (info.output_scanline < info.output_height) {
            std::uint8_t* out = picture.rgb.data() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
            // Adobe writes CMYK inverted, which every CMYK JPEG in practice is.
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* p = cmykRow.data() + 4 * x;
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
            }
        }
    } else {
        rows.resize(static_cast<size_t>(picture.height));
        for (int y = 0; y < picture.height; ++y)
            rows[static_cast<size_t>(y)] = picture.rgb.data() + stride * static_cast<size_t>(y);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows.data() + info.output_scanline, info.output_height - info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

Picture resizeBox(const Picture& source, int width, int height)
{
    const std::vector<Span> across = boxSpans(source.width, width);
    const std::vector<Span> down = boxSpans(source.height, height);

    // Across first, into 16-bit values with 8 bits more than a byte.
    std::vector<std::uint16_t> narrow(static_cast<size_t>(width) * 3 * static_cast<size_t>(source.height));
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.rgb.data() + static_cast<size_t>(y) * source.width * 3;
        std::uint16_t* out = narrow.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const Span& span = across[static_cast<size_t>(x)];
            int r = 0, g = 0, b = 0;
            const std::uint8_t* p = in + span.first * 3;
            for (int w : span.weights) {
                r += p[0] * w;
                g += p[1] * w;
                b += p[2] * w;
                p += 3;
            }
            constexpr int kDrop = kWeightBits - 8;
            out[3 * x] = static_cast<std::uint16_t>((r + (1 << (kDrop - 1))) >> kDrop);
            out[3 * x + 1] = static_cast<std::uint16_t>((g + (1 << (kDrop - 1))) >> kDrop);
            out[3 * x + 2] = static_cast<std::uint16_t>((b + (1 << (kDrop - 1))) >> kDrop);
        }
    }

    Picture target;
    target.width = target.originalWidth = width;
    target.height = target.originalHeight = height;
    target.rgb.resize(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<int> sums(stride);
    for (int y = 0; y < height; ++y) {
        const Span& span = down[static_cast<size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t k = 0; k < span.weights.size(); ++k) {
            const int w = span.weights[k];
            const std::uint16_t* row = narrow.data() + (static_cast<size_t>(span.first) + k) * stride;
            for (size_t i = 0; i < stride; ++i)
                sums[i] += row[i] * w;
        }
        std::uint8_t* out = target.rgb.data() + static_cast<size_t>(y) * stride;
        constexpr int kShift = kWeightBits + 8;
        for (size_t i = 0; i < stride; ++i)
            out[i] = static_cast<std::uint8_t>(std::min(255, (sums[i] + (1 << (kShift - 1))) >> kShift));
    }
    return target;
}

QByteArray encodeJpeg(const Picture& picture, int quality)
{
    jpeg_compress_struct info{};
    ErrorManager manager;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    installErrorManager(manager, info.err);
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw JpegError(QString::fromLocal8Bit(manager.message));
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(picture.rgb.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray encoded(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return encoded;
}

QByteArray reduceJpeg(const QByteArray& source, int width, int quality)
{
    const Picture decoded = decodeJpeg(source, width);
    // The new size follows the picture's own size, not the one it was decoded at.
    const Size size = reducedSize(decoded.originalWidth, decoded.originalHeight, width);
    return encodeJpeg(resizeBox(decoded, size.width, size.height), quality);
}

void reducePhoto(const QString& sourcePath, const QString& targetPath, int width, int quality)
{
    const auto data = platform::SafeFiles::readPlainFile(sourcePath);
    if (!data)
        throw UserError(QStringLiteral("Cannot read file %1: not a regular file").arg(sourcePath));
    platform::SafeFiles::writeReplacing(targetPath, reduceJpeg(*data, width, quality));
}

} // namespace vigilo::imports

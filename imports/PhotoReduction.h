#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vigilo::imports {

// A picture as three bytes per pixel, red, green, blue, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    // The size before the decoder shrank it, if it did.
    int originalWidth = 0;
    int originalHeight = 0;
};

// The data is no JPEG the decoder can read; the message is its reason.
class JpegError : public UserError {
public:
    using UserError::UserError;
};

// The header gives a size no photograph has: more pixels than a camera
// takes, or a side more than ten times the other (the reduced picture of
// 1 × 65 500 pixels would be 270 × 17 685 000). Refused before anything
// of that size is allocated.
class PictureSizeError : public JpegError {
public:
    PictureSizeError(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
};

inline constexpr int kReducedWidth = 270;
inline constexpr int kReducedQuality = 65;

// The size a picture of width × height gets at the target width: both sides
// times targetWidth / width, each rounded to the nearest integer with halves
// to even (1024 × 768 -> 270 × 202). Never below 1.
struct Size {
    int width;
    int height;
};
Size reducedSize(int width, int height, int targetWidth);

// Decodes a JPEG. With atLeastWidth > 0 the decoder may shrink the picture
// by 2, 4 or 8 while it decodes, never below that width (much faster, and
// the same averaging a box filter does). Throws JpegError, PictureSizeError
// from the header's size before the picture is allocated.
Picture decodeJpeg(const QByteArray& data, int atLeastWidth = 0);
// Resamples with a box filter: every new pixel is the area-weighted mean of
// the source pixels it covers (enlarging repeats pixels, blending at edges).
Picture resizeBox(const Picture& source, int width, int height);
// Throws JpegError.
QByteArray encodeJpeg(const Picture& picture, int quality);

// The reduced picture of a stored photograph, from the bytes of the source
// JPEG to the bytes of the new one. Throws JpegError (PictureSizeError for
// a size no photograph has).
QByteArray reduceJpeg(const QByteArray& source, int width = kReducedWidth, int quality = kReducedQuality);

// The reduced picture of a stored photograph: the source JPEG resampled to
// the width (narrower pictures are enlarged) and saved as a JPEG of that
// quality, replacing the target at once and never leaving half of it.
// Throws JpegError for a source that is no readable JPEG and UserError when
// a file cannot be read or written.
void reducePhoto(const QString& sourcePath, const QString& targetPath, int width = kReducedWidth,
                 int quality = kReducedQuality);

} // namespace vigilo::imports

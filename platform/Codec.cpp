/*
 * Converts between Qt strings and code pages through iconv, without failing on characters it
 * cannot convert. convert opens a fresh converter for each call and passes the input through a
 * fixed 4096-byte buffer. Wherever iconv stops on a unit it cannot convert, convert appends the
 * given replacement and steps past that unit. singleByteCodePage builds a 256-character table by
 * converting each byte value on its own.
 */
#include "platform/Codec.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

namespace vigilo::platform {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openConverter(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1. An unknown pair of encodings becomes a
    // runtime_error that names both.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    return IconvHandle(cd);
}

// Converts as much as possible; a character the target cannot hold becomes '?'.
QByteArray convert(const QByteArray& input, const char* to, const char* from, const char* replacement)
{
    IconvHandle cd = openConverter(to, from);
    QByteArray out;
    // Reserving twice the input plus 8 bytes only sets a starting size; append grows the array
    // beyond it.
    out.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // iconv moves in, inLeft, outPtr and outLeft past the work it did, so the bytes written
        // are appended even when the call stops on an error.
        size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer is full; the loop continues from the point reached, with
            // an empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one input unit and mark it.
            out.append(replacement);
            if (std::string_view(from) == "UTF-8") {
                // skip one whole UTF-8 sequence
                unsigned char lead = static_cast<unsigned char>(*in);
                // The UTF-8 lead byte fixes the skip: 0xF0 and above skips 4 bytes, 0xE0 skips 3,
                // 0xC0 skips 2, anything else 1. The skip is capped at the bytes left, so a
                // sequence cut off at the end never moves past the input.
                size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                len = std::min(len, inLeft);
                in += len;
                inLeft -= len;
            } else {
                ++in;
                --inLeft;
            }
        }
    }
    return out;
}

} // namespace

QByteArray toCp1250(const QString& text)
{
    return convert(text.toUtf8(), "CP1250", "UTF-8", "?");
}

QString fromCp1250(const QByteArray& bytes)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", "CP1250", "\xEF\xBF\xBD"));
}

QString fromCp852(const QByteArray& bytes)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", "CP852", "\xEF\xBF\xBD"));
}

QString singleByteCodePage(int codePage)
{
    const std::string name = "CP" + std::to_string(codePage);
    // The probe only checks that iconv knows the name; for example, 1250 gives "CP1250".
    iconv_t probe = iconv_open("UTF-8", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        return {};
    iconv_close(probe);
    QString table;
    table.reserve(256);
    for (int byte = 0; byte < 256; ++byte) {
        const QString one = QString::fromUtf8(convert(QByteArray(1, static_cast<char>(byte)), "UTF-8", name.c_str(), "\xEF\xBF\xBD"));
        // Each byte must give exactly one character. If any byte gives none or several, the whole
        // result is empty.
        if (one.size() != 1)
            return {};
        table.append(one.at(0));
    }
    return table;
}

} // namespace vigilo::platform

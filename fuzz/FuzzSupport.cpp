/*
 * Gives the fuzz targets a per-process scratch directory, one-time Qt start-up, and checks that
 * turn a broken property into an abort with a message on stderr. Scratch is a function-local
 * static, made on first use, and its destructor removes the whole directory when the process
 * exits. Targets call clear() before writing an input's files, then pass path() or write()'s
 * result to the code under test.
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vigilo::fuzz {

Scratch& Scratch::instance()
{
    static Scratch scratch;
    return scratch;
}

Scratch::Scratch()
{
    // The directory sits under TMPDIR, or /tmp when that is unset or empty, and carries the
    // process id so two processes never share it.
    const QByteArray base = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    m_path = QStringLiteral("%1/vigilo-fuzz-%2/").arg(QString::fromLocal8Bit(base)).arg(::getpid());
    QDir().mkpath(m_path);
}

Scratch::~Scratch()
{
    QDir(m_path).removeRecursively();
}

void Scratch::clear() const
{
    QDir dir(m_path);
    dir.removeRecursively();
    // Recreated at once, so path() still names an existing directory.
    QDir().mkpath(m_path);
}

QString Scratch::write(const QString& relative, const QByteArray& data) const
{
    const QString path = m_path + relative;
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort(); // the harness itself failed: no input could be judged
    return path;
}

void initialise()
{
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life; the static app is constructed only on the first call.
    static int argc = 1;
    static char name[] = "vigilo-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

} // namespace vigilo::fuzz

namespace vigilo::fuzz {

void requireSameLines(const QStringList& expected, const QStringList& actual, const char* what)
{
    if (expected == actual)
        return;
    // value(i) gives an empty string past a list's end, so a missing or extra line is shown
    // against an empty one. Only the first difference is printed, numbered from 1 and
    // percent-encoded with spaces kept, so control and non-ASCII characters are visible.
    for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i) {
        const QString a = expected.value(i);
        const QString b = actual.value(i);
        if (a != b) {
            std::fprintf(stderr, "line %lld: \"%s\" became \"%s\"\n", static_cast<long long>(i + 1),
                         a.toUtf8().toPercentEncoding(" ").constData(), b.toUtf8().toPercentEncoding(" ").constData());
            break;
        }
    }
    require(false, what);
}

} // namespace vigilo::fuzz

#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/LazyLibrary.h"
#include "platform/Paths.h"
#include "platform/RuntimeDirectory.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vigilo::platform;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace

TEST(TextFile, WritesWindows1250WithCrLfAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    TextFile::writeLines(path, {QStringLiteral("Žluťoučký kůň"), QString(), QStringLiteral("Škoda")});
    EXPECT_EQ(readBytes(path), QByteArray("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n\r\n\x8Akoda\r\n"));
    EXPECT_EQ(*TextFile::readLines(path),
              QStringList({QStringLiteral("Žluťoučký kůň"), QString(), QStringLiteral("Škoda")}));
}

TEST(TextFile, AcceptsLfAloneAndCutsBoundedValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.txt");
    writeBytes(path, "first line is long\nsecond\r\nthird");
    auto reader = LineReader::open(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->next(5), QStringLiteral("first"));
    EXPECT_EQ(reader->next(50), QStringLiteral("second"));
    EXPECT_EQ(reader->next(50), QStringLiteral("third"));
    EXPECT_EQ(reader->next(50), QString()); // missing lines read as empty
    EXPECT_FALSE(LineReader::open(dir.filePath("missing.txt")));
}

// A file of a known shape: no more read than its limit, no more kept than its lines.
TEST(TextFile, ABoundedReadKeepsItsLinesAndCountsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.txt");
    struct Case {
        QByteArray bytes;
        QStringList head;
        qsizetype count;
        qsizetype filled;
    };
    const Case cases[] = {
        {"a\r\nb\r\nc\r\n", {"a", "b"}, 3, 3},
        {"a\r\n\r\n\r\n\r\n", {"a", ""}, 4, 1},
        {"\n\n\nd\n\n", {"", ""}, 5, 4},
        {"", {}, 0, 0},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        const auto lines = TextFile::readLines(path, 64, 2);
        ASSERT_TRUE(lines) << c.bytes.constData();
        EXPECT_EQ(lines->head, c.head) << c.bytes.constData();
        EXPECT_EQ(lines->count, c.count) << c.bytes.constData();
        EXPECT_EQ(lines->filled, c.filled) << c.bytes.constData();
    }
    writeBytes(path, QByteArray(64, '\n'));
    EXPECT_TRUE(TextFile::readLines(path, 64, 2));
    writeBytes(path, QByteArray(65, '\n'));
    EXPECT_THROW(TextFile::readLines(path, 64, 2), TextFile::TooLarge);
    EXPECT_FALSE(TextFile::readLines(dir.filePath("missing.txt"), 64, 2));
}

// A settings or list file grown past any real one (a stray disk image, a
// runaway log) is refused by its size, never read whole into memory.
TEST(TextFile, EveryReaderOfALocalFileRefusesOnePastTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Route.ddd");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Aliasy]\r\n");
        ASSERT_TRUE(f.resize(TextFile::kMaxLocalFileBytes + 1)); // sparse: takes no disk
    }
    EXPECT_THROW(TextFile::readBytes(path), TextFile::TooLarge);
    EXPECT_THROW(TextFile::readLines(path), TextFile::TooLarge);
    EXPECT_THROW(IniFile{path}, TextFile::TooLarge);
    EXPECT_THROW(LineReader::open(path), TextFile::TooLarge);

    writeBytes(path, "[A]\r\nb=1\r\n");
    EXPECT_EQ(TextFile::readBytes(path, 10).value_or(QByteArray()), QByteArray("[A]\r\nb=1\r\n"));
    EXPECT_THROW(TextFile::readBytes(path, 9), TextFile::TooLarge);
    EXPECT_EQ(IniFile(path).integer("A", "b", 0), 1);
    EXPECT_FALSE(TextFile::readBytes(dir.filePath("missing.txt")));
}

TEST(TextFile, AByteOrderMarkNamesTheEncoding)
{
    // An editor may save a file as UTF-8 or UTF-16 with a mark; its lines stay the same.
    QTemporaryDir dir;
    const QString path = dir.filePath("Route.ddd");
    const QStringList expected{QStringLiteral("C:\\LOT\\DATA\\"), QStringLiteral("ZURUV1"), QStringLiteral("Hlavní")};
    const QString text = expected.join(QStringLiteral("\r\n"));
    const std::pair<const char*, QByteArray> files[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    for (const auto& [name, bytes] : files) {
        writeBytes(path, bytes);
        EXPECT_EQ(TextFile::readLines(path), expected) << name;
    }
}

TEST(TextFile, AppendedLinesStartOnALineOfTheirOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\r\nb", "a\r\nb\r\nc\r\n"}, // the last line was left without its end
        {"a\r\n", "a\r\nc\r\n"},
        {"", "c\r\n"},
    };
    for (const auto& [before, after] : cases) {
        writeBytes(path, before);
        TextFile::appendLines(path, {QStringLiteral("c")});
        EXPECT_EQ(readBytes(path), after) << before.constData();
    }
}

TEST(TextFile, CharactersOutsideWindows1250BecomeQuestionMarks)
{
    EXPECT_EQ(toCp1250(QStringLiteral("a€b✓c")), QByteArray("a\x80" "b?c"));
}

TEST(IniFile, ReadsLikeTheRecordsProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    writeBytes(path, "[OSTATNI]\r\nMena=Sk\r\nSleva_oKc=5\r\n[Dalsi]\r\nhex=0x3\r\nletters=abc\r\nneg=-2\r\nzero=0\r\n");
    const IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        qint64 fallback;
        qint64 expected;
    };
    const Case integers[] = {
        {"Dalsi", "HEX", 7, 3},        // hexadecimal form
        {"DALSI", "letters", 7, 7},    // garbage gives the default
        {"dalsi", "neg", 7, -2},
        {"Dalsi", "missing", 7, 7},
        {"Nowhere", "hex", 7, 7},
    };
    for (const Case& c : integers)
        EXPECT_EQ(ini.integer(c.section, c.key, c.fallback), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.flag("Ostatni", "sleva_okc", false)); // any non-zero number is on
    EXPECT_FALSE(ini.flag("Dalsi", "zero", true));
    EXPECT_FALSE(ini.flag("Dalsi", "letters", false));
    EXPECT_EQ(ini.text("ostatni", "MENA"), QStringLiteral("Sk"));
    EXPECT_EQ(ini.text("ostatni", "none", "Kč"), QStringLiteral("Kč"));
}

TEST(IniFile, ADuplicateKeyCountsWithItsFirstValue)
{
    // Windows reads the first of two equal keys; a save must not change which value that is.
    QTemporaryDir dir;
    const QString path = dir.filePath("cislovani.ini");
    writeBytes(path, "[Zprostredkovani]\r\nPoradi=5\r\nporadi=9\r\nCislo=5/24\r\n");
    {
        IniFile ini(path);
        EXPECT_EQ(ini.integer("Zprostredkovani", "Poradi", 0), 5);
        ini.setText("Zprostredkovani", "Cislo", "6/24");
        ini.save();
    }
    EXPECT_EQ(IniFile(path).integer("Zprostredkovani", "Poradi", 0), 5);
    {
        IniFile ini(path);
        ini.setInteger("Zprostredkovani", "Poradi", 6);
        ini.save();
    }
    EXPECT_EQ(IniFile(path).integer("Zprostredkovani", "Poradi", 0), 6);
}

TEST(IniFile, WritingAKeyKeepsTheRestOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, "; lot settings\r\n[Zprostredkovani]\r\nCislo=5/24\r\nPoradi=5\r\n[Odkoupeni]\r\nPoradi=9\r\n");
    {
        IniFile ini(path);
        ini.setText("ZPROSTREDKOVANI", "poradi", "6");
        ini.setText("Zprostredkovani", "Predcisli", "24");
        ini.save();
    }
    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.contains("; lot settings\r\n"));
    EXPECT_TRUE(bytes.contains("Cislo=5/24\r\n"));
    EXPECT_TRUE(bytes.contains("Poradi=6\r\n"));
    EXPECT_TRUE(bytes.contains("Predcisli=24\r\n"));
    EXPECT_TRUE(bytes.contains("[Odkoupeni]\r\nPoradi=9\r\n"));
    EXPECT_FALSE(bytes.contains("poradi"));
}

TEST(IniFile, RemovingAKeyTakesEveryLineOfItAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vigilo.ini");
    writeBytes(path, "[Server]\r\nZURUV1=postgresql://a/b\r\nzuruv1=postgresql://c/d\r\nZURUV2=postgresql://e/f\r\n"
                     "[Aliasy]\r\nZURUV1=/lot/DATA\r\n");
    {
        IniFile ini(path);
        ini.removeKey("server", "Zuruv1");
        ini.save();
    }
    const IniFile ini(path);
    EXPECT_FALSE(ini.hasKey("Server", "ZURUV1"));
    EXPECT_EQ(ini.text("Server", "ZURUV2"), "postgresql://e/f");
    EXPECT_EQ(ini.text("Aliasy", "ZURUV1"), "/lot/DATA");
}

TEST(Dates, ShortFormsAndTheEmptyDate)
{
    EXPECT_EQ(Dates::formatDate(QDate(2008, 3, 5)), QStringLiteral("5.3.2008"));
    EXPECT_EQ(Dates::formatDate(Dates::emptyDate()), QStringLiteral("30.12.1899"));
    EXPECT_EQ(Dates::formatDate(QDate()), QStringLiteral("30.12.1899"));
    EXPECT_EQ(Dates::toDays(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(Dates::toDays(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(Dates::toDays(QDate()), 0); // no date is the empty date
    EXPECT_EQ(Dates::fromDays(45635), QDate(2024, 12, 9));
    EXPECT_EQ(Dates::formatTime(QTime(7, 5, 9)), QStringLiteral("7:05:09"));
    EXPECT_EQ(Dates::twoDigitYear(QDate(2024, 12, 9)), QStringLiteral("24"));
    EXPECT_EQ(Dates::parseDate(QStringLiteral("09.12.2024")), QDate(2024, 12, 9));
    EXPECT_EQ(Dates::parseDate(QStringLiteral(" 9.12.2024 ")), QDate(2024, 12, 9));
    EXPECT_EQ(Dates::parseDate(QStringLiteral("30.12.1899")), Dates::emptyDate());
    for (const char* bad : {"", "31.2.2024", "2024-12-09", "9.12.24", "abc"})
        EXPECT_FALSE(Dates::parseDate(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(Dates::isEmptyDate(QDate()));
    EXPECT_TRUE(Dates::isEmptyDate(QDate(1899, 12, 30)));
    EXPECT_FALSE(Dates::isEmptyDate(QDate(1899, 12, 31)));
}

TEST(Paths, ResolvesStoredPathsWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Info/2024");
    writeBytes(dir.filePath("Info/2024/Pozn_12_24.txt"), "x");
    EXPECT_EQ(Paths::findExisting(dir.path(), "INFO\\2024\\pozn_12_24.TXT"), dir.path() + "/Info/2024/Pozn_12_24.txt");
    EXPECT_EQ(Paths::findExisting(dir.path(), "INFO\\2024\\missing.txt"), QString());
    // a missing tail keeps the spelling given, so it can be created
    EXPECT_EQ(Paths::resolve(dir.path(), "info\\2025\\Scan_1.txt"), dir.path() + "/Info/2025/Scan_1.txt");
}

TEST(Paths, ParentComponentsStepBackAsInTheStoredText)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Data/DataMenu");
    writeBytes(dir.filePath("Data/DataMenu/BIN.DDD"), "x");
    const std::pair<const char*, const char*> found[] = {
        {"DATA\\datamenu\\..\\DataMenu\\bin.ddd", "/Data/DataMenu/BIN.DDD"},
        {"data\\NoSuchDir\\..\\DATAMENU\\Bin.ddd", "/Data/DataMenu/BIN.DDD"},
        {".\\Data\\.\\DataMenu\\x\\y\\..\\..\\bin.ddd", "/Data/DataMenu/BIN.DDD"},
    };
    for (const auto& [relative, existing] : found) {
        EXPECT_EQ(Paths::findExisting(dir.path(), relative), dir.path() + existing) << relative;
        EXPECT_TRUE(QFileInfo::exists(Paths::resolve(dir.path(), relative))) << relative;
    }
    // no directory: the path stays relative, as the stored text is
    EXPECT_EQ(Paths::resolve(QString(), "INI\\parametry.ini"), QStringLiteral("INI/parametry.ini"));
}

TEST(Paths, InstallationRootAndContainment)
{
    EXPECT_EQ(Paths::parentOfDirectory("D:\\A\\B\\DATA3\\"), QStringLiteral("D:\\A\\B\\"));
    EXPECT_EQ(Paths::parentOfDirectory("C:\\LOT\\DATA2\\"), QStringLiteral("C:\\LOT\\"));
    EXPECT_EQ(Paths::parentOfDirectory("/srv/lot/DATA/"), QStringLiteral("/srv/lot/"));
    EXPECT_EQ(Paths::parentOfDirectory(""), QString());
    const std::pair<const char*, bool> names[] = {
        {"FOTO\\FOTO2024\\1_24_1.JPG", true}, {"a.jpg", true},     {"..\\x.jpg", false},
        {"FOTO\\..\\..\\x", false},           {"/etc/passwd", false}, {"\\x", false},
        {"C:\\x.jpg", false},                 {"c:x.jpg", false},   {"", false},
    };
    for (const auto& [name, ok] : names)
        EXPECT_EQ(Paths::isContainedRelative(QString::fromLatin1(name)), ok) << name;
}

TEST(RuntimeDirectory, IsAPrivateDirectoryOfThisUserNeverALinkOrAFile)
{
    QTemporaryDir parent;
    const QString own = parent.filePath(QStringLiteral("vigilo-runtime-%1").arg(::geteuid()));
    const auto mode = [](const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 0777;
    };

    // Made when missing, then found again.
    EXPECT_EQ(privateRuntimeDirectory(parent.path()), own);
    EXPECT_EQ(mode(own), 0700u);
    EXPECT_EQ(privateRuntimeDirectory(parent.path()), own);
    // Opened up by someone: closed again.
    ::chmod(QFile::encodeName(own).constData(), 0755);
    EXPECT_EQ(privateRuntimeDirectory(parent.path()), own);
    EXPECT_EQ(mode(own), 0700u);

    // A link or a file in its place is not taken: a fresh directory beside it.
    QDir(own).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), own));
    const QString besideLink = privateRuntimeDirectory(parent.path());
    EXPECT_TRUE(besideLink.startsWith(own + "-")) << besideLink.toStdString();
    EXPECT_TRUE(QFileInfo(besideLink).isDir());
    EXPECT_FALSE(QFileInfo(besideLink).isSymLink());
    EXPECT_EQ(mode(besideLink), 0700u);
    EXPECT_EQ(mode(elsewhere.path()), 0700u); // QTemporaryDir's own mode, left alone
    QFile::remove(own);
    writeBytes(own, "not a directory");
    const QString besideFile = privateRuntimeDirectory(parent.path());
    EXPECT_TRUE(besideFile.startsWith(own + "-")) << besideFile.toStdString();
    EXPECT_NE(besideFile, besideLink);
    EXPECT_TRUE(QFileInfo(besideFile).isDir());
}

// A rename is a link and an unlink; a kill between them leaves the file
// under both names, and repeating the rename must finish it, not refuse it.
TEST(SafeFiles, RenamingNeverReplacesButCompletesAnInterruptedRename)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.JPG");
    const QString b = dir.filePath("b.JPG");
    const QString c = dir.filePath("c.JPG");
    writeBytes(a, "photo");
    writeBytes(c, "another");

    EXPECT_EQ(SafeFiles::renameNoReplace(a, c), SafeFiles::Outcome::TargetExists);
    EXPECT_EQ(readBytes(c), "another");

    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
    EXPECT_EQ(SafeFiles::renameNoReplace(a, b), SafeFiles::Outcome::Done);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readBytes(b), "photo");
    EXPECT_EQ(SafeFiles::renameNoReplace(a, b), SafeFiles::Outcome::SourceMissing);
}

// What a crash leaves of a step: only stale files of the scratch shape go.
TEST(SafeFiles, StaleScratchFilesAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const QString fresh = SafeFiles::scratchBeside(dir.filePath("12_26_1.JPG"));
    EXPECT_TRUE(QFileInfo(fresh).fileName().startsWith(".12_26_1.JPG."));
    const struct {
        QString name;
        bool scratch;
        bool stale;
        bool goes;
    } cases[] = {
        {QFileInfo(fresh).fileName(), true, false, false}, // another program's step in progress
        {".12_26_2.JPG.0123456789abcdef0123456789abcdef.part", true, true, true},
        {".Nedokoncene.DB.0123456789abcdef0123456789abcdef.new", true, true, true},
        {".Nedokoncene.DB.0123456789abcdef0123456789abcdef.new-journal", true, true, true},
        {"12_26_3.JPG", false, true, false},
        {".12_26_4.JPG.part", false, true, false},
        {".x.0123456789ABCDEF0123456789ABCDEF.part", false, true, false},
        {".x.0123456789abcdef0123456789abcdef.part.JPG", false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFiles::isScratchName(c.name), c.scratch) << c.name.toStdString();
        writeBytes(dir.filePath(c.name), "x");
        if (c.stale) {
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(c.name)).constData(), old, 0), 0);
        }
    }
    // A link of the scratch shape is never followed nor removed.
    const QString kept = dir.filePath("kept.JPG");
    writeBytes(kept, "photo");
    const QString link = dir.filePath(".y.0123456789abcdef0123456789abcdef.part");
    ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(), QFile::encodeName(link).constData()), 0);

    EXPECT_EQ(SafeFiles::removeStaleScratch(dir.path(), std::chrono::hours(24)), 3);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.goes) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(kept), "photo");
}

// A library loaded at its first call: what is missing is said by name, and
// a failed load is tried again rather than kept.
TEST(LazyLibrary, FindsFunctionsAndNamesWhatIsMissing)
{
    LazyLibrary libc("libc.so.6");
    auto* const length = lazyFunction<std::size_t(const char*)>(libc, "strlen");
    EXPECT_EQ(length("Vigilo"), 6u);
    try {
        libc.function("vigilo_no_such_function");
        FAIL() << "a missing function was found";
    } catch (const vigilo::UserError& error) {
        EXPECT_TRUE(error.message().contains("vigilo_no_such_function")) << error.message().toStdString();
    }

    LazyLibrary missing("libvigilo-not-installed.so.9");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            missing.function("anything");
            FAIL() << "a missing library was loaded";
        } catch (const vigilo::UserError& error) {
            EXPECT_TRUE(error.message().contains("libvigilo-not-installed.so.9")) << error.message().toStdString();
        }
    }
}

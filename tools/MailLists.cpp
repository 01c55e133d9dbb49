/*
 * Implements the mail-lists command, which mails the lists of what is due in an installation's
 * environments. mailListsCommand parses the options and drives a MailRun: it reads the settings,
 * language first, takes a lock file in the program directory so one run goes at a time, picks
 * environments from the transfer targets and asks SentRecord whether the day already went out for
 * that set of environments. It then reads each environment's lists through one store session, has
 * the print program render a PDF for each environment with due rows, composes the mail, sends it
 * and only then adds the line to the record.
 */
#include "tools/MailLists.h"

#include "environment/DataEnvironment.h"
#include "environment/EngineMessages.h"
#include "orders/exchange/TransferTargets.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "print/PrintJob.h"
#include "tools/MailCompose.h"
#include "tools/MailSettings.h"
#include "tools/MailTexts.h"
#include "tools/MorningLists.h"
#include "tools/ParadoxCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <chrono>
#include <memory>

#include <algorithm>

namespace vigilo::tools {

using environment::Language;

namespace {

// The first four environments of Route_Seznam.ddd are the lot's companies;
// the demonstration and training ones follow and go out only when asked for.
constexpr size_t kCompanyEnvironments = 4;
// The mail's own tables of the print program, in alias "ZURUV1".
const QString kPrintTablePrefix = QStringLiteral("TiskPosta");
// A print program still running after this many seconds is killed and the run fails.
constexpr int kPrintDeadlineSeconds = 120;
// A year of mornings.
constexpr qsizetype kRecordLines = 366;
// A lock older than this is taken as stale, so a run that died holding it blocks later runs for at
// most this long.
constexpr int kLongestRunMinutes = 30;

// The alias as the target chose it, the caption shown in the mail and the data directory with a
// trailing separator.
struct MailEnvironment {
    QString alias;
    QString name;
    QString dataDirectory;
};

std::vector<MailEnvironment> environmentsOf(const QString& programDirectory, const QString& alias, Language language)
{
    UnattendedDialogs dialogs;
    const transfer::TransferTargets targets = transfer::readTransferTargets(programDirectory, dialogs, language);
    std::vector<MailEnvironment> chosen;
    // The index counts every target, blank ones too, so without an alias the first four targets of
    // the list are kept, whatever they hold; with an alias only targets whose chosen alias matches
    // it, case aside, are kept, and several may match.
    for (size_t i = 0; i < targets.size(); ++i) {
        const transfer::TransferTarget& target = targets[i];
        if (target.alias.trimmed().isEmpty() || target.dataDirectory.trimmed().isEmpty())
            continue;
        const QString targetAlias = target.chosenAlias().trimmed();
        const bool asked = targetAlias.compare(alias, Qt::CaseInsensitive) == 0;
        if (alias.isEmpty() ? i >= kCompanyEnvironments : !asked)
            continue;
        const QString directory = platform::Paths::withTrailingSeparator(target.dataDirectory.trimmed());
        if (!QFileInfo(directory).isDir()) {
            // An environment the lot has not set up has nothing due.
            if (asked)
                throw UserError(mail::kEnvironmentMissing.in(language).arg(QDir::toNativeSeparators(directory), alias));
            continue;
        }
        chosen.push_back({targetAlias, target.caption.trimmed(), directory});
    }
    // An alias that matched no usable target is reported, rather than sending an empty mail.
    if (!alias.isEmpty() && chosen.empty())
        throw UserError(mail::kUnknownEnvironment.in(language).arg(alias));
    return chosen;
}

// The program's limits within a deadline of the given seconds. A stall is
// told apart from the deadline only when it is noticed before it: within a
// short deadline at two thirds of it.
platform::HttpLimits limitsWithin(int seconds)
{
    // Seconds become the total deadline; the connect timeout and the stall time are only lowered
    // to fit it. With 60 seconds the stall time is at most 40; with 1 second, 1.
    platform::HttpLimits limits;
    limits.totalTimeoutMs = seconds * 1000;
    limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, limits.totalTimeoutMs);
    limits.lowSpeedSeconds = std::min<long>(limits.lowSpeedSeconds, std::max(1, seconds * 2 / 3));
    return limits;
}

// The installation's print program writes the lists its parameter texts
// name into one PDF.
QByteArray printedPdf(const QString& programDirectory, const QStringList& parameters, const QString& pdfPath,
                      Language language)
{
    // When no print program is found, the expected path is still resolved so the error names where
    // it was looked for.
    QString program = platform::Paths::findExisting(programDirectory, print::kPrintProgram);
    if (program.isEmpty())
        program = platform::Paths::resolve(programDirectory, print::kPrintProgram);
    const QString shown = QDir::toNativeSeparators(program);
    if (!QFileInfo(program).isExecutable())
        throw UserError(mail::kPrintProgramMissing.in(language).arg(shown));
    QProcess process;
    // The print program runs with the caller's environment less VIGILO_PRINT_PDF, and on Qt's
    // offscreen platform, so it needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VIGILO_PRINT_PDF"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, parameters + QStringList{QStringLiteral("--pdf"), pdfPath});
    if (!process.waitForStarted())
        throw UserError(mail::kPrintProgramMissing.in(language).arg(shown));
    if (!process.waitForFinished(kPrintDeadlineSeconds * 1000)) {
        // Killed and waited for, so no process is left behind before the error.
        process.kill();
        process.waitForFinished();
        throw UserError(mail::kPrintProgramTooSlow.in(language).arg(kPrintDeadlineSeconds));
    }
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A crash counts as status -1; the run fails on any nonzero status or a missing or empty PDF,
    // quoting what the program wrote to its error output.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const std::optional<QByteArray> pdf = platform::SafeFiles::readPlainFile(pdfPath);
    if (status != 0 || !pdf || pdf->isEmpty())
        throw UserError(mail::kPrintProgramFailed.in(language).arg(status).arg(said));
    return *pdf;
}

QString asciiName(QString text)
{
    // Every character outside A-Z, a-z, 0-9, underscore and hyphen becomes an underscore: "DATA 2"
    // gives "DATA_2".
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
    return text.replace(other, QStringLiteral("_"));
}

// Every mail sent, a line each: day, time, environments, recipients, subject.
class SentRecord {
public:
    explicit SentRecord(QString path) : m_path(std::move(path))
    {
        // A missing file is an empty record; blank lines are dropped so they never count against
        // the year kept.
        if (const auto bytes = platform::SafeFiles::readPlainFile(m_path))
            m_lines = platform::TextFile::linesOf(*bytes);
        m_lines.removeAll(QString());
    }

    // When the lists of the day for these environments went out; empty when they did not.
    QString sentAt(const QDate& day, const QString& environments) const
    {
        // Fields are tab-separated as day, time, environments, recipients, subject; the first line
        // matching the day and the whole environment string returns its time, so a run for one
        // alias and a run for all are recorded apart.
        for (const QString& line : m_lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() >= 3 && fields[0] == platform::Dates::formatDate(day) && fields[2] == environments)
                return fields[1];
        }
        return {};
    }

    // Written aside and moved in whole: the record holds the mail or not.
    void add(const QDate& day, const QString& environments, const QStringList& recipients, const QString& subject)
    {
        m_lines << QStringList{platform::Dates::formatDate(day), platform::Dates::formatTime(QTime::currentTime()),
                               environments, recipients.join(QStringLiteral(", ")), subject}
                       .join(QLatin1Char('\t'));
        // Only the newest 366 lines are kept: with 367 lines, the first is dropped.
        m_lines = m_lines.mid(std::max<qsizetype>(0, m_lines.size() - kRecordLines));
        // The whole record is written again, in CP1250 with CR LF line ends.
        platform::SafeFiles::writeReplacing(m_path, platform::toCp1250(m_lines.join(QStringLiteral("\r\n")) + "\r\n"));
    }

private:
    QString m_path;
    QStringList m_lines;
};

class MailRun {
public:
    // The day is today unless --today names another.
    MailRun(QString programDirectory, MailListsOptions options)
        : m_programDirectory(std::move(programDirectory)), m_options(std::move(options)),
          m_day(m_options.today.value_or(QDate::currentDate()))
    {
    }

    int run(QTextStream& out)
    {
        // The configuration comes before the lock, so even the lock's messages speak the lot's
        // language.
        readConfiguration();
        const QString lockPath = platform::Paths::resolve(m_programDirectory, kMailLock);
        QLockFile lock(lockPath);
        lock.setStaleLockTime(std::chrono::minutes(kLongestRunMinutes));
        // The lock is tried without waiting: another run holding it reports busy, any other lock
        // error that the lock cannot be made.
        if (!lock.tryLock(0)) {
            const mail::Text& reason = lock.error() == QLockFile::LockFailedError ? mail::kBusy : mail::kCannotLock;
            throw UserError(reason.in(m_language).arg(QDir::toNativeSeparators(lockPath)));
        }

        const std::vector<MailEnvironment> environments = environmentsOf(m_programDirectory, m_options.alias, m_language);
        QStringList aliases;
        for (const MailEnvironment& environment : environments)
            aliases << environment.alias;
        // The aliases joined by commas in target order are the key under which SentRecord finds
        // the day's mail.
        const QString scope = aliases.join(QLatin1Char(','));
        SentRecord record(platform::Paths::resolve(m_programDirectory, kMailSentRecord));
        const QString sentAt = record.sentAt(m_day, scope);
        // --force sends again a day already recorded.
        if (!sentAt.isEmpty() && !m_options.force) {
            out << mail::kAlreadySent.in(m_language).arg(platform::Dates::formatDate(m_day), sentAt) << "\n";
            return 0;
        }

        std::vector<platform::MailAttachment> attachments;
        const std::vector<EnvironmentLists> lists = readEnvironments(environments, attachments);
        const bool news = std::any_of(lists.begin(), lists.end(), [](const EnvironmentLists& l) { return l.hasNews(); });
        // --always sends even when no environment has news; composeMail then writes its
        // nothing-due line when all counts are zero.
        if (!news && !m_options.always) {
            out << mail::kNothingToSend.in(m_language).arg(platform::Dates::formatDate(m_day)) << "\n";
            return 0;
        }

        const QString tradeName = m_identity.tradeName.trimmed();
        // A blank trade name is shown as "Vigilo"; the mail mentions the PDF when any attachment
        // was made.
        const MailContent content = composeMail(
            lists, {tradeName.isEmpty() ? QStringLiteral("Vigilo") : tradeName, m_day, m_language, !attachments.empty()});
        send(messageOf(content, std::move(attachments)));
        // The record is written only after sending succeeded; if it then fails, the mail has gone
        // out but a later run will not know it.
        try {
            record.add(m_day, scope, m_settings.recipients, content.subject);
        } catch (const UserError& error) {
            throw UserError(mail::kRecordNotWritten.in(m_language).arg(error.message()));
        }
        out << mail::kSent.in(m_language).arg(content.subject, m_settings.recipients.join(QStringLiteral(", "))) << "\n";
        return 0;
    }

    Language language() const { return m_language; }

private:
    // The language first: every later message speaks it. Then [Posta], whose
    // faults end the run before anything is read.
    void readConfiguration()
    {
        // A program directory whose current environment has no alias is not taken for an
        // installation.
        const environment::DataEnvironment current = environment::DataEnvironment::read(m_programDirectory);
        if (current.alias().isEmpty())
            throw UserError(mail::kNotAnInstallation.in(m_language).arg(QDir::toNativeSeparators(m_programDirectory)));
        // The lot speaks as its current environment's settings say, as the print program does.
        m_language = environment::StartupSettings::read(current.dataDirectory()).language();
        m_vigiloIni = std::make_unique<platform::IniFile>(
            platform::Paths::resolve(m_programDirectory, QStringLiteral("Vigilo.ini")));
        m_settings = MailSettings::read(*m_vigiloIni, m_language);
        // The --timeout seconds replace the limits read from the settings.
        m_settings.endpoint.limits = limitsWithin(m_options.timeoutSeconds);
        m_identity = environment::InstallationIdentity::read(*m_vigiloIni);
    }

    std::vector<EnvironmentLists> readEnvironments(const std::vector<MailEnvironment>& environments,
                                                   std::vector<platform::MailAttachment>& attachments)
    {
        // One session with the aliases of the program directory and Vigilo.ini serves every
        // environment.
        store::Session session;
        session.loadAliases(m_programDirectory, *m_vigiloIni);
        std::vector<EnvironmentLists> lists;
        for (const MailEnvironment& environment : environments)
            lists.push_back(readEnvironment(session, environment, attachments));
        return lists;
    }

    // The lists of one environment, and the PDF of those with rows.
    EnvironmentLists readEnvironment(store::Session& session, const MailEnvironment& environment,
                                     std::vector<platform::MailAttachment>& attachments)
    {
        try {
            const environment::StartupSettings settings = environment::StartupSettings::read(environment.dataDirectory);
            MorningLists morning(session, environment.alias, settings, m_day);
            EnvironmentLists lists = morning.read();
            lists.name = environment.name.isEmpty() ? environment.alias : environment.name;
            // Nothing due means no printout and no PDF.
            if (lists.dueCount() == 0)
                return lists;
            const QStringList parameters = morning.writePrintouts(m_identity, kPrintTablePrefix);
            if (parameters.isEmpty())
                return lists;
            // The PDF is made in the run's temporary directory; the attachment is named from the
            // localized name, the alias and the day, as in NAME-ALIAS-2026-12-14.pdf.
            const QString pdfPath = m_scratch.filePath(asciiName(environment.alias) + QStringLiteral(".pdf"));
            const QString fileName = QStringLiteral("%1-%2-%3.pdf")
                                         .arg(mail::kPdfName.in(m_language), asciiName(environment.alias),
                                              m_day.toString(QStringLiteral("yyyy-MM-dd")));
            attachments.push_back({fileName, "application/pdf",
                                   printedPdf(m_programDirectory, parameters, pdfPath, m_language)});
            return lists;
        } catch (const UserError& error) {
            throw UserError(mail::kEnvironmentFailed.in(m_language)
                                .arg(environment.alias, environment::userMessage(error, m_language)));
        }
    }

    platform::MailMessage messageOf(const MailContent& content, std::vector<platform::MailAttachment> attachments) const
    {
        platform::MailMessage message;
        message.sender = m_settings.sender;
        message.recipients = m_settings.recipients;
        message.subject = content.subject;
        message.text = content.text;
        message.html = content.html;
        message.attachments = std::move(attachments);
        message.date = QDateTime::currentDateTime();
        // The Message-ID joins the day, a random 128-bit UUID and the part of the sender after its
        // first "@", empty when the sender has none.
        message.messageId = QStringLiteral("vigilo.%1.%2@%3")
                                .arg(m_day.toString(QStringLiteral("yyyyMMdd")),
                                     QUuid::createUuid().toString(QUuid::Id128),
                                     m_settings.sender.section(QLatin1Char('@'), 1));
        return message;
    }

    // Nothing goes out unless the whole message does.
    void send(const platform::MailMessage& message) const
    {
        // The size the message takes on the wire is checked before connecting, and shown in KiB:
        // 3,000,000 bytes read as 2929.
        const qint64 size = platform::SmtpClient::sizeOnTheLine(message);
        const qint64 limit = m_settings.endpoint.limits.maxBodyBytes;
        if (size > limit)
            throw UserError(mail::kSendFailed.in(m_language) + QLatin1Char('\n')
                            + mail::kMailTooLarge.in(m_language).arg(size / 1024).arg(limit / 1024));
        try {
            platform::SmtpClient(m_settings.endpoint).send(message);
        } catch (const UserError& error) {
            throw UserError(mail::kSendFailed.in(m_language) + QLatin1Char('\n')
                            + environment::userMessage(error, m_language));
        }
    }

    QString m_programDirectory;
    MailListsOptions m_options;
    QDate m_day;
    Language m_language = Language::Czech;
    std::unique_ptr<platform::IniFile> m_vigiloIni;
    MailSettings m_settings;
    environment::InstallationIdentity m_identity;
    QTemporaryDir m_scratch;
};

} // namespace

// Each option with a value takes the next argument; a repeated option keeps its last value, and an
// unknown option or a missing value stops the parse.
MailListsOptions MailListsOptions::parse(const QStringList& args)
{
    MailListsOptions options;
    auto value = [&](qsizetype& i) {
        if (i + 1 >= args.size())
            throw CommandLineProblem{QStringLiteral("%1 wants a value").arg(args[i])};
        return args[++i];
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (word == QLatin1String("--alias")) {
            // The alias is trimmed and upper-cased; environmentsOf compares it regardless of case.
            options.alias = value(i).trimmed().toUpper();
        } else if (word == QLatin1String("--always")) {
            options.always = true;
        } else if (word == QLatin1String("--force")) {
            options.force = true;
        } else if (word == QLatin1String("--today")) {
            const QString day = value(i);
            options.today = platform::Dates::parseDate(day);
            if (!options.today)
                throw CommandLineProblem{QStringLiteral("--today wants a date as D.M.YYYY, not %1").arg(day)};
        } else if (word == QLatin1String("--timeout")) {
            const QString seconds = value(i);
            bool ok = false;
            options.timeoutSeconds = seconds.toInt(&ok);
            // Timeouts are whole seconds from 1 to 3600.
            if (!ok || options.timeoutSeconds < 1 || options.timeoutSeconds > 3600)
                throw CommandLineProblem{QStringLiteral("--timeout wants seconds from 1 to 3600, not %1").arg(seconds)};
        } else {
            throw CommandLineProblem{QStringLiteral("mail-lists: unknown option %1").arg(word)};
        }
    }
    return options;
}

int mailListsCommand(const QString& programDirectory, const QStringList& args)
{
    const MailListsOptions options = MailListsOptions::parse(args);
    QTextStream out(stdout);
    // The run is made outside the try, so the error path can speak its language; before the
    // configuration is read that language is Czech, and parse errors pass through unchanged.
    MailRun run(programDirectory, options);
    try {
        return run.run(out);
    } catch (const UserError& error) {
        // Whatever failed, in the lot's words; the engine's and the network's put into them.
        throw UserError(environment::userMessage(error, run.language()));
    }
}

} // namespace vigilo::tools

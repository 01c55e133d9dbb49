/*
 * Turns the TipCars tables into the transfer file. TipCarsCatalogue::read loads the models, the
 * code lists and the dealer code once. transferLines then builds one offer's fixed block of lines
 * from the offer's fields, lookups in those lists and the fixed tables here. writeTransferFile
 * runs this over the offer table in table order and replaces the file whole. The same catalogue
 * types serve the reading side: equipmentText expands equipment code strings, and tipCarsPhotos
 * turns an offer's photo lines back into file names with their photo numbers.
 */
#include "imports/TipCarsTables.h"

#include "imports/TipCarsScrambling.h"
#include "imports/TipCarsTransferFile.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "store/TableNames.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace vigilo::imports {

namespace {

// Model name that stands for no real model: brandOf gives an empty brand for it and the model line
// (4) is left blank.
const QString kOther = QStringLiteral("Ostatní");
const QString kTruckKind = QStringLiteral("Nákladní");
const QString kMetallic = QStringLiteral("metalíza");
// May end FOTOM in the newer photo form. It is stripped both when the line is written and when
// photo numbers are read back.
constexpr QChar kPhotoEndMark(0x01);
// The dealer code is cut to this width because it prefixes every photo file name.
constexpr int kDealerCodeWidth = 10;
constexpr int kOlderPhotoLimit = Line::LastPhoto - Line::FirstPhoto + 1;

struct KeyedText {
    const char* key;
    const char* text;
};

// Machines that TipCars keeps under model keys of their own.
constexpr KeyedText kMachineKinds[] = {
    {"OC", "zemědělský stroj"},
    {"OB", "stavební stroj"},
    {"OD", "skladová technika"},
    {"OZ", "ostatní"},
};

// These STAV letters have fixed condition texts and are checked before the "S" code list, so the
// list is never consulted for them.
constexpr KeyedText kConditions[] = {
    {"J", "nový"}, {"O", "nový"}, {"K", "použitý"}, {"R", "použitý"}, {"L", "repasovaný"}, {"S", "repasovaný"},
};

// Spare-part offers of newer TipCars versions, by their body code.
struct SparePart {
    const char* code;
    const char* category;
    const char* body;
};
constexpr SparePart kSpareParts[] = {
    {"A", "ND Karoserie, podvozek", "podvozek"},
    {"B", "ND Motor, převodovka, brzdy", "motor"},
    {"C", "ND Karoserie, podvozek", "karoserie"},
    {"D", "ND Motor, převodovka, brzdy", "převodovka"},
    {"E", "ND Karoserie, podvozek", "elektro"},
    {"F", "ND Motor, převodovka, brzdy", "brzdy"},
    {"G", "ND Interiér", "interiér"},
    {"H", "ND Motor, převodovka, brzdy", "klimatizace"},
    {"I", "ND Tuning", "tuning"},
    {"X", "ND Ostatní příslušenství", "střešní nosiče a boxy"},
    {"Y", "ND Ostatní příslušenství", "audio a video"},
    {"Z", "ND Ostatní příslušenství", "disky a pneu"},
};

// Equipment texts the records program writes its own way.
constexpr KeyedText kEquipmentSpellings[] = {
    {"klimatizace", "Klimatizace"},
    {"rádio", "Rádio"},
    {"příprava pro telefon", "příprava pro telef."},
};
// Equipment texts are cut to this width before the spelling lookup, so kEquipmentSpellings keys
// match the cut text.
constexpr int kEquipmentWidth = 60;

// Linear search where the first matching key wins. nullopt lets each caller pick its own fallback,
// usually the raw code.
std::optional<QString> lookUp(const KeyedText* begin, const KeyedText* end, const QString& key)
{
    for (const KeyedText* entry = begin; entry != end; ++entry) {
        if (key == QString::fromUtf8(entry->key))
            return QString::fromUtf8(entry->text);
    }
    return std::nullopt;
}

template <size_t N>
std::optional<QString> lookUp(const KeyedText (&table)[N], const QString& key)
{
    return lookUp(table, table + N, key);
}

// Returns a pointer into the static table, valid for the whole run. An empty or unknown code, such
// as an empty KAROSD, gives nullptr.
const SparePart* sparePart(const QString& code)
{
    for (const SparePart& part : kSpareParts) {
        if (code == QLatin1String(part.code))
            return &part;
    }
    return nullptr;
}

// A number field as the TipCars form writes it: rounded to whole units; a
// blank or unreadable one is 0.
QString wholeNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Example: " 1499.6 " gives "1500", and "abc" or "" gives "0". A value that parses but is
    // infinite or NaN also gives "0".
    return QString::number(ok && std::isfinite(value) ? qRound64(value) : 0);
}

// A line holds no line break, whatever the table held: the offer's lines
// must stay where the reader looks for them.
QString oneLine(QString text)
{
    // CRLF is replaced first so that the pair becomes one space rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString withoutFinalMark(QString text)
{
    if (text.endsWith(kPhotoEndMark))
        text.chop(1);
    return text;
}

// "Škoda Octavia" with the model "Octavia" is the brand "Škoda".
QString brandOf(const QString& model, const QString& modelName)
{
    if (model == kOther)
        return {};
    QString brand = model;
    // The model name is cut only when the model text ends with it. Otherwise the whole model text
    // is kept, less any trailing spaces.
    if (!modelName.isEmpty() && brand.endsWith(modelName))
        brand.chop(modelName.size());
    while (brand.endsWith(QLatin1Char(' ')))
        brand.chop(1);
    return brand;
}

QString olderPhotoExtension(int k)
{
    // k=1 gives ".jpg", k=2 gives ".jp1", k=3 gives ".jp2".
    return k == 1 ? QStringLiteral(".jpg") : QStringLiteral(".jp") + QString::number(k - 1);
}

QStringList photoReferences(const formats::DbaseRecord& offer, const TipCarsCatalogue& catalogue)
{
    QStringList lines;
    const QString prefix = catalogue.dealerCode + offer.text(QStringLiteral("UKLIC"));
    const QString fotom = offer.text(QStringLiteral("FOTOM"));
    // In the newer form the photo block starts with three lines: FOTOM without its end mark, the
    // file prefix, and UKLIC. tipCarsPhotos reads the first two of these back.
    if (catalogue.newerPhotos) {
        lines << withoutFinalMark(fotom) << prefix << offer.text(QStringLiteral("UKLIC"));
    } else {
        // The length of FOTOM is the photo count, capped at the block size. Example: a FOTOM of 3
        // characters gives prefix.jpg, prefix.jp1 and prefix.jp2.
        const int photos = qMin(static_cast<int>(fotom.size()), kOlderPhotoLimit);
        for (int k = 1; k <= photos; ++k)
            lines << prefix + olderPhotoExtension(k);
    }
    // Padding keeps the block at a fixed size, so every line after it stays at its expected
    // position.
    while (lines.size() < kOlderPhotoLimit)
        lines << QString();
    return lines;
}

} // namespace

// All three checks must pass: TipCars.ddd in the program directory, the alias known to the
// session, and the models table in the alias directory. Otherwise nullopt is returned.
std::optional<TipCarsLocation> TipCarsLocation::find(const store::Session& session, const QString& programDirectory)
{
    if (platform::Paths::findExisting(programDirectory, QStringLiteral("TipCars.ddd")).isEmpty())
        return std::nullopt;
    if (!session.hasAlias(store::kTipCarsAlias))
        return std::nullopt;
    TipCarsLocation location;
    // The trailing separator lets file names be appended directly.
    location.directory = platform::Paths::withTrailingSeparator(session.directoryOf(store::kTipCarsAlias));
    if (platform::Paths::findExisting(location.directory, store::tableNames::kTipCarsModels).isEmpty())
        return std::nullopt;
    location.newerPhotos = !platform::Paths::findExisting(location.directory, QStringLiteral("VerzeDat.ini")).isEmpty();
    return location;
}

// Depends on table order. A heading row (empty KLIC) sets m_kind for every following row until the
// next heading, and rows before the first heading get an empty kind.
void TipCarsModels::add(const formats::DbaseRecord& row)
{
    const QString key = row.text(QStringLiteral("KLIC"));
    if (key.isEmpty()) {
        m_kind = row.text(QStringLiteral("TEXT"));
        return;
    }
    m_entries.push_back({key, {row.text(QStringLiteral("TEXT")), row.text(QStringLiteral("NAHR")), m_kind}});
}

// Linear search. With duplicate keys the first row added wins.
std::optional<TipCarsModels::Model> TipCarsModels::find(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key)
            return entry.model;
    }
    return std::nullopt;
}

void TipCarsCodes::add(const formats::DbaseRecord& row)
{
    m_rows.push_back({row.text(QStringLiteral("DRUH")), row.text(QStringLiteral("KLIC")),
                      row.text(QStringLiteral("SKUP")), row.text(QStringLiteral("KLICE")),
                      row.text(QStringLiteral("TEXT"))});
}

// Finds the first row of the list, then scans only the contiguous run of that list's rows. If list
// rows are separated by another list's rows, those later rows are never matched.
std::optional<QString> TipCarsCodes::walkList(QChar list, const QString& value, QString Row::*field) const
{
    const QString letter(list);
    auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.list == letter; });
    for (; row != m_rows.end() && row->list == letter; ++row) {
        if ((*row).*field == value)
            return row->text;
    }
    return std::nullopt;
}

std::optional<QString> TipCarsCodes::text(QChar list, const QString& code) const
{
    return walkList(list, code, &Row::klic);
}

std::optional<QString> TipCarsCodes::colour(const QString& group) const
{
    return walkList(QLatin1Char('B'), group, &Row::skup);
}

std::optional<QString> TipCarsCodes::equipment(const QString& code) const
{
    // An empty code never matches, even against rows whose KLICE is empty. Otherwise all lists are
    // searched and the first match wins.
    if (code.isEmpty())
        return std::nullopt;
    for (const Row& row : m_rows) {
        if (row.klice == code)
            return row.text;
    }
    return std::nullopt;
}

// Each table is opened, read in order and closed. Only the first caconf row is used, and an empty
// caconf leaves the dealer code empty.
TipCarsCatalogue TipCarsCatalogue::read(store::TData& data, bool newerPhotos)
{
    TipCarsCatalogue catalogue;
    catalogue.newerPhotos = newerPhotos;
    formats::DbaseTable& models = data.TableDruhVozidla;
    models.open();
    for (models.first(); !models.eof(); models.next())
        catalogue.models.add(models.record());
    models.close();
    formats::DbaseTable& codes = data.TableCiselnik;
    codes.open();
    for (codes.first(); !codes.eof(); codes.next())
        catalogue.codes.add(codes.record());
    codes.close();
    formats::DbaseTable& conf = data.Table_TIP_Caconf;
    conf.open();
    conf.first();
    if (!conf.eof())
        catalogue.dealerCode = conf.text(QStringLiteral("INTKOD")).left(kDealerCodeWidth);
    conf.close();
    return catalogue;
}

QStringList transferLines(const formats::DbaseRecord& offer, const TipCarsCatalogue& catalogue)
{
    const auto t = [&offer](const char* field) { return offer.text(QString::fromLatin1(field)); };
    const TipCarsCodes& codes = catalogue.codes;
    // Falls back to the raw code when a list has no text for it.
    const auto orCode = [](const std::optional<QString>& text, const QString& code) { return text.value_or(code); };

    const QString key = t("KLIC");
    const auto model = catalogue.models.find(key);
    const QString modelName = model ? model->name : QString();
    QString kind = model ? model->kind : QString();
    // A text found for PRIZ in list "D" overrides the kind taken from the model's heading.
    kind = codes.text(QLatin1Char('D'), t("PRIZ")).value_or(kind);
    // The model line is left blank for the "Ostatní" model or when NAHR is "1".
    QString modelLine = modelName == kOther || (model && model->nahr == QLatin1String("1")) ? QString() : modelName;
    // Machine keys override both the kind and the model line, whatever the earlier steps gave.
    if (const auto machine = lookUp(kMachineKinds, key)) {
        kind = *machine;
        modelLine.clear();
    }
    const bool truck = kind == kTruckKind;

    const QString rok = t("ROK");
    const QString rokvyr = t("ROKVYR");
    const QString sparePartCode = t("KAROSD");
    // KAROSD takes precedence over KAROS as the body code.
    const QString bodyCode = sparePartCode.isEmpty() ? t("KAROS") : sparePartCode;
    const SparePart* part = sparePart(sparePartCode);
    const QString bodyText = part ? QString::fromUtf8(part->body) : orCode(codes.text(QLatin1Char('K'), bodyCode), bodyCode);

    const QString barva = TipCarsScrambling::restoreText(t("BARVA"));
    const QString colourCode = barva.startsWith(QLatin1Char('*')) ? barva.mid(1) : QString();
    QString colour = barva.startsWith(QLatin1Char('*')) ? orCode(codes.colour(colourCode), colourCode) : barva;
    QString metallic;
    if (colour.endsWith(kMetallic)) {
        colour.chop(kMetallic.size());
        if (colour.endsWith(QLatin1Char(' ')))
            colour.chop(1);
        metallic = kMetallic;
    }

    const QString stav = t("STAV");
    // The fixed table goes first, then list "S", then the raw STAV.
    const QString condition = lookUp(kConditions, stav).value_or(orCode(codes.text(QLatin1Char('S'), stav), stav));
    const QString leas = t("LEAS");
    QString leasing = leas;
    // "AC" gets a fixed text, "1" is kept as it is, and any other value is looked up in list "L".
    if (leas == QLatin1String("AC"))
        leasing = QStringLiteral("leasing i spotřebitelský úvěr");
    else if (leas != QLatin1String("1"))
        leasing = orCode(codes.text(QLatin1Char('L'), leas), leas);
    const QString evidc = t("EVIDC");
    // The spare-part category takes precedence. Otherwise STAV "N" means new and anything else
    // means used.
    const QString category = part ? QString::fromUtf8(part->category)
                                  : (stav == QLatin1String("N") ? QStringLiteral("nové") : QStringLiteral("ojeté"));
    const QString flagText = QStringLiteral("A");

    QStringList lines;
    // The trailing numbers are the 1-based positions within the offer's block. The reader finds
    // each value by its position, so the order must not change.
    lines << key                                                           // 1
          << kind                                                          // 2
          << brandOf(t("MODEL"), modelName)                                // 3
          << modelLine                                                     // 4
          << QString(t("POPIS")).replace(QLatin1Char('*'), QLatin1Char('-')) // 5
          << (rok == QLatin1String("P") ? rokvyr : QString())              // 6
          << (rok != QLatin1String("P") ? rokvyr : QString())              // 7
          << bodyCode                                                      // 8
          << bodyText                                                      // 9
          << (truck ? QString() : wholeNumber(t("Dveri")))                 // 10
          << (truck ? t("Dveri") : QString())                              // 11
          << wholeNumber(t("OBSAH"))                                       // 12
          << t("PALIVO")                                                   // 13
          << orCode(codes.text(QLatin1Char('P'), t("PALIVO")), t("PALIVO")) // 14
          << colourCode                                                    // 15
          << colour                                                        // 16
          << metallic                                                      // 17
          << stav                                                          // 18
          << condition                                                     // 19
          << wholeNumber(t("NAJETO"))                                      // 20
          << t("STK")                                                      // 21
          << wholeNumber(t("CENA"))                                        // 22
          << t("CENAOK")                                                   // 23
          << (t("CENAOK") == flagText ? QStringLiteral("dobrá cena") : QString()) // 24
          << leas                                                          // 25
          << leasing                                                       // 26
          << t("POZNK")                                                    // 27
          << orCode(codes.text(QLatin1Char('Z'), t("POZNK")), t("POZNK"))  // 28
          << t("POZNP")                                                    // 29
          << (t("POZNP") == flagText ? QStringLiteral("první majitel") : QString()) // 30
          << t("POZNN")                                                    // 31
          << (t("POZNN") == flagText ? QStringLiteral("nehavarované vozidlo") : QString()) // 32
          << t("DATUM")                                                    // 33
          << t("PRIZ")                                                     // 34
          << t("JN")                                                       // 35
          << wholeNumber(t("VYKON"))                                       // 36
          << t("JV")                                                       // 37
          << t("MENA")                                                     // 38
          << t("SERVIS")                                                   // 39
          << wholeNumber(t("POCMIST"))                                     // 40
          << wholeNumber(t("LSPLATKA"))                                    // 41
          << wholeNumber(t("LPOCSPL"))                                     // 42
          << rok                                                           // 43
          << t("BEZDPH")                                                   // 44
          << TipCarsScrambling::restoreText(t("POZN"))                     // 45
          << TipCarsScrambling::restoreText(t("VYBAVA2"))                  // 46
          << (evidc.startsWith(QLatin1Char('_')) ? QString() : evidc);     // 47
    // The photo block always adds kOlderPhotoLimit lines, whichever photo form is in use.
    lines << photoReferences(offer, catalogue);                            // 48-56
    lines << stav                                                          // 57
          << t("OVERENO")                                                  // 58
          << t("VIN")                                                      // 59
          << t("POZNMF")                                                   // 60
          << sparePartCode                                                 // 61
          << sparePartCode                                                 // 62
          << category                                                      // 63
          << t("UKAZVIN")                                                  // 64
          << t("CEBIAREP")                                                 // 65
          << (t("ARCHIV") == flagText ? kArchived : kOffered)              // 66
          << kTransferSeparator;                                           // 67
    // Line breaks are removed from every line after assembly, photo lines included, so no value
    // can shift the positions of the lines after it.
    for (QString& line : lines)
        line = oneLine(line);
    return lines;
}

TipCarsCounts countOffers(formats::DbaseTable& offers)
{
    TipCarsCounts counts;
    offers.open();
    for (offers.first(); !offers.eof(); offers.next()) {
        if (offers.text(QStringLiteral("ARCHIV")) == QLatin1String("A"))
            ++counts.archived;
        else
            ++counts.offered;
    }
    offers.close();
    return counts;
}

void writeTransferFile(store::TData& data, bool newerPhotos, const QString& path,
                       const std::function<void(int)>& progress)
{
    // The catalogue is read before the offers because transferLines needs it for every offer.
    const TipCarsCatalogue catalogue = TipCarsCatalogue::read(data, newerPhotos);
    formats::DbaseTable& offers = data.TableTipCars;
    offers.open();
    QByteArray text;
    int position = 0;
    for (offers.first(); !offers.eof(); offers.next()) {
        // Called before each offer's lines are built, with the 1-based position: 1, 2, 3, and so
        // on.
        progress(++position);
        // Each line is encoded to CP1250 and ended with CRLF. The whole file is built in memory
        // before anything is written.
        for (const QString& line : transferLines(offers.record(), catalogue))
            text += platform::toCp1250(line) + "\r\n";
    }
    offers.close();
    // Missing directories of the target path are created before the file is replaced.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::SafeFiles::writeReplacing(path, text);
}

QString equipmentText(const QString& codes, const TipCarsCodes& lists)
{
    QStringList parts = codes.split(QLatin1Char('|'));
    // Example: "K1|K2|" splits into K1, K2 and an empty part, and only the empty part is dropped.
    // For "K1|K2" the dropped part is K2.
    parts.removeLast(); // what follows the last bar is no code
    QString text;
    for (const QString& code : parts) {
        const auto found = lists.equipment(code);
        // Codes with no equipment text are skipped, so the result can be empty. Each text found
        // gets "; " after it, including the last.
        if (!found)
            continue;
        const QString name = found->left(kEquipmentWidth);
        text += lookUp(kEquipmentSpellings, name).value_or(name) + QStringLiteral("; ");
    }
    return text;
}

std::vector<TipCarsPhoto> tipCarsPhotos(const QStringList& photoLines, bool newerPhotos)
{
    std::vector<TipCarsPhoto> photos;
    if (newerPhotos) {
        // Each character of the number line, minus 32, is a photo number. Example: "!" (33) gives
        // photo 1, stored as prefix_1.jpg. Characters at or below space give no photo.
        const QString numbers = withoutFinalMark(photoLines.value(0));
        const QString prefix = photoLines.value(1);
        for (const QChar c : numbers) {
            const int number = c.unicode() - 32;
            if (number >= 1)
                photos.push_back({number, prefix + QLatin1Char('_') + QString::number(number) + QStringLiteral(".jpg")});
        }
        return photos;
    }
    // In the older form a line's 1-based position is its photo number, and blank padding lines are
    // skipped.
    for (int k = 1; k <= photoLines.size(); ++k) {
        if (!photoLines[k - 1].isEmpty())
            photos.push_back({k, photoLines[k - 1]});
    }
    return photos;
}

} // namespace vigilo::imports

#pragma once

#include "orders/PendingFileWork.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vigilo::maintenance {

// The files of an order (note, scan list with its documents, photographs)
// moved to a new number. Renames and copies never replace an existing file:
// when the target exists the step does nothing and the source stays.
class OrderFiles {
public:
    explicit OrderFiles(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

    // One rename or copy of a file of a year directory, both entries
    // relative ("Info\<year>\<name>"); carried out as file work after the
    // commit of the rows (orders::PendingFileWork), never replacing a file.
    struct InfoStep {
        orders::PendingFileWork::InfoStep kind;
        QString from;
        QString to;
    };
    // The steps that rename "Info\<intakeYear>\Pozn_<o>.txt" and
    // "Scan_<o>.txt" to the new file form and, when the current year
    // differs, copy both to its directory together with the documents the
    // scan list names.
    std::vector<InfoStep> noteAndScanMoves(const QString& oldFileForm, const QString& newFileForm,
                                           const QString& intakeYear, const QString& currentYear) const;
    // Renames only, inside the intake year (the intake date stays).
    std::vector<InfoStep> noteAndScanRenames(const QString& oldFileForm, const QString& newFileForm,
                                             const QString& intakeYear) const;

    // The photo list with each photograph renamed from the stem of number N
    // to prefix + newFileForm + the index part, and the renames the files
    // owe (base entries; the companions follow them). Lines that are no
    // photograph's name stay as they are.
    struct RenamedPhotos {
        QString list;
        std::vector<std::pair<QString, QString>> moves;
    };
    static RenamedPhotos renamedPhotoList(const QString& photoList, const QString& number, const QString& prefix,
                                          const QString& newFileForm);

    // Copies the note and scan list of one order to another file form in the
    // current year, with the scanned documents (the copy to buyout).
    void copyNoteAndScans(const QString& sourceFileForm, const QString& targetFileForm, const QString& sourceYear,
                          const QString& targetYear) const;

private:
    std::optional<std::pair<QString, QString>> freeTarget(const QString& from, const QString& to) const;
    bool copyNoReplace(const QString& from, const QString& to) const;
    void copyScannedDocuments(const QString& scanListRelative, const QString& fromYear, const QString& toYear) const;
    // The plain names of the documents a scan list names.
    QStringList scannedDocuments(const QString& scanListRelative) const;
    QString existing(const QString& relative) const;

    QString m_dataDirectory;
};

} // namespace vigilo::maintenance

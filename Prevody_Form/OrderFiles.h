#pragma once

#include <QString>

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

    // Renames "Info\<intakeYear>\Pozn_<o>.txt" and "Scan_<o>.txt" to the new
    // file form; when the current year differs, copies both to its directory
    // together with the documents the scan list names.
    void moveNoteAndScans(const QString& oldFileForm, const QString& newFileForm, const QString& intakeYear,
                          const QString& currentYear) const;
    // Renames only, inside the intake year (the intake date stays).
    void renameNoteAndScans(const QString& oldFileForm, const QString& newFileForm, const QString& intakeYear) const;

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
    bool renameNoReplace(const QString& from, const QString& to) const;
    bool copyNoReplace(const QString& from, const QString& to) const;
    void copyScannedDocuments(const QString& scanListRelative, const QString& fromYear, const QString& toYear) const;
    QString existing(const QString& relative) const;

    QString m_dataDirectory;
};

} // namespace vigilo::maintenance

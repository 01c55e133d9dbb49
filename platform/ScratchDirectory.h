#pragma once

#include <QString>

#include <chrono>

namespace vigilo::platform {

// The stem of the scratch directories vigilo-admin's Paradox import and
// export build their tables in beside where the tables go.
inline const QString kParadoxScratch = QStringLiteral("paradox");

// A hidden directory ".<stem>-XXXXXX" in which files are built before they
// are renamed into the directory beside it (the same file system). The
// process that made it holds a lock on a mark inside for as long as it
// lives: a later run, or the program's start, tells the directory of a run
// that was killed from one still at work.
class ScratchDirectory {
public:
    ScratchDirectory(const QString& parent, const QString& stem);
    // Removes the directory with whatever is still in it.
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_mark = -1;
};

// Removes the scratch directories of the stem in a directory whose maker is
// gone (its mark no longer held), and those without a held mark once
// untouched for the given age: a younger one may be another program's in
// the making, or on a file system without locks. Links and entries of
// another shape are left alone. The count removed.
int removeAbandonedScratchDirectories(const QString& directory, const QString& stem, std::chrono::seconds age);

} // namespace vigilo::platform

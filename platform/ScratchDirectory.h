#pragma once

#include <QString>

#include <chrono>

namespace vigilo::platform {

// The stem of the scratch directories vigilo-admin's Paradox import and
// export build their tables in beside where the tables go.
inline const QString kParadoxScratch = QStringLiteral("paradox");

// A hidden directory ".<stem>-XXXXXX" in which files are built before they
// are renamed into the directory beside it (the same file system). Beside it
// lies its mark, ".<stem>-XXXXXX.in-use", made first and locked (flock) by
// the process that made them for as long as it lives; the directory goes
// first and the mark last. A mark nobody holds is that of a process that
// ended without removing them: a later run, or the program's start, tells
// the scratch of a run that was killed from one still at work, whatever the
// moment of the kill.
class ScratchDirectory {
public:
    ScratchDirectory(const QString& parent, const QString& stem);
    // Removes the directory with whatever is still in it, then its mark.
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QString m_markPath;
    int m_mark = -1;
};

// Removes the scratch directories of the stem in a directory whose mark
// nobody holds, with their marks; a directory without a mark (one of a run
// before marks, or on a file system without locks) only once untouched for
// the given age, as a younger one may be another program's at work. Links
// and entries of another shape are left alone. The count of directories
// removed.
int removeAbandonedScratchDirectories(const QString& directory, const QString& stem, std::chrono::seconds age);

} // namespace vigilo::platform

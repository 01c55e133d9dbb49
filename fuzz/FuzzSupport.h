#pragma once

#include "ui/Dialogs.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace vigilo::fuzz {

// A scratch directory of this process, emptied for every input, so one
// input's files never meet the next one's.
class Scratch {
public:
    static Scratch& instance();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const QString& path() const { return m_path; }
    // Empties the directory and writes the file named (relative) with data.
    QString write(const QString& relative, const QByteArray& data) const;
    void clear() const;

private:
    Scratch();
    QString m_path;
};

// Answers every question no and takes note of nothing: the readers must
// come back with a message, never crash, whatever the input is.
class SilentDialogs : public ui::Dialogs {
public:
    void warning(const QString&, const QString&) override {}
    void message(const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    QString manualOrderNumber(const QString&) override { return {}; }
    int chooseVehicle(const ui::VehicleChoice&, const ui::VehicleChoice&) override { return 0; }
    std::optional<QString> tablePassword(const QString&) override { return std::nullopt; }
};

// Calls Qt's one-time set-up (codecs, the application's paths) before the first input.
void initialise();

QByteArray bytes(const uint8_t* data, size_t size);

// A check that holds for every input; a failure is a finding, reported as a crash.
void require(bool condition, const char* what);
// The same, naming the first line that differs.
void requireSameLines(const QStringList& expected, const QStringList& actual, const char* what);

} // namespace vigilo::fuzz

#pragma once

#include "environment/Settings.h"
#include "platform/Error.h"

#include <QString>

namespace vigilo::print {

// The four printouts the system prepares, by the identifier of the
// parameter text.
enum class ReportKind { DiscountList, ExpiryList, StornoProtocol, DeletionProtocol };

// Bad input of the print program: a message in both languages and the
// exit status that tells a script what went wrong.
class PrintError : public UserError {
public:
    enum Status { BadParameter = 2, BadTable = 3, NoOutput = 4 };

    PrintError(Status status, environment::Text message)
        : UserError(message.cs), m_status(status), m_text(std::move(message)) {}
    Status status() const { return m_status; }
    const QString& message(environment::Language language) const { return m_text.in(language); }

private:
    Status m_status;
    environment::Text m_text;
};

// A text of both languages with its "%1", "%2" ... filled in.
environment::Text filled(const environment::Text& text, const QStringList& values);

// What the main program asks for, from its parameter text of seven fields
// separated by "#": table#template mask#M#identifier#1##.
struct PrintRequest {
    QString tableName;    // "TiskPrehledy.DB", a plain file name of the alias's directory
    QString templateMask; // "Hl*.pts": the old program's template family; the layouts are built in
    QString identifier;   // "Hlid_Slev", as given
    ReportKind report = ReportKind::DiscountList;

    // Throws PrintError (BadParameter) for a text of another shape, an
    // unknown identifier or a table name that would leave the directory.
    static PrintRequest parse(const QString& parameterText);
};

} // namespace vigilo::print

#include "store/TableMove.h"

#include <QRegularExpression>

namespace vigilo::store {

namespace {

const QString kToServer = QStringLiteral("server");
const QString kToFiles = QStringLiteral("files");

} // namespace

std::optional<TableMove> TableMove::parse(const QString& value)
{
    // "server <stamp> <uri>" or "files <stamp>"; the URI, last, may hold blanks (key=value form).
    static const QRegularExpression form(QStringLiteral("^(server|files) ([0-9]{8}_[0-9]{6}(?:_[0-9]{1,4})?)(?: (.+))?$"));
    // Blanks around the whole value are ignored.
    const QRegularExpressionMatch match = form.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    TableMove move;
    move.direction = match.captured(1) == kToServer ? Direction::ToServer : Direction::ToFiles;
    move.stamp = match.captured(2);
    move.uri = match.captured(3);
    // A move to the server needs a URI, and a move to the files must have none; either mismatch is
    // rejected.
    if ((move.direction == Direction::ToServer) == move.uri.isEmpty())
        return std::nullopt;
    return move;
}

QString TableMove::text() const
{
    // Writes the same form parse reads.
    if (direction == Direction::ToFiles)
        return kToFiles + QLatin1Char(' ') + stamp;
    return kToServer + QLatin1Char(' ') + stamp + QLatin1Char(' ') + uri;
}

} // namespace vigilo::store

/*
 * Turns link exceptions into one-line messages that start with the link's name. A port error gets
 * the system's text for its platform code, or its own base text when that code is not positive,
 * and a hint when the code is a permission or busy error. A socket error gets its lowered
 * description, or its message when it has no error code. Any other exception gets its what() text.
 * A lost link names the block count only inside a sweep.
 */
#include "cli/CliErrors.h"

#include <cerrno>

#include "link/ClientSocket.h"
#include "link/ComPortError.h"
#include "link/LinkIo.h"

namespace {

// "Connection refused" reads as "connection refused" after a colon.
QString Lowered(const QString& text) {
    // A second upper-case character marks a word such as an acronym, which keeps its case; a
    // one-character text is lowered.
    if (text.isEmpty() || (text.size() > 1 && text[1].isUpper()))
        return text;
    return text.front().toLower() + text.mid(1);
}

}  // namespace

QString LinkOpenFailure(const std::exception& error, const TLinkIo& link) {
    if (const auto* port = dynamic_cast<const EComPort*>(&error)) {
        const int code = port->PlatformError();
        // Only the open's own errno codes get a hint; a non-positive platform code falls back to
        // the port error's base text.
        QString reason = code > 0 ? SystemErrorText(code) : EComPort::BaseText(port->Code());
        if (code == EACCES || code == EPERM)
            reason += QStringLiteral(" (is the user in the dialout group?)");
        else if (code == EBUSY || code == EWOULDBLOCK)
            reason += QStringLiteral(" (another program holds the port)");
        return QStringLiteral("cannot open %1: %2").arg(link.Name(), reason);
    }
    if (const auto* socket = dynamic_cast<const ESocketError*>(&error)) {
        const QString reason =
            socket->ErrorCode() != 0 ? Lowered(socket->Description()) : socket->Message();
        return QStringLiteral("%1: %2").arg(link.Name(), reason);
    }
    return QStringLiteral("%1: %2").arg(link.Name(), QString::fromUtf8(error.what()));
}

QString LinkLostFailure(const TLinkIo& link, bool inSweep, int blocksDone) {
    if (!inSweep)
        return QStringLiteral("%1: the link was lost").arg(link.Name());
    return QStringLiteral("%1: the link was lost after block %2").arg(link.Name()).arg(blocksDone);
}

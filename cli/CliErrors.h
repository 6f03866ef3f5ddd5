#pragma once

#include <QString>
#include <exception>

class TLinkIo;

// The command's own one-line wording of a link failure, naming what failed and the system's
// reason; the window's wording of the same error stays in the trace.

// The link could not be opened: "cannot open /dev/ttyUSB0: Permission denied (is the user in the
// dialout group?)", "10.0.0.5:4001: connection refused".
QString LinkOpenFailure(const std::exception& error, const TLinkIo& link);

// The link failed while a command ran: "/dev/pts/3: the link was lost after block 46".
QString LinkLostFailure(const TLinkIo& link, bool inSweep, int blocksDone);

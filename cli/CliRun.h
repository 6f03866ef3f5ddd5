#pragma once

#include <QStringList>

// Runs one command line (without the program name) and returns its exit status, one of the
// statuses of TRunStatus. Results go to stdout, messages and progress to stderr.
int RunCli(const QStringList& arguments);

#pragma once

#include <QStringList>

// Exit statuses: scripts branch on them, so they never change.
enum TCliExit : int {
    kCliDone = 0,
    kCliUsage = 1,      // bad usage or value, or the log cannot be written: nothing was sent
    kCliNoLink = 2,     // the link could not be opened: nothing was sent
    kCliNoAnswer = 3,   // no valid answer after the retries, or the link was lost
    kCliException = 4,  // the controller answered with an exception
    kCliDiffers = 5,    // a verification found a difference
    kCliStopped = 6,    // a signal stopped the run after a transaction; the outcome is recorded
    // Frames were sent, but a file of this computer could not be written: the read's file or the
    // log's outcome row.
    kCliNotWritten = 7,
    // The production store cannot be opened, or the series is unknown or used up: nothing was
    // sent for the step that needed it.
    kCliStore = 8,
    // Frames were sent, but the store went away before the outcome was recorded: a number taken
    // stays taken and the unit is listed as unresolved.
    kCliNotRecorded = 9,
};

// Runs one command line (without the program name) and returns its exit status. Results go to
// stdout, messages and progress to stderr.
int RunCli(const QStringList& arguments);

#pragma once

#include <QtGlobal>

// Ctrl-C, a `timeout`, a closed terminal: SIGINT, SIGTERM and SIGHUP ask the run to stop after
// the transaction under way, so that it can wait for a quiet line and record its outcome; the
// same signal a second time ends the process at once. A reader of stdout that has gone (SIGPIPE) is
// no reason to stop: the record matters more than the printed result.
//
// A run for one of several links starts with these signals blocked by its runner, so that one
// arriving before the handlers are in place waits for them instead of killing the process.
void InstallStopSignals();

// The run of several links: every one of these signals is counted and passed on to the links'
// runs by the caller, and none ends this process, which waits for its links to end.
void InstallRelaySignals();

// The signal that asked the run to stop; 0 while none has.
int StopSignal();
// How many stop signals have come, and the last of them.
int StopSignalCount();
int LastStopSignal();

#pragma once

// Ctrl-C, a `timeout`, a closed terminal: SIGINT, SIGTERM and SIGHUP ask the run to stop after
// the transaction under way, so that it can wait for a quiet line and record its outcome; the
// same signal a second time ends the process at once. A reader of stdout that has gone (SIGPIPE) is
// no reason to stop: the record matters more than the printed result.
void InstallStopSignals();

// The signal that asked the run to stop; 0 while none has.
int StopSignal();

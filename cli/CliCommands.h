#pragma once

struct TOutcome;
struct TPlan;
class TRunner;

// The service commands on one controller (test, suffix, board, hour, read, write, verify): the
// plan's command on the runner. Link errors propagate.
TOutcome RunCommand(const TPlan& plan, TRunner& runner);

#pragma once

struct TPlan;

// series add, series list and records: the production store without a controller. Returns the
// exit status; results on stdout, one line on stderr for a failure.
int RunStoreCommand(const TPlan& plan);

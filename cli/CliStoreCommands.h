#pragma once

struct TPlan;

// series add, series list and records: the production store without a controller. Returns the
// exit status; results on stdout, one line on stderr for a failure.
int RunStoreCommand(const TPlan& plan);

// job save and job show: writes the checked job, or prints it with what a run of it would find
// (status 1 and one line when its image has changed or a value no longer checks).
int RunJobCommand(const TPlan& plan);

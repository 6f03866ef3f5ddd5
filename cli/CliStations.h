#pragma once

#include <QStringList>

struct TPlan;

// Several stations from one run: the command runs on every link of the plan at once, each in a
// run of its own with its own controller, number and record. One line per link and a summary
// table (--json: an array of the runs' objects), the progress of every link on a terminal, and
// the highest of the runs' statuses. A link that fails does not stop the others.
int RunOnEveryLink(const QStringList& arguments, const TPlan& plan);

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "production/Links.h"
#include "production/ProductionJob.h"
#include "production/ProductionStore.h"
#include "production/ProgramSteps.h"
#include "protocol/Transaction.h"

struct TCliArgs;

// The command line read once into checked values: the rest of the program never looks at the
// raw options again, and every bad value is found before the first frame.
struct TPlan {
    QString Command;
    QString Subcommand;  // series: add, list; job: save, show
    // Every link named, one controller on each; Link is the first. Commands that talk to no
    // controller have none.
    std::vector<TLinkChoice> Links;
    TLinkChoice Link;
    quint8 Slave = 1;
    QByteArray Request;         // test, suffix, board, hour
    QString Values;             // what is written, for the log
    int MemoryRow = -1;         // read, write, verify
    std::vector<quint8> Image;  // write, verify: the file's bytes over a zero image
    QString File;               // and the job file of job
    bool Verify = false;        // write and read --verify
    bool Json = false;
    QString LogPath;    // empty: no log
    QString TracePath;  // empty: no trace
    TTransactionOptions Options;

    // The production record: program, series, records.
    QString StoreUrl;
    QString Station;
    TProgramSteps Program;  // program, job save
    TJob Job;               // job save, job show, program --job
    TSeries NewSeries;      // series add
    TRecordFilter Filter;
    bool Csv = false;
};

// Commands that talk to no controller: the store's, and job.
bool IsStoreCommand(const QString& command);

// Raises ECliUsage for any option that does not check, also one the command would not need.
TPlan MakePlan(const TCliArgs& args);

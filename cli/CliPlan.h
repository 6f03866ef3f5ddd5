#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "cli/ProductionStore.h"
#include "link/ComSettings.h"
#include "operations/MemoryCopyPlan.h"
#include "protocol/Transaction.h"

struct TCliArgs;
class TLinkIo;

// The memory window's size: images are this long, files at most this long.
inline constexpr int kCliImageSize = 4096;

// One link, as the command line or the settings file chose it.
struct TLinkChoice {
    bool Lan = false;
    QString Port;  // "COM3", "COM/dev/ttyUSB0"
    int Baud = 9600;
    TParityBits Parity = TParityBits::None;
    QString Host;
    int LanPort = 0;
};

// The steps of a run of program, each optional, in the order they are carried out.
struct TProgramSteps {
    bool Image = false;  // write the image, then read it back and compare
    QString ImageFile;
    QString ImageSha256;
    QByteArray BoardRequest;  // empty: no board suffix step
    QString BoardValues;
    QByteArray HourRequest;  // empty: no hour step
    QString HourValues;
    QString SeriesName;  // empty: no serial-number suffix step
};

// The command line read once into checked values: the rest of the program never looks at the
// raw options again, and every bad value is found before the first frame.
struct TPlan {
    QString Command;
    QString Subcommand;  // series: add, list
    // Every link named, one controller on each; Link is the first. Commands that talk to no
    // controller have none.
    std::vector<TLinkChoice> Links;
    TLinkChoice Link;
    quint8 Slave = 1;
    QByteArray Request;         // test, suffix, board, hour
    QString Values;             // what is written, for the log
    int MemoryRow = -1;         // read, write, verify
    std::vector<quint8> Image;  // write, verify: the file's bytes over a zero image
    int FileBytes = 0;
    QString File;
    bool Verify = false;  // write and read --verify
    bool Json = false;
    QString LogPath;    // empty: no log
    QString TracePath;  // empty: no trace
    TTransactionOptions Options;

    // The production record: program, series, records.
    QString StoreUrl;
    QString Station;
    TProgramSteps Program;
    TSeries NewSeries;  // series add
    TRecordFilter Filter;
    bool Csv = false;
};

// Commands that talk to no controller.
bool IsStoreCommand(const QString& command);

// Raises ECliUsage for any option that does not check, also one the command would not need.
TPlan MakePlan(const TCliArgs& args);

// The link a choice names, not yet open.
std::unique_ptr<TLinkIo> MakeLink(const TLinkChoice& choice);

// The memory file as bytes over a zero image; only hex digits, a whole number of bytes, at most
// the window's size. Raises ECliUsage.
std::vector<quint8> LoadMemoryImage(const QString& file, int& fileBytes);

// The end of the highest block of a plan.
int PlanEnd(const std::vector<TMemoryBlock>& blocks);

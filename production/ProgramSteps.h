#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "operations/MemoryCopyPlan.h"
#include "production/Values.h"

// The memory window's size: images are this long, files at most this long.
inline constexpr int kImageSize = 4096;

// What one controller of a production line gets, each step optional, in the order the steps are
// carried out: the image with its read-back, the board suffix, the hour meters, the serial-number
// suffix. Every value is checked and every frame built before the first unit.
struct TProgramSteps {
    quint8 Slave = 1;
    bool Image = false;
    int MemoryRow = -1;
    QString ImageFile;
    // The hash of the very bytes that ImageBytes holds: what is written is what was hashed.
    QString ImageSha256;
    std::vector<quint8> ImageBytes;  // the file over a zero image, kImageSize long
    QByteArray BoardRequest;         // empty: no board suffix step
    QString BoardValues;
    QByteArray HourRequest;  // empty: no hour step
    QString HourValues;
    QString SeriesName;  // empty: no serial-number suffix step
    // The job the steps come from; empty when they were given one by one.
    QString JobName;
    QString JobSha256;

    // What is about to be done, for the log: "memory-model=2 image=a.hex; board year=26 ...".
    QString Summary() const;
};

// The step values a program run takes, by name: image, memory-model, board-year, board-month,
// board-number, hour-model and the hour boxes, series.
QStringList ProgramStepNames();

// Checks every step value and builds the steps, the image loaded and hashed. Raises EBadValue.
TProgramSteps MakeProgramSteps(const TStepValues& values, quint8 slave);

// The memory file as bytes over a zero image; only hex digits, a whole number of bytes, at most
// the window's size. With sha256, the SHA-256 of the file's bytes as read. Raises EBadValue.
std::vector<quint8> LoadMemoryImage(const QString& file, int& fileBytes, QString* sha256 = nullptr);
// The memory file, which must reach as far as the model's write plan writes.
std::vector<quint8> LoadImageToWrite(const QString& file, int row, QString* sha256 = nullptr);

// The end of the highest block of a plan.
int PlanEnd(const std::vector<TMemoryBlock>& blocks);

// The board suffix from the values named prefix + year, month and number; empty or omitted
// fields are sent as 0xFF. shown gets what is written, for the log and the record.
QByteArray BoardRequestOf(const TStepValues& values, const QString& prefix, quint8 slave,
                          QString& shown);
// The hour meters of the page of the model that the value modelName names, with every box that
// page shows; what names the command or step that needs them.
QByteArray HourRequestOf(const TStepValues& values, const QString& modelName, const QString& what,
                         quint8 slave, QString& shown);

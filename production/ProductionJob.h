#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include "production/ProgramSteps.h"
#include "production/Values.h"

// A job: what every unit of one product gets, fixed by the line engineer in a file that every
// station runs as it is. It holds the slave ID and the steps of a program run, with the image's
// SHA-256 pinned: an image changed on the disk is refused, never written. It holds no link (the
// ports belong to a station) and no password.
//
// The file is a JSON object whose entries are named as the program command's options:
//   {"quorrin-job": 1, "name": "line4", "slave": 1, "image": "golden.hex", "memory-model": 2,
//    "image-sha256": "...", "board-year": 26, "board-month": null, "hour-model": 0, ...,
//    "series": "L26"}
// A relative image path is relative to the job file's folder, so that a folder copied to another
// station finds its image.

// The job file format this program writes and reads; a newer one is refused.
inline constexpr int kJobFormat = 1;
// Job files are small; anything larger is not one.
inline constexpr qint64 kJobFileLimit = 1 << 20;

struct TJob {
    QString File;    // the job file as named
    QString Sha256;  // of the file's bytes, recorded with every unit
    QString Name;
    quint8 Slave = 1;
    // The step entries as text, named as program's options; "image" as the file holds it.
    TStepValues Values;
    QString ImageSha256;

    // The image's path, a relative one taken from the job file's folder; empty without an image.
    QString ImagePath() const;
    // The job as its file holds it.
    QJsonObject Json() const;
};

// Reads a job file and checks its form: a JSON object of this format with known entries of the
// right kinds. Raises EBadValue, its message beginning with the file's name.
TJob ReadJob(const QString& file);

// The steps of one unit of the job: every value checked as program checks it, the image read
// once, hashed and compared with the job's hash. Called before every unit. Raises EBadValue.
TProgramSteps JobSteps(const TJob& job);

// A job of the values given (named as options, with the source's prefix in messages), checked as
// program checks them, its image hashed; the image path is kept relative to the job file's folder
// when the image lies in it. Raises EBadValue.
TJob MakeJob(const QString& file, const QString& name, quint8 slave, const TStepValues& values);

// Writes the job to its file whole, replacing an earlier one. Raises EBadValue.
void SaveJob(TJob& job);

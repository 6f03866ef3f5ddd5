#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a new file beside the target and renames it over the target once all of
// them are on the disk, so that a failure (a full disk, a size limit) leaves the old file whole.
// Where the folder cannot take a new file, inPlace allows writing the target itself. False, with
// the reason in error, when the bytes did not all reach the file.
bool SaveWhole(const QString& fileName, const QByteArray& bytes, bool inPlace, QString& error);

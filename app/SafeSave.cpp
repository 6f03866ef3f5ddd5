#include "app/SafeSave.h"

#include <QSaveFile>

bool SaveWhole(const QString& fileName, const QByteArray& bytes, bool inPlace, QString& error) {
    QSaveFile file(fileName);
    file.setDirectWriteFallback(inPlace);
    // Unbuffered: a write the disk refuses fails here. Through the buffer, the failure would come
    // only when it is flushed at commit, which then renames a cut file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

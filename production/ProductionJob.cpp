/*
 * Reads, checks, builds and writes job files: ReadJob parses a file's bytes into a TJob and
 * refuses any form it does not accept, JobSteps turns a job into the checked steps of one unit and
 * pins the image's hash, MakeJob builds a job from entered values in the form the file keeps, and
 * SaveJob writes it through Json. Each entry point wraps its work in InJob so that every refusal
 * begins with the job file's name. ImageSha256 travels from MakeJob through the file to JobSteps,
 * where the image read for each unit must still match it.
 */
#include "production/ProductionJob.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

#include "app/SafeSave.h"
#include "operations/HourFrames.h"
#include "operations/MemoryCopyPlan.h"

namespace {

// The entry that marks a file as a job; its value is the format number.
const QString kFormatKey = QStringLiteral("quorrin-job");

// Entries whose value is text; every other step entry is a whole number.
bool IsTextEntry(const QString& key) {
    // "slave" is not a text entry: it is read as a whole number and range-checked apart from the
    // step entries.
    return key == QStringLiteral("name") || key == QStringLiteral("image") ||
           key == QStringLiteral("image-sha256") || key == QStringLiteral("series");
}

// Board fields may be empty, as their boxes may: the field is then sent as 0xFF.
bool MayBeEmpty(const QString& key) {
    // A null is accepted only for these keys; a null on any other number entry fails NumberText.
    return key.startsWith(QStringLiteral("board-"));
}

QString Sha256Of(const QByteArray& bytes) {
    // toHex gives lower-case hex, the form ReadJob's pattern requires.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A whole number as the checks take it, as text; anything else is refused here.
QString NumberText(const QString& key, const QJsonValue& value) {
    const double number = value.toDouble();
    // isDouble refuses text, booleans and null; the floor test refuses 2.5; the 1e15 bound keeps
    // the value exact in a double and inside qint64. 3.0 becomes "3".
    if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 1e15)
        throw EBadValue(QStringLiteral("%1: not a whole number").arg(key));
    return QString::number(qint64(number));
}

// A name shown in the record, the log and every tile of a station, and looked up by records
// --job: printable, one line, nothing invisible, no blank at either end.
void CheckName(const QString& name) {
    // A name of blanks only is reported as empty rather than as having blanks at its ends.
    if (name.trimmed().isEmpty())
        throw EBadValue(QStringLiteral("name: the name is empty"));
    if (name.trimmed() != name)
        throw EBadValue(QStringLiteral("name: '%1' begins or ends with a blank").arg(name));
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            throw EBadValue(
                QStringLiteral("name: '%1' holds a control or invisible character").arg(name));
}

// The keys of the top-level object as the text writes them, repeats included: a parser keeps
// only the last of two, and the engineer reading the file may see the first.
QStringList TopLevelKeys(const QByteArray& bytes) {
    // Runs only on bytes already parsed as valid JSON; depth counts brackets outside strings,
    // since the inner loop below swallows every string whole.
    QStringList keys;
    int depth = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i;
            // A backslash skips the next byte, so an escaped quote does not end the string.
            for (++i; i < bytes.size() && bytes[i] != '"'; ++i)
                if (bytes[i] == '\\')
                    ++i;
            qsizetype next = i + 1;
            while (next < bytes.size() && QChar::isSpace(uchar(bytes[next])))
                ++next;
            if (depth == 1 && next < bytes.size() && bytes[next] == ':')
                keys << QJsonDocument::fromJson('[' + bytes.mid(start, i + 1 - start) + ']')
                            .array()
                            .at(0)
                            .toString();
        }
    }
    return keys;
}

// One file under two names: a symbolic or a hard link, or the same path written twice.
bool SameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    // A path that does not exist yet fails stat, so a job file not yet written is never taken for
    // its image.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Prefixes the job file's name to a refusal.
template <typename TBody>
auto InJob(const QString& file, TBody body) {
    try {
        return body();
    } catch (const EBadValue& e) {
        // The kind is passed on, so a caller can still tell an ImageChanged refusal from the
        // others.
        throw EBadValue(QStringLiteral("%1: %2").arg(file, e.Message()), e.Kind());
    }
}

}  // namespace

QString TJob::ImagePath() const {
    const QString image = Values.Value(QStringLiteral("image"));
    // An empty or absolute path is returned as held.
    if (image.isEmpty() || QDir::isAbsolutePath(image))
        return image;
    // Beside the job file itself, also when a station opens it through a link.
    const QFileInfo job(File);
    const QString real = job.canonicalFilePath();
    // The canonical path follows a symbolic link to the real job file; if it cannot be resolved
    // the named file's folder is used. A job /srv/jobs/line4.json reached as /home/st/line4.json
    // with image golden.hex gives /srv/jobs/golden.hex.
    const QDir folder = real.isEmpty() ? job.absoluteDir() : QFileInfo(real).absoluteDir();
    return QDir::cleanPath(folder.filePath(image));
}

QJsonObject TJob::Json() const {
    QJsonObject json{
        {kFormatKey, kJobFormat}, {QStringLiteral("name"), Name}, {QStringLiteral("slave"), Slave}};
    // Number entries held as empty text are written as null, the form ReadJob accepts back for
    // board- entries.
    for (auto it = Values.Values.cbegin(); it != Values.Values.cend(); ++it) {
        if (IsTextEntry(it.key()))
            json.insert(it.key(), it.value());
        else if (it.value().isEmpty())
            json.insert(it.key(), QJsonValue::Null);
        else
            json.insert(it.key(), it.value().toLongLong());
    }
    // The hash is held outside Values, so it is added here.
    if (!ImageSha256.isEmpty())
        json.insert(QStringLiteral("image-sha256"), ImageSha256);
    return json;
}

TJob ReadJob(const QString& file) {
    return InJob(file, [&] {
        // A FIFO or a device would block the open or the read: only a regular file is read.
        const QFileInfo info(file);
        // A missing file is let through so that the open below reports why it cannot be read.
        if (info.exists() && (!info.isFile() || info.size() > kJobFileLimit))
            throw EBadValue(QStringLiteral("not a job file"));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw EBadValue(in.errorString());
        // Reading one byte past the limit catches a file that grew after the size check.
        const QByteArray bytes = in.read(kJobFileLimit + 1);
        if (bytes.size() > kJobFileLimit)
            throw EBadValue(QStringLiteral("not a job file"));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw EBadValue(QStringLiteral("not a job file (%1 at byte %2)")
                                .arg(error.errorString())
                                .arg(error.offset));
        if (!document.isObject() || !document.object().contains(kFormatKey))
            throw EBadValue(QStringLiteral("not a job file (no \"%1\" entry)").arg(kFormatKey));
        const QJsonObject json = document.object();
        // The parsed object keeps only one of two equal keys, so repeats are counted on the raw
        // text: two "slave" entries are refused.
        const QStringList keys = TopLevelKeys(bytes);
        for (const QString& key : keys)
            if (keys.count(key) > 1)
                throw EBadValue(QStringLiteral("entry \"%1\" is given twice").arg(key));
        const QJsonValue format = json.value(kFormatKey);
        // The format must be a whole number of at least 1, and no more than kJobFormat.
        if (!format.isDouble() || format.toDouble() < 1 ||
            std::floor(format.toDouble()) != format.toDouble())
            throw EBadValue(QStringLiteral("\"%1\" is not a format number").arg(kFormatKey));
        if (format.toDouble() > kJobFormat)
            throw EBadValue(QStringLiteral("job format %1 is newer than this program's %2: use "
                                           "a newer Quorrin")
                                .arg(format.toDouble())
                                .arg(kJobFormat));
        TJob job;
        job.File = file;
        // The hash is of the exact bytes read, which are recorded with every unit.
        job.Sha256 = Sha256Of(bytes);
        const QStringList steps = ProgramStepNames();
        // Keys are limited to the format key, name, slave, image-sha256 and the program's step
        // names.
        for (auto it = json.begin(); it != json.end(); ++it) {
            const QString& key = it.key();
            const QJsonValue& value = it.value();
            if (key == kFormatKey)
                continue;
            if (key != QStringLiteral("name") && key != QStringLiteral("slave") &&
                key != QStringLiteral("image-sha256") && !steps.contains(key))
                throw EBadValue(QStringLiteral("unknown entry \"%1\"").arg(key));
            QString text;
            if (IsTextEntry(key)) {
                if (!value.isString())
                    throw EBadValue(QStringLiteral("%1: not a text").arg(key));
                text = value.toString();
            } else if (!(value.isNull() && MayBeEmpty(key))) {
                text = NumberText(key, value);
            }
            if (key == QStringLiteral("name"))
                job.Name = text;
            else if (key == QStringLiteral("slave"))
                job.Slave = quint8(CheckedNumber(key, text, 1, 247));
            else if (key == QStringLiteral("image-sha256"))
                job.ImageSha256 = text;
            else
                job.Values.Values.insert(key, text);
        }
        // Presence is checked after the loop, which only sees the entries the file gives.
        if (!json.contains(QStringLiteral("name")))
            throw EBadValue(QStringLiteral("no \"name\" entry"));
        CheckName(job.Name);
        if (!json.contains(QStringLiteral("slave")))
            throw EBadValue(QStringLiteral("no \"slave\" entry"));
        static const QRegularExpression sha(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
        // Either both of these are present or neither is: an image with no pinned hash is refused,
        // as is a hash with no image.
        if (job.Values.Has(QStringLiteral("image")) != !job.ImageSha256.isEmpty())
            throw EBadValue(QStringLiteral("\"image\" and \"image-sha256\" go together"));
        if (!job.ImageSha256.isEmpty() && !sha.match(job.ImageSha256).hasMatch())
            throw EBadValue(QStringLiteral("image-sha256: not a SHA-256 in lower-case hex"));
        return job;
    });
}

TProgramSteps JobSteps(const TJob& job) {
    return InJob(job.File, [&] {
        // A copy, so that the job keeps the image path as its file holds it.
        TStepValues values = job.Values;
        if (values.Has(QStringLiteral("image")))
            values.Values.insert(QStringLiteral("image"), job.ImagePath());
        TProgramSteps steps = MakeProgramSteps(values, job.Slave);
        // Only the first 8 hex digits of each hash are shown; the ImageChanged kind marks this
        // refusal apart from a bad value.
        if (steps.Image && steps.ImageSha256 != job.ImageSha256)
            throw EBadValue(
                QStringLiteral("the image %1 has changed since the job was saved "
                               "(SHA-256 %2..., the job holds %3...)")
                    .arg(steps.ImageFile, steps.ImageSha256.left(8), job.ImageSha256.left(8)),
                EBadValue::TKind::ImageChanged);
        // The job's name and file hash go into the steps so that the unit's record names them.
        steps.JobName = job.Name;
        steps.JobSha256 = job.Sha256;
        return steps;
    });
}

TJob MakeJob(const QString& file, const QString& name, quint8 slave, const TStepValues& values) {
    CheckName(name);
    // Every value is checked and the image read and hashed here, before anything is stored in the
    // job.
    const TProgramSteps steps = MakeProgramSteps(values, slave);
    TJob job;
    job.File = file;
    job.Name = name;
    job.Slave = slave;
    job.Values.Values = values.Values;
    // Rows are kept by index and numbers without leading zeros: the file says one thing one way.
    for (auto it = job.Values.Values.begin(); it != job.Values.Values.end(); ++it) {
        // The memory model is kept as the row the steps resolved, the hour model as its row in
        // HourModelNames, and any other number as written without leading zeros: "007" becomes
        // "7". Empty numbers stay empty and are written as null.
        if (it.key() == QStringLiteral("memory-model"))
            it.value() = QString::number(steps.MemoryRow);
        else if (it.key() == QStringLiteral("hour-model"))
            it.value() =
                QString::number(CheckedRow(values.Shown(it.key()), it.value(), HourModelNames()));
        else if (!IsTextEntry(it.key()) && !it.value().isEmpty())
            it.value() = QString::number(it.value().toLongLong());
    }
    if (steps.Image) {
        // Saving the job over its own image would replace the golden file with the job.
        const QString image = QFileInfo(steps.ImageFile).absoluteFilePath();
        // Compared on device and inode, so a hard link or a symbolic link to the image is caught
        // too.
        if (SameFile(file, image))
            throw EBadValue(QStringLiteral("%1 is the image itself").arg(file));
        const QDir folder = QFileInfo(file).absoluteDir();
        const QString relative = folder.relativeFilePath(image);
        job.Values.Values.insert(QStringLiteral("image"),
                                 relative.startsWith(QStringLiteral("../")) ? image : relative);
        job.ImageSha256 = steps.ImageSha256;
    }
    return job;
}

void SaveJob(TJob& job) {
    // A job replaces a job; any other file (another product's image, say) is left alone.
    if (QFileInfo::exists(job.File)) {
        try {
            ReadJob(job.File);
        } catch (const EBadValue&) {
            throw EBadValue(
                QStringLiteral("%1 is there and is not a job: it is not replaced").arg(job.File));
        }
    }
    const QByteArray bytes = QJsonDocument(job.Json()).toJson(QJsonDocument::Indented);
    QString error;
    if (!SaveWhole(job.File, bytes, false, error))
        throw EBadValue(QStringLiteral("%1: %2").arg(job.File, error));
    // The hash is updated to the bytes just written, so that units run from this job record the
    // file as it now is.
    job.Sha256 = Sha256Of(bytes);
}

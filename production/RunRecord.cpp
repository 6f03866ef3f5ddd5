/*
 * Writes the two run records. TTrace appends one timestamped line per frame or note to stderr or
 * to a file and flushes each line. TProductionLog keeps a CSV file with a header, appends each row
 * and syncs it to the disk. CsvField, LocalTimeWithZone and HexBytes format the fields of these
 * lines.
 */
#include "production/RunRecord.h"

#include <unistd.h>
#include <QDateTime>

#include <cerrno>
#include <cstring>

TTrace::~TTrace() {
    // stderr is never closed, because FOwned stays false when the path is "-".
    if (FOwned && FOut != nullptr)
        std::fclose(FOut);
}

bool TTrace::Open(const QString& path, QString& error) {
    if (path == QStringLiteral("-")) {
        FOut = stderr;
        return true;
    }
    // Mode "a" keeps an existing trace and adds to its end.
    FOut = std::fopen(QFile::encodeName(path).constData(), "a");
    if (FOut == nullptr) {
        error = QStringLiteral("--trace: %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    FOwned = true;
    return true;
}

void TTrace::Frame(char direction, const QByteArray& frame, const QString& verdict) {
    // With no Open, or a failed one, tracing does nothing.
    if (FOut == nullptr)
        return;
    // After SetLink("A") a line reads "08:50:00.123 [A] > 01 03 00 10". Without it the line reads
    // "08:50:00.123 > 01 03 00 10".
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u' ' +
                   FLink + QChar::fromLatin1(direction) + u' ' + HexBytes(frame);
    if (!verdict.isEmpty())
        line += QStringLiteral("  ") + verdict;
    std::fprintf(FOut, "%s\n", line.toUtf8().constData());
    std::fflush(FOut);
}

void TTrace::Note(const QString& text) {
    if (FOut == nullptr)
        return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u' ' + FLink + text;
    std::fprintf(FOut, "%s\n", line.toUtf8().constData());
    std::fflush(FOut);
}

QStringList TProductionLog::Header() {
    return {QStringLiteral("time"),   QStringLiteral("station"),     QStringLiteral("link"),
            QStringLiteral("slave"),  QStringLiteral("command"),     QStringLiteral("values"),
            QStringLiteral("result"), QStringLiteral("exit_status"), QStringLiteral("duration_ms")};
}

bool TProductionLog::Open(const QString& path, QString& error) {
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error = QStringLiteral("--log: %1: %2").arg(path, FFile.errorString());
        return false;
    }
    // The header goes only into an empty file, so a log that already holds rows never gets a
    // second header.
    if (FFile.size() == 0) {
        QStringList header;
        for (const QString& name : Header())
            header << CsvField(name);
        if (FFile.write((header.join(u',') + QStringLiteral("\n")).toUtf8()) < 0 ||
            !FFile.flush()) {
            error = QStringLiteral("--log: %1: %2").arg(path, FFile.errorString());
            return false;
        }
    }
    return true;
}

bool TProductionLog::Append(const QStringList& fields, QString& error) {
    QStringList row;
    for (const QString& field : fields)
        row << CsvField(field);
    QByteArray line = (row.join(u',') + QStringLiteral("\n")).toUtf8();
    // A row an earlier run could not finish (a full disk) is closed first, so that this row starts
    // a line of its own instead of being glued to it. The log is open for appending only: its
    // last byte is read through a handle of its own.
    const qint64 size = FFile.size();
    char last = '\n';
    QFile end(FFile.fileName());
    if (size > 0 && end.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && end.seek(size - 1) &&
        end.getChar(&last) && last != '\n')
        line.prepend('\n');
    // A short write, a failed flush or a failed fsync all count as failure.
    if (FFile.write(line) != line.size() || !FFile.flush() || ::fsync(FFile.handle()) != 0) {
        error = QStringLiteral("--log: %1: %2").arg(FFile.fileName(), FFile.errorString());
        return false;
    }
    return true;
}

QString CsvField(const QString& text) {
    // A spreadsheet takes a cell beginning with one of these for a formula: a leading quote
    // keeps it text.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    QString cell = text;
    // The quote is added before the quoting check. So "=a,b" becomes "\"'=a,b\"", and a cell that
    // starts with a carriage return is also quoted.
    if (!cell.isEmpty() && kFormulaStarts.contains(cell[0]))
        cell.prepend(u'\'');
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') &&
        !cell.contains(u'\r'))
        return cell;
    QString quoted = cell;
    // Inner quotes are doubled: say "hi" becomes "say ""hi""" with outer quotes added.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString LocalTimeWithZone() {
    const QDateTime now = QDateTime::currentDateTime();
    // An offset of −18000 s gives 300 minutes and "-05:00". An offset of 19800 s gives "+05:30".
    const int offset = now.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString HexBytes(const QByteArray& bytes) {
    // Bytes 0x01 0x03 give "01 03".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

#pragma once

#include <QJsonArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <utility>

#include "app/Errors.h"

// The production record: series of serial-number suffixes and one record per controller
// programmed. This is the one layer that knows SQL; it knows nothing of frames.
//
// Its promise rests on the database's: a number is taken in a committed transaction before its
// frame leaves, and is never taken again whatever becomes of the frame; a run that dies between
// taking and recording leaves a record that says so (unresolved), never a number handed out twice.

// The store could not be opened or used: it is missing, unreachable, not a database of this
// program, of a newer schema, or it went away.
class EStore : public EQuorrin {
public:
    using EQuorrin::EQuorrin;
};

// A request the store refuses on its merits: an unknown or used-up series, a name already there.
class EStoreRefused : public EStore {
public:
    using EStore::EStore;
};

struct TSeries {
    QString Name;
    int Target = 0;  // the suffix register's row
    QString Year;    // one character each
    QString Company;
    int First = 0;
    int Last = 0;
};

struct TSeriesState {
    TSeries Series;
    int Next = 0;  // the next free number; Last + 1 when the series is used up
    int Used() const { return Next - Series.First; }
    int Remaining() const { return Series.Last + 1 - Next; }
};

// What a run of the program command is about to do, recorded before anything is sent.
struct TUnitStart {
    QString Station;
    QString Link;
    int Slave = 0;
    QString SeriesName;  // empty: no suffix step
    QString ImageFile;
    int ImageModel = -1;
    QString ImageSha256;
    QString HourValues;
    QString BoardValues;
    QString Version;
    QString Job;  // the job's name and its file's hash; empty without a job
    QString JobSha256;
};

// A unit's record as the store keeps it.
struct TUnitRecord {
    qint64 Id = 0;
    QString SeriesName;
    std::optional<int> Number;
    QString SuffixOutcome;  // ok, failed, unknown; pending while taken and not yet recorded
    QString Station;
    QString Link;
    int Slave = 0;
    QString Started;  // UTC, ISO 8601
    QString Ended;    // empty while the run has not recorded its end
    QJsonArray Steps;
    QString ImageFile;
    int ImageModel = -1;
    QString ImageSha256;
    QString HourValues;
    QString BoardValues;
    std::optional<int> ExitStatus;
    QString Version;
    QString Job;
    QString JobSha256;
    // The run did not record its end, or its suffix may or may not be in the controller.
    bool Unresolved() const {
        return !ExitStatus || SuffixOutcome == QStringLiteral("pending") ||
               SuffixOutcome == QStringLiteral("unknown");
    }
};

struct TRecordFilter {
    QString SeriesName;  // empty: all
    QString Since;       // UTC, ISO 8601; empty: all
    QString Job;         // empty: all
    QString Station;     // empty: all
    bool UnresolvedOnly = false;
};

// Whether a store is opened to write or only to read. A store of an earlier schema is upgraded
// only by a writer: a reader (a listing, a station's figures) leaves it as it is, so that it
// neither needs the rights to alter its tables nor locks out the stations of an earlier version.
enum class TStoreUse { Write, Read };

class TProductionStore {
public:
    static constexpr int kSchemaVersion = 2;
    // The oldest schema this program reads (and upgrades when it writes).
    static constexpr int kOldestSchema = 1;

    // Opens the store a URL names, creating its schema on first use: "sqlite:PATH" or
    // "postgresql://[USER[:PASSWORD]@]HOST[:PORT]/DBNAME[?host=/socket/folder&sslmode=...]" with
    // libpq's connection parameters for TLS and the like. Messages show the URL without its
    // password. A server that does not answer a store operation within a bound is given up on,
    // as one that went away. Raises EBadValue
    // for a URL that is not one of these, EStore when the store cannot be opened.
    static std::unique_ptr<TProductionStore> Open(const QString& url,
                                                  TStoreUse use = TStoreUse::Write);
    // $XDG_DATA_HOME/Quorrin/production.sqlite, as a URL.
    static QString DefaultUrl();
    ~TProductionStore();

    // Raise EStoreRefused for a name already there, or a range that overlaps a series of the same
    // year and company (a number must be unique within them).
    void AddSeries(const TSeries& series);
    QList<TSeriesState> ListSeries();
    // Raises EStoreRefused when there is no such series.
    TSeriesState Series(const QString& name);

    // Records the start of a run and returns its record's id.
    qint64 BeginUnit(const TUnitStart& start);
    // Takes the next free number of the series for the unit, committed before it returns, with
    // the outcome "pending". Raises EStoreRefused when the series is used up.
    int TakeNumber(qint64 unit, const QString& seriesName);
    void RecordSuffixOutcome(qint64 unit, const QString& outcome);
    void FinishUnit(qint64 unit, const QJsonArray& steps, int exitStatus);

    QList<TUnitRecord> Records(const TRecordFilter& filter);

    // The schema version a store holds (for tests of refusal).
    int SchemaVersion();

private:
    TProductionStore() = default;
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};

// Raises EBadValue for a URL that names no store, or that asks for a connection parameter this
// program does not pass on to the server.
void CheckStoreUrl(const QString& url);
// Where a URL's password stands, as [first, end) of its characters: after the first ':' of the
// part behind "://", up to the last '@'. A password may hold an unescaped '/' or '?', so the last
// '@' ends it: masking too much is better than too little. Empty when there is none. For QString
// and for the bytes of a command-line argument alike.
template <typename TText>
std::pair<qsizetype, qsizetype> UrlPasswordSpan(const TText& url) {
    const qsizetype scheme = url.indexOf("://");
    const qsizetype at = url.lastIndexOf('@');
    if (scheme < 0 || at < scheme + 3)
        return {0, 0};
    const qsizetype colon = url.indexOf(':', scheme + 3);
    if (colon < 0 || colon > at)
        return {0, 0};
    return {colon + 1, at};
}
// The URL as it may be shown: its password, if any, replaced by ***.
QString MaskedStoreUrl(const QString& url);
// The store of a run on several links reaches each link's run through its environment, which
// only its user can read; the URL returned, without the password, goes on its command line.
QString StoreUrlForLinkRun(const QString& url, QProcessEnvironment& environment);
// The store a --store value names: in a link's run, the URL its parent handed over.
QString StoreUrlGiven(const QString& given);

// Now in UTC, ISO 8601 with milliseconds: 2026-12-11T08:50:00.123Z.
QString UtcNow();

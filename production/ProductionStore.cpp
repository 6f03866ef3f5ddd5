#include "production/ProductionStore.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "production/Values.h"

namespace {

std::atomic<int> gConnections{0};

// The database's own words, on one line.
QString Describe(const QSqlError& error) {
    const QString text = error.databaseText().simplified();
    return text.isEmpty() ? error.text().simplified() : text;
}

// A store URL taken apart; raises EBadValue for one that names no store.
struct TStoreUrl {
    bool Sqlite = false;
    QString Path;  // SQLite
    QString Host;  // PostgreSQL: a host name or a socket folder
    int Port = -1;
    QString Database;
    QString User;
    QString Password;
    std::map<QString, QString> Parameters;  // libpq's, passed on as they are
};

// The query parameters a plant may need on its way to the server: TLS, Kerberos, the time to
// connect, the names it shows. Anything else (a misspelt sslmode above all) is refused rather
// than dropped: a connection without the TLS that was asked for must not succeed.
const QStringList kPassedParameters = {
    QStringLiteral("sslmode"),
    QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),
    QStringLiteral("sslkey"),
    QStringLiteral("sslcrl"),
    QStringLiteral("sslcrldir"),
    QStringLiteral("sslsni"),
    QStringLiteral("ssl_min_protocol_version"),
    QStringLiteral("ssl_max_protocol_version"),
    QStringLiteral("gssencmode"),
    QStringLiteral("krbsrvname"),
    QStringLiteral("channel_binding"),
    QStringLiteral("connect_timeout"),
    QStringLiteral("application_name"),
    QStringLiteral("target_session_attrs"),
    QStringLiteral("passfile"),
};

TStoreUrl ParseUrl(const QString& url) {
    const QString shown = MaskedStoreUrl(url);
    const EBadValue malformed(QStringLiteral("--store: '%1' is neither sqlite:PATH nor "
                                             "postgresql://[USER[:PASSWORD]@]HOST[:PORT]/DBNAME")
                                  .arg(shown));
    TStoreUrl parts;
    if (url.startsWith(QStringLiteral("sqlite:"))) {
        parts.Sqlite = true;
        parts.Path = url.mid(7);
        if (parts.Path.isEmpty())
            throw malformed;
        return parts;
    }
    if (!url.startsWith(QStringLiteral("postgresql://")) &&
        !url.startsWith(QStringLiteral("postgres://")))
        throw malformed;
    const QUrl parsed(url, QUrl::StrictMode);
    parts.Database = parsed.path().mid(1);
    QString socketFolder;
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("host")) {
            socketFolder = value;
        } else if (!kPassedParameters.contains(key)) {
            throw EBadValue(QStringLiteral("--store: parameter '%1' is not passed on to the server "
                                           "(host, %2 are)")
                                .arg(key, kPassedParameters.join(QStringLiteral(", "))));
        } else if (value.isEmpty() || value.contains(u';')) {
            // Qt's driver joins the options with semicolons: one inside a value would split it.
            throw EBadValue(
                QStringLiteral("--store: parameter '%1' needs a value without ';'").arg(key));
        } else if (key == QStringLiteral("connect_timeout") &&
                   !QRegularExpression(QStringLiteral("^([1-9]|1[0-5])$"))
                        .match(value)
                        .hasMatch()) {
            // Connecting is the one wait the watchdog cannot cut: it has no connection yet.
            throw EBadValue(
                QStringLiteral("--store: connect_timeout '%1' is not in 1..15 seconds").arg(value));
        } else {
            parts.Parameters[key] = value;
        }
    }
    parts.Host = socketFolder.isEmpty() ? parsed.host() : socketFolder;
    parts.Port = parsed.port();
    parts.User = parsed.userName();
    parts.Password = parsed.password();
    if (!parsed.isValid() || parts.Database.isEmpty() || parts.Database.contains(u'/') ||
        parts.Host.isEmpty())
        throw malformed;
    return parts;
}

// A value in libpq's key=value notation.
QString ConnValue(QString value) {
    value.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    value.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// How long one store operation may wait for the server. A server that stops answering without
// closing the connection (a cut cable, a stopped machine) would otherwise hold the run forever:
// TCP keepalives do not fire while the peer's kernel still acknowledges, and the server's own
// timeouts do not run while the server does not. Tests shorten it.
int StoreDeadlineMs() {
    const int asked = qEnvironmentVariableIntValue("QUORRIN_STORE_DEADLINE_MS");
    return asked > 0 ? asked : 20000;
}

using TPqSocket = int (*)(const void*);

// libpq's PQsocket, from the copy Qt's driver has loaded: this program links no database
// library of its own.
TPqSocket PqSocket() {
    static const TPqSocket function = [] {
        void* libpq = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return libpq ? reinterpret_cast<TPqSocket>(::dlsym(libpq, "PQsocket")) : nullptr;
    }();
    return function;
}

// Cuts the connection under a store operation that has waited longer than its deadline: the
// blocked call then fails, and the run ends as with any store that went away.
class TStoreWatchdog {
public:
    TStoreWatchdog(QSqlDriver* driver, int deadlineMs)
        : FDriver(driver), FDeadline(deadlineMs), FThread([this] { Watch(); }) {}
    ~TStoreWatchdog() {
        {
            std::lock_guard lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    void Arm() {
        {
            std::lock_guard lock(FMutex);
            FArmed = true;
            FFired = false;
            FDue = std::chrono::steady_clock::now() + FDeadline;
        }
        FWake.notify_all();
    }
    void Disarm() {
        std::lock_guard lock(FMutex);
        FArmed = false;
    }
    bool Fired() const { return FFired; }
    int DeadlineMs() const { return int(FDeadline.count()); }

private:
    void Watch() {
        std::unique_lock lock(FMutex);
        while (!FQuit) {
            if (!FArmed) {
                FWake.wait(lock);
            } else if (FWake.wait_until(lock, FDue) == std::cv_status::timeout && FArmed &&
                       std::chrono::steady_clock::now() >= FDue) {
                FArmed = false;
                FFired = true;
                Cut();
            }
        }
    }
    // The driver's handle is the PGconn it made when it connected, which was long before a
    // deadline can pass.
    void Cut() {
        const TPqSocket pqSocket = PqSocket();
        const QVariant handle = FDriver->handle();
        // PGconn is libpq's name for struct pg_conn; Qt registers the handle under either.
        if (pqSocket == nullptr || !handle.isValid() ||
            (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
             qstrcmp(handle.typeName(), "pg_conn*") != 0))
            return;
        const void* connection = *static_cast<void* const*>(handle.constData());
        if (connection == nullptr)
            return;
        const int fd = pqSocket(connection);
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }

    QSqlDriver* FDriver;
    const std::chrono::milliseconds FDeadline;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FArmed = false;
    bool FQuit = false;
    std::atomic<bool> FFired{false};
    std::chrono::steady_clock::time_point FDue;
    std::thread FThread;
};

// Arms the watchdog, when there is one, for the length of one operation.
class TArmed {
public:
    explicit TArmed(TStoreWatchdog* watchdog) : FWatchdog(watchdog) {
        if (FWatchdog)
            FWatchdog->Arm();
    }
    ~TArmed() {
        if (FWatchdog)
            FWatchdog->Disarm();
    }
    TArmed(const TArmed&) = delete;
    TArmed& operator=(const TArmed&) = delete;

private:
    TStoreWatchdog* FWatchdog;
};

}  // namespace

void CheckStoreUrl(const QString& url) {
    ParseUrl(url);
}

QString MaskedStoreUrl(const QString& url) {
    const auto [first, end] = UrlPasswordSpan(url);
    return first == end ? url : url.left(first) + QStringLiteral("***") + url.mid(end);
}

namespace {

// A link's run gets the store URL with its password through this variable, and the masked URL
// on its command line, which every user of the machine can read.
constexpr const char* kLinkStoreVariable = "QUORRIN_LINK_STORE_URL";

}  // namespace

QString StoreUrlForLinkRun(const QString& url, QProcessEnvironment& environment) {
    environment.insert(QString::fromLatin1(kLinkStoreVariable), url);
    return MaskedStoreUrl(url);
}

QString StoreUrlGiven(const QString& given) {
    const QString handed = qEnvironmentVariable(kLinkStoreVariable);
    return !handed.isEmpty() && MaskedStoreUrl(handed) == given ? handed : given;
}

QString UtcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

struct TProductionStore::TPrivate {
    int Version = 0;  // the schema the store holds
    QString Connection;
    QString Url;  // as shown: without its password
    bool Sqlite = false;
    QString Path;  // SQLite: the file, and which file it was when opened
    bool Watched = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::unique_ptr<TStoreWatchdog> Watchdog;  // PostgreSQL

    QSqlDatabase Db() const { return QSqlDatabase::database(Connection, false); }

    ~TPrivate() {
        {
            QSqlDatabase db = Db();
            // Not watched: cutting the connection while it is being freed would touch freed
            // memory, and closing sends one message without waiting for an answer.
            if (db.isOpen())
                db.close();
        }
        Watchdog.reset();
        QSqlDatabase::removeDatabase(Connection);
    }

    [[noreturn]] void Fail(const QString& what, const QSqlError& error) const {
        if (Watchdog && Watchdog->Fired())
            throw EStore(QStringLiteral("store %1: %2: no answer from the server within %3 s")
                             .arg(Url, what)
                             .arg(Watchdog->DeadlineMs() / 1000.0));
        throw EStore(QStringLiteral("store %1: %2: %3").arg(Url, what, Describe(error)));
    }

    // A SQLite file deleted or replaced while open takes what is written to it nowhere: into a
    // file no one will read again, or beside a copy whose counters are behind. Every write is
    // preceded by a check that the path still names the file that is open.
    void RememberFile() {
        struct stat st {};
        if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
            throw EStore(
                QStringLiteral("store %1: the file was deleted while it was opened").arg(Url));
        Device = st.st_dev;
        Inode = st.st_ino;
        Watched = true;
    }
    void CheckFile(const QString& what) const {
        if (!Watched)
            return;
        struct stat st {};
        if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
            throw EStore(QStringLiteral("store %1: %2: the file was deleted or renamed while in "
                                        "use; nothing more is written to it")
                             .arg(Url, what));
        if (st.st_dev != Device || st.st_ino != Inode)
            throw EStore(QStringLiteral("store %1: %2: the file was replaced by another while in "
                                        "use; nothing more is written to it")
                             .arg(Url, what));
    }

    // Runs a statement with its values bound in order; raises EStore on failure. One without
    // values is run as it is: PostgreSQL prepares no schema statement and no BEGIN.
    QSqlQuery Run(const QString& what, const QString& sql, const QVariantList& values = {}) const {
        TArmed armed(Watchdog.get());
        QSqlQuery query(Db());
        if (values.isEmpty()) {
            if (!query.exec(sql))
                Fail(what, query.lastError());
            return query;
        }
        if (!query.prepare(sql))
            Fail(what, query.lastError());
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            Fail(what, query.lastError());
        return query;
    }
    // A statement that writes outside a transaction.
    QSqlQuery Write(const QString& what, const QString& sql, const QVariantList& values) const {
        CheckFile(what);
        return Run(what, sql, values);
    }

    // A transaction that writes: SQLite takes its write lock at the start, so that two stations
    // wait for each other instead of failing on an upgrade from a read lock.
    void Begin(const QString& what) const {
        // PostgreSQL: whatever the server's default, each statement sees what was committed
        // before it, so that a check made after a lock sees the writes of whoever held it.
        Run(what, Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                         : QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
    }
    void Commit(const QString& what) const {
        CheckFile(what);
        Run(what, QStringLiteral("COMMIT"));
    }
    void Rollback() const {
        TArmed armed(Watchdog.get());
        QSqlQuery query(Db());
        query.exec(QStringLiteral("ROLLBACK"));
    }
    // Runs body inside a transaction; a failure rolls it back and raises again.
    template <typename Body>
    auto InTransaction(const QString& what, Body&& body) const {
        Begin(what);
        try {
            // Checked under SQLite's write lock: the file is the one the counters are in.
            CheckFile(what);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                Commit(what);
            } else {
                auto result = body();
                Commit(what);
                return result;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    }

    void CreateSchema();
    void Upgrade(int from);
};

// A store of an earlier schema gains what this program records, in place: a unit's job and the
// job file's hash. Its records stay as they were, with neither.
void TProductionStore::TPrivate::Upgrade(int from) {
    const QString what = QStringLiteral("upgrading the schema");
    InTransaction(what, [&] {
        // Two stations opening an old store at once: the second waits, then finds it upgraded.
        if (!Sqlite)
            Run(what, QStringLiteral("SELECT pg_advisory_xact_lock(2026121101)"));
        QSqlQuery version = Run(what, QStringLiteral("SELECT MAX(version) FROM quorrin_schema"));
        if (!version.next() || version.value(0).toInt() != from)
            return;
        if (from < 2) {
            Run(what, QStringLiteral("ALTER TABLE units ADD COLUMN job TEXT"));
            Run(what, QStringLiteral("ALTER TABLE units ADD COLUMN job_sha256 TEXT"));
        }
        Run(what, QStringLiteral("UPDATE quorrin_schema SET version = ?"),
            {TProductionStore::kSchemaVersion});
    });
}

void TProductionStore::TPrivate::CreateSchema() {
    const QString id = Sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                              : QStringLiteral("BIGSERIAL PRIMARY KEY");
    InTransaction(QStringLiteral("creating the schema"), [&] {
        // Two stations creating a new store at once: the second waits, then finds it made.
        if (!Sqlite)
            Run(QStringLiteral("creating the schema"),
                QStringLiteral("SELECT pg_advisory_xact_lock(2026121101)"));
        const QStringList statements = {
            QStringLiteral("CREATE TABLE IF NOT EXISTS quorrin_schema (version INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS series ("
                           "name TEXT PRIMARY KEY, target INTEGER NOT NULL, year TEXT NOT NULL, "
                           "company TEXT NOT NULL, first_number INTEGER NOT NULL, "
                           "last_number INTEGER NOT NULL, next_number INTEGER NOT NULL, "
                           "created_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS units (id %1, "
                           "series TEXT REFERENCES series(name), number INTEGER, "
                           "suffix_outcome TEXT, station TEXT NOT NULL, link TEXT NOT NULL, "
                           "slave INTEGER NOT NULL, started_at TEXT NOT NULL, ended_at TEXT, "
                           "steps TEXT NOT NULL, image_file TEXT, image_model INTEGER, "
                           "image_sha256 TEXT, hour_values TEXT, board_values TEXT, "
                           "exit_status INTEGER, version TEXT NOT NULL, job TEXT, job_sha256 TEXT, "
                           "UNIQUE (series, number))")
                .arg(id),
            QStringLiteral("CREATE INDEX IF NOT EXISTS units_started ON units (started_at)"),
        };
        for (const QString& sql : statements)
            Run(QStringLiteral("creating the schema"), sql);
        QSqlQuery version = Run(QStringLiteral("creating the schema"),
                                QStringLiteral("SELECT COUNT(*) FROM quorrin_schema"));
        if (version.next() && version.value(0).toInt() == 0)
            Run(QStringLiteral("creating the schema"),
                QStringLiteral("INSERT INTO quorrin_schema (version) VALUES (?)"),
                {TProductionStore::kSchemaVersion});
    });
}

QString TProductionStore::DefaultUrl() {
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                            .filePath(QStringLiteral("Quorrin"));
    return QStringLiteral("sqlite:") + QDir(dir).filePath(QStringLiteral("production.sqlite"));
}

std::unique_ptr<TProductionStore> TProductionStore::Open(const QString& url, TStoreUse use) {
    std::unique_ptr<TProductionStore> store(new TProductionStore);
    store->d = std::make_unique<TPrivate>();
    TPrivate& d = *store->d;
    d.Url = MaskedStoreUrl(url);
    d.Connection = QStringLiteral("quorrin-store-%1").arg(gConnections++);
    const TStoreUrl parts = ParseUrl(url);
    d.Sqlite = parts.Sqlite;
    const QString driver = parts.Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EStore(
            QStringLiteral("store %1: Qt's %2 driver is not installed").arg(d.Url, driver));
    QSqlDatabase added = QSqlDatabase::addDatabase(driver, d.Connection);
    if (parts.Sqlite) {
        d.Path = parts.Path;
        // The default store's folder is made on first use; a folder named by hand must exist.
        if (url == DefaultUrl())
            QDir().mkpath(QFileInfo(parts.Path).absolutePath());
        added.setDatabaseName(parts.Path);
        // Stations of one PC wait for each other's short transactions.
        added.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        added.setHostName(parts.Host);
        if (parts.Port > 0)
            added.setPort(parts.Port);
        added.setDatabaseName(parts.Database);
        added.setUserName(parts.User);
        // Without one, libpq takes the password from PGPASSWORD or ~/.pgpass.
        if (!parts.Password.isEmpty())
            added.setPassword(parts.Password);
        // A server that stops answering is given up on: the connection is tested by keepalives
        // and unacknowledged data, statements and lock waits end on the server's side, and the
        // watchdog cuts what none of these ends. The server's notices (a table already there)
        // are no message of this program's.
        std::map<QString, QString> options = {
            {QStringLiteral("connect_timeout"), QStringLiteral("5")},
            {QStringLiteral("keepalives"), QStringLiteral("1")},
            {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
            {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
            {QStringLiteral("keepalives_count"), QStringLiteral("3")},
            {QStringLiteral("tcp_user_timeout"), QStringLiteral("15000")},
            {QStringLiteral("options"),
             QStringLiteral("-c client_min_messages=error -c statement_timeout=15000 "
                            "-c lock_timeout=10000")},
        };
        for (const auto& [key, value] : parts.Parameters)
            options[key] = value;
        QStringList pairs;
        for (const auto& [key, value] : options)
            pairs << key + u'=' + ConnValue(value);
        added.setConnectOptions(pairs.join(u';'));
        d.Watchdog = std::make_unique<TStoreWatchdog>(added.driver(), StoreDeadlineMs());
    }
    QSqlDatabase db = d.Db();
    bool opened = false;
    QStringList tables;
    {
        TArmed armed(d.Watchdog.get());
        opened = db.open();
        if (opened)
            tables = db.tables();
    }
    if (!opened)
        d.Fail(QStringLiteral("cannot open"), db.lastError());

    // The version is read before anything is written: a newer store is left exactly as it is.
    const bool made = tables.contains(QStringLiteral("quorrin_schema"));
    // Another program's database is never taken over: a SQLite file holds one program's tables,
    // and a PostgreSQL database may be shared, but not with tables of the names used here.
    const bool foreign = d.Sqlite ? !tables.isEmpty()
                                  : tables.contains(QStringLiteral("series")) ||
                                        tables.contains(QStringLiteral("units"));
    if (!made && foreign)
        throw EStore(QStringLiteral("store %1 holds another program's tables, not a production "
                                    "record")
                         .arg(d.Url));
    if (made) {
        const int version = store->SchemaVersion();
        if (version > kSchemaVersion)
            throw EStore(QStringLiteral("store %1 has schema version %2, newer than this "
                                        "program's %3: use a newer quorrin-cli")
                             .arg(d.Url)
                             .arg(version)
                             .arg(kSchemaVersion));
    }
    if (d.Sqlite) {
        // One writer and many readers of one PC; every commit synced to the disk.
        d.Run(QStringLiteral("cannot open"), QStringLiteral("PRAGMA journal_mode=WAL"));
        d.Run(QStringLiteral("cannot open"), QStringLiteral("PRAGMA synchronous=FULL"));
        d.Run(QStringLiteral("cannot open"), QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    if (!made)
        d.CreateSchema();
    else if (const int version = store->SchemaVersion();
             version < kSchemaVersion && version >= kOldestSchema && use == TStoreUse::Write)
        d.Upgrade(version);
    d.Version = store->SchemaVersion();
    if (d.Version != kSchemaVersion && !(use == TStoreUse::Read && d.Version >= kOldestSchema))
        throw EStore(QStringLiteral("store %1: schema version %2 is not this program's %3")
                         .arg(d.Url)
                         .arg(store->SchemaVersion())
                         .arg(kSchemaVersion));
    if (d.Sqlite)
        d.RememberFile();
    return store;
}

TProductionStore::~TProductionStore() = default;

int TProductionStore::SchemaVersion() {
    QSqlQuery query = d->Run(QStringLiteral("reading the schema version"),
                             QStringLiteral("SELECT MAX(version) FROM quorrin_schema"));
    return query.next() ? query.value(0).toInt() : 0;
}

void TProductionStore::AddSeries(const TSeries& series) {
    d->InTransaction(QStringLiteral("adding a series"), [&] {
        // The check for an overlapping range and the insert are one step for every station:
        // under PostgreSQL's READ COMMITTED two sessions would both find no overlap and both
        // insert. SQLite's write lock, taken at BEGIN, already serialises them.
        if (!d->Sqlite)
            d->Run(QStringLiteral("adding a series"),
                   QStringLiteral("SELECT pg_advisory_xact_lock(2026121102)"));
        QSqlQuery same =
            d->Run(QStringLiteral("adding a series"),
                   QStringLiteral("SELECT COUNT(*) FROM series WHERE name = ?"), {series.Name});
        if (same.next() && same.value(0).toInt() > 0)
            throw EStoreRefused(QStringLiteral("series %1 is already there").arg(series.Name));
        QSqlQuery overlap =
            d->Run(QStringLiteral("adding a series"),
                   QStringLiteral("SELECT name FROM series WHERE year = ? AND company = ? "
                                  "AND first_number <= ? AND last_number >= ?"),
                   {series.Year, series.Company, series.Last, series.First});
        if (overlap.next())
            throw EStoreRefused(QStringLiteral("series %1 hands out numbers of the same year and "
                                               "company in that range")
                                    .arg(overlap.value(0).toString()));
        d->Run(QStringLiteral("adding a series"),
               QStringLiteral("INSERT INTO series (name, target, year, company, first_number, "
                              "last_number, next_number, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {series.Name, series.Target, series.Year, series.Company, series.First, series.Last,
                series.First, UtcNow()});
    });
}

namespace {

TSeriesState SeriesOf(const QSqlQuery& query) {
    TSeriesState state;
    state.Series.Name = query.value(0).toString();
    state.Series.Target = query.value(1).toInt();
    state.Series.Year = query.value(2).toString();
    state.Series.Company = query.value(3).toString();
    state.Series.First = query.value(4).toInt();
    state.Series.Last = query.value(5).toInt();
    state.Next = query.value(6).toInt();
    return state;
}

const QString kSeriesColumns = QStringLiteral(
    "SELECT name, target, year, company, first_number, last_number, next_number FROM series");

}  // namespace

QList<TSeriesState> TProductionStore::ListSeries() {
    QSqlQuery query = d->Run(QStringLiteral("listing the series"),
                             kSeriesColumns + QStringLiteral(" ORDER BY name"));
    QList<TSeriesState> list;
    while (query.next())
        list << SeriesOf(query);
    return list;
}

TSeriesState TProductionStore::Series(const QString& name) {
    QSqlQuery query = d->Run(QStringLiteral("reading a series"),
                             kSeriesColumns + QStringLiteral(" WHERE name = ?"), {name});
    if (!query.next())
        throw EStoreRefused(QStringLiteral("there is no series %1").arg(name));
    return SeriesOf(query);
}

qint64 TProductionStore::BeginUnit(const TUnitStart& start) {
    const auto orNull = [](const QString& text) {
        return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    };
    return d->InTransaction(QStringLiteral("recording the start of a unit"), [&] {
        QSqlQuery query = d->Run(
            QStringLiteral("recording the start of a unit"),
            QStringLiteral(
                "INSERT INTO units (station, link, slave, started_at, steps, image_file, "
                "image_model, image_sha256, hour_values, board_values, version, job, "
                "job_sha256) VALUES (?, ?, ?, ?, '[]', ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
            {start.Station, start.Link, start.Slave, UtcNow(), orNull(start.ImageFile),
             start.ImageModel >= 0 ? QVariant(start.ImageModel)
                                   : QVariant(QMetaType(QMetaType::Int)),
             orNull(start.ImageSha256), orNull(start.HourValues), orNull(start.BoardValues),
             start.Version, orNull(start.Job), orNull(start.JobSha256)});
        if (!query.next())
            d->Fail(QStringLiteral("recording the start of a unit"), query.lastError());
        return query.value(0).toLongLong();
    });
}

int TProductionStore::TakeNumber(qint64 unit, const QString& seriesName) {
    const QString what = QStringLiteral("taking a number");
    return d->InTransaction(what, [&] {
        // One statement reads and moves the counter: no other station can take the same number
        // between the two.
        QSqlQuery taken = d->Run(what,
                                 QStringLiteral("UPDATE series SET next_number = next_number + 1 "
                                                "WHERE name = ? AND next_number <= last_number "
                                                "RETURNING next_number - 1"),
                                 {seriesName});
        if (!taken.next()) {
            Series(seriesName);  // raises for an unknown series
            throw EStoreRefused(QStringLiteral("series %1 is used up").arg(seriesName));
        }
        const int number = taken.value(0).toInt();
        d->Run(what,
               QStringLiteral("UPDATE units SET series = ?, number = ?, suffix_outcome = 'pending' "
                              "WHERE id = ?"),
               {seriesName, number, unit});
        return number;
    });
}

void TProductionStore::RecordSuffixOutcome(qint64 unit, const QString& outcome) {
    d->Write(QStringLiteral("recording a suffix's outcome"),
             QStringLiteral("UPDATE units SET suffix_outcome = ? WHERE id = ?"), {outcome, unit});
}

void TProductionStore::FinishUnit(qint64 unit, const QJsonArray& steps, int exitStatus) {
    d->Write(
        QStringLiteral("recording the end of a unit"),
        QStringLiteral("UPDATE units SET ended_at = ?, steps = ?, exit_status = ? WHERE id = ?"),
        {UtcNow(), QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact)),
         exitStatus, unit});
}

QList<TUnitRecord> TProductionStore::Records(const TRecordFilter& filter) {
    QString sql = QStringLiteral(
        "SELECT id, series, number, suffix_outcome, station, link, slave, started_at, ended_at, "
        "steps, image_file, image_model, image_sha256, hour_values, board_values, exit_status, "
        "version, %1 FROM units WHERE 1 = 1");
    // A store of the first schema, read as it is, knows no job.
    sql =
        sql.arg(d->Version >= 2 ? QStringLiteral("job, job_sha256") : QStringLiteral("NULL, NULL"));
    QVariantList values;
    if (!filter.SeriesName.isEmpty()) {
        sql += QStringLiteral(" AND series = ?");
        values << filter.SeriesName;
    }
    if (!filter.Since.isEmpty()) {
        sql += QStringLiteral(" AND started_at >= ?");
        values << filter.Since;
    }
    if (!filter.Station.isEmpty()) {
        sql += QStringLiteral(" AND station = ?");
        values << filter.Station;
    }
    if (!filter.Job.isEmpty() && d->Version < 2) {
        sql += QStringLiteral(" AND 1 = 0");
    } else if (!filter.Job.isEmpty()) {
        sql += QStringLiteral(" AND job = ?");
        values << filter.Job;
    }
    if (filter.UnresolvedOnly)
        sql += QStringLiteral(
            " AND (exit_status IS NULL OR suffix_outcome IN ('pending', "
            "'unknown'))");
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery query = d->Run(QStringLiteral("reading the records"), sql, values);
    QList<TUnitRecord> records;
    while (query.next()) {
        TUnitRecord r;
        r.Id = query.value(0).toLongLong();
        r.SeriesName = query.value(1).toString();
        if (!query.value(2).isNull())
            r.Number = query.value(2).toInt();
        r.SuffixOutcome = query.value(3).toString();
        r.Station = query.value(4).toString();
        r.Link = query.value(5).toString();
        r.Slave = query.value(6).toInt();
        r.Started = query.value(7).toString();
        r.Ended = query.value(8).toString();
        r.Steps = QJsonDocument::fromJson(query.value(9).toString().toUtf8()).array();
        r.ImageFile = query.value(10).toString();
        r.ImageModel = query.value(11).isNull() ? -1 : query.value(11).toInt();
        r.ImageSha256 = query.value(12).toString();
        r.HourValues = query.value(13).toString();
        r.BoardValues = query.value(14).toString();
        if (!query.value(15).isNull())
            r.ExitStatus = query.value(15).toInt();
        r.Version = query.value(16).toString();
        r.Job = query.value(17).toString();
        r.JobSha256 = query.value(18).toString();
        records << r;
    }
    return records;
}

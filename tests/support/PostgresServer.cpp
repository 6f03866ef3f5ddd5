/*
 * Runs a throwaway PostgreSQL cluster for tests. The constructor finds the server binaries,
 * creates the cluster with trust authentication and starts it. Run executes each server tool, as
 * the postgres user when running as root, and records failures in FError. Url creates databases on
 * first use, and ListenOnLoopback restarts the server with a TCP port as well. Pause and Resume
 * freeze and thaw the server's processes with signals, and the destructor resumes before stopping,
 * so a paused server can still be shut down.
 */
#include "support/PostgresServer.h"

#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <csignal>

namespace {

// Superuser name passed to initdb and to every client tool and URL.
constexpr const char* kUser = "quorrin";

}  // namespace

// On any failure FStarted stays false and FError says why.
TPostgresServer::TPostgresServer(bool durable) : FDurable(durable) {
    // The first folder that holds initdb wins, 15 before 16.
    for (const char* bin : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"}) {
        if (QFile::exists(QStringLiteral("%1/initdb").arg(QString::fromLatin1(bin)))) {
            FBin = QString::fromLatin1(bin);
            break;
        }
    }
    if (FBin.isEmpty()) {
        FError = QStringLiteral("no PostgreSQL server binaries (postgresql-15)");
        return;
    }
    if (::geteuid() == 0) {
        // The server refuses to run as root; its folder belongs to the postgres user.
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("postgres:postgres"), FDir.path()});
    }
    // Trust authentication lets the client tools connect without a password until RequirePassword
    // changes the rules.
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QString::fromLatin1(kUser), QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return;
    FStarted = Start();
}

TPostgresServer::~TPostgresServer() {
    Resume();
    Stop();
}

// Channels are merged, so FError carries the tool's output and error text together.
bool TPostgresServer::Run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QStringLiteral("%1/%2").arg(FBin, tool);
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), program} +
                          arguments);
    else
        process.start(program, arguments);
    // A tool still running after 60 s counts as a failure, just like a nonzero exit.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        FError = QStringLiteral("%1: %2").arg(tool, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TPostgresServer::Start() {
    // -k puts the socket in the temporary folder; listen_addresses stays empty, so there is no TCP
    // until FTcp is set; the port also names the socket file.
    QString options = QStringLiteral("-k %1 -c listen_addresses='%2' -p %3")
                          .arg(FDir.path(), FTcp ? QStringLiteral("127.0.0.1") : QString())
                          .arg(FPort);
    if (!FDurable)
        options += QStringLiteral(" -F");
    FStarted = Run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")),
                    QStringLiteral("-l"), FDir.filePath(QStringLiteral("server.log")),
                    QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")});
    return FStarted;
}

bool TPostgresServer::Stop() {
    if (!FStarted)
        return true;
    // Immediate mode stops the server at once; FStarted turns false only when pg_ctl succeeded.
    FStarted =
        !Run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
              QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    return !FStarted;
}

QString TPostgresServer::Url(const QString& database) {
    // A database is created only once; a failed createdb is not recorded, so the next call tries
    // again, and the URL is returned either way.
    if (FStarted && !FDatabases.contains(database) &&
        Run(QStringLiteral("createdb"),
            {QStringLiteral("-h"), FDir.path(), QStringLiteral("-p"), QString::number(FPort),
             QStringLiteral("-U"), QString::fromLatin1(kUser), database}))
        FDatabases << database;
    return QStringLiteral("postgresql://%1@localhost:%2/%3?host=%4")
        .arg(QString::fromLatin1(kUser))
        .arg(FPort)
        .arg(database, FDir.path());
}

QString TPostgresServer::ListenOnLoopback(const QString& database) {
    // Creates the database before the restart; it persists in the data folder.
    Url(database);
    QTcpServer probe;
    // Binding port 0 lets the system pick a free port, which is then freed for the server to take.
    if (!probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return QString();
    const int port = probe.serverPort();
    probe.close();
    if (!Stop())
        return QString();
    FPort = port;
    FTcp = true;
    // The restart keeps the socket folder too, since Start still passes -k.
    if (!Start())
        return QString();
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(QString::fromLatin1(kUser))
        .arg(FPort)
        .arg(database);
}

QStringList TPostgresServer::PsqlArguments(const QString& database) const {
    // -X skips startup files, -w never prompts, and -q, -A and -t print bare unaligned rows.
    return {QStringLiteral("-X"),
            QStringLiteral("-w"),
            QStringLiteral("-q"),
            QStringLiteral("-A"),
            QStringLiteral("-t"),
            QStringLiteral("-h"),
            FDir.path(),
            QStringLiteral("-p"),
            QString::number(FPort),
            QStringLiteral("-U"),
            QString::fromLatin1(kUser),
            QStringLiteral("-d"),
            database};
}

QString TPostgresServer::Query(const QString& sql, const QString& database) {
    Url(database);
    QProcess psql;
    // Started directly rather than through Run, so standard output and error stay apart;
    // ON_ERROR_STOP makes failing SQL end with a nonzero exit.
    psql.start(QStringLiteral("%1/psql").arg(FBin),
               PsqlArguments(database) + QStringList{QStringLiteral("-v"),
                                                     QStringLiteral("ON_ERROR_STOP=1"),
                                                     QStringLiteral("-c"), sql});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        FError =
            QStringLiteral("psql: %1").arg(QString::fromLocal8Bit(psql.readAllStandardError()));
        return QString();
    }
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

bool TPostgresServer::Pause() {
    QFile pidFile(FDir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // The first line of postmaster.pid is the postmaster's process id.
    const int postmaster = QString::fromLatin1(pidFile.readLine()).trimmed().toInt();
    if (postmaster <= 0)
        return false;
    // The postmaster first, so that it starts no new backend meanwhile, then its children.
    if (::kill(postmaster, SIGSTOP) != 0)
        return false;
    FPaused << postmaster;
    // Directories under /proc that have no readable stat file are skipped.
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString dir = processes.next();
        QFile stat(dir + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold blanks, the fields after it do not.
        const QByteArray line = stat.readAll();
        // Skips ") " after the last parenthesis: for "123 (postgres: x) S 100 …" the fields are
        // "S", "100", so fields[1] is the parent id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster) {
            const int pid = QFileInfo(dir).fileName().toInt();
            if (::kill(pid, SIGSTOP) == 0)
                FPaused << pid;
        }
    }
    return true;
}

void TPostgresServer::Resume() {
    for (const int pid : FPaused)
        ::kill(pid, SIGCONT);
    FPaused.clear();
}

bool TPostgresServer::RequirePassword(const QString& password) {
    const QStringList psql{
        QStringLiteral("-w"),       QStringLiteral("-h"),   FDir.path(),
        QStringLiteral("-p"),       QString::number(FPort), QStringLiteral("-U"),
        QString::fromLatin1(kUser), QStringLiteral("-d"),   QStringLiteral("postgres"),
        QStringLiteral("-c")};
    // The password is set while trust still lets psql in without one.
    if (!Run(QStringLiteral("psql"),
             psql + QStringList{QStringLiteral("ALTER USER %1 PASSWORD '%2'")
                                    .arg(QString::fromLatin1(kUser), password)}))
        return false;
    QFile hba(FDir.filePath(QStringLiteral("data/pg_hba.conf")));
    // The whole file is replaced by one local rule, so from then on only socket connections with a
    // password are allowed.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all all scram-sha-256\n") < 0 || !hba.flush())
        return false;
    hba.close();
    if (!Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")),
                                        QStringLiteral("reload")}))
        return false;
    // The server rereads its rules a moment later: until then a connection without one passes.
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to 10 s; psql with -w and no password failing is the sign the new
    // rule is active.
    while (!deadline.hasExpired()) {
        if (!Run(QStringLiteral("psql"), psql + QStringList{QStringLiteral("SELECT 1")}))
            return true;
        QThread::msleep(20);
    }
    FError = QStringLiteral("the server did not start asking for a password");
    return false;
}

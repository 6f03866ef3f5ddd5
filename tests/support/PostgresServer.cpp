#include "support/PostgresServer.h"

#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

constexpr const char* kUser = "quorrin";
constexpr int kPort = 5439;  // names the socket file only

}  // namespace

TPostgresServer::TPostgresServer(bool durable) : FDurable(durable) {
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
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QString::fromLatin1(kUser), QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return;
    FStarted = Start();
}

TPostgresServer::~TPostgresServer() {
    Stop();
}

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
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        FError = QStringLiteral("%1: %2").arg(tool, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TPostgresServer::Start() {
    QString options =
        QStringLiteral("-k %1 -c listen_addresses='' -p %2").arg(FDir.path()).arg(kPort);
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
    FStarted =
        !Run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
              QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    return !FStarted;
}

QString TPostgresServer::Url(const QString& database) {
    if (FStarted && !FDatabases.contains(database) &&
        Run(QStringLiteral("createdb"),
            {QStringLiteral("-h"), FDir.path(), QStringLiteral("-p"), QString::number(kPort),
             QStringLiteral("-U"), QString::fromLatin1(kUser), database}))
        FDatabases << database;
    return QStringLiteral("postgresql://%1@localhost:%2/%3?host=%4")
        .arg(QString::fromLatin1(kUser))
        .arg(kPort)
        .arg(database, FDir.path());
}

bool TPostgresServer::RequirePassword(const QString& password) {
    const QStringList psql{
        QStringLiteral("-w"),       QStringLiteral("-h"),   FDir.path(),
        QStringLiteral("-p"),       QString::number(kPort), QStringLiteral("-U"),
        QString::fromLatin1(kUser), QStringLiteral("-d"),   QStringLiteral("postgres"),
        QStringLiteral("-c")};
    if (!Run(QStringLiteral("psql"),
             psql + QStringList{QStringLiteral("ALTER USER %1 PASSWORD '%2'")
                                    .arg(QString::fromLatin1(kUser), password)}))
        return false;
    QFile hba(FDir.filePath(QStringLiteral("data/pg_hba.conf")));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all all scram-sha-256\n") < 0 || !hba.flush())
        return false;
    hba.close();
    if (!Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")),
                                        QStringLiteral("reload")}))
        return false;
    // The server rereads its rules a moment later: until then a connection without one passes.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!Run(QStringLiteral("psql"), psql + QStringList{QStringLiteral("SELECT 1")}))
            return true;
        QThread::msleep(20);
    }
    FError = QStringLiteral("the server did not start asking for a password");
    return false;
}

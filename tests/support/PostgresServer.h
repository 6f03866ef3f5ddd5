#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the tests' own: a fresh cluster in a temporary folder, reached only
// through a socket in that folder (no TCP port), never the machine's server. As root it runs as
// the postgres user, which PostgreSQL requires. Stopped and removed with the object.
class TPostgresServer {
public:
    // fsync off makes the tests fast; a benchmark wants it on.
    explicit TPostgresServer(bool durable = false);
    ~TPostgresServer();
    TPostgresServer(const TPostgresServer&) = delete;
    TPostgresServer& operator=(const TPostgresServer&) = delete;

    bool Started() const { return FStarted; }
    QString Error() const { return FError; }
    // The store URL of a database of this server, created on first use.
    QString Url(const QString& database = QStringLiteral("quorrin"));
    QString SocketFolder() const { return FDir.path(); }

    bool Stop();
    bool Start();
    // Restarts the server listening on a free TCP port of 127.0.0.1 as well; the URL of a
    // database over TCP, or empty when it could not.
    QString ListenOnLoopback(const QString& database = QStringLiteral("quorrin"));
    // Runs SQL with psql as the test's user and returns what it printed (unaligned, tuples only).
    QString Query(const QString& sql, const QString& database = QStringLiteral("quorrin"));
    // psql's arguments for a session of the test's own (on standard input).
    QStringList PsqlArguments(const QString& database = QStringLiteral("quorrin")) const;
    // Stops (SIGSTOP) and continues the server's processes: a server that no longer answers
    // and closes nothing. The destructor continues a paused server before stopping it.
    bool Pause();
    void Resume();
    // From now on the server asks for this password on every connection.
    bool RequirePassword(const QString& password);

private:
    bool Run(const QString& tool, const QStringList& arguments);

    QTemporaryDir FDir;
    QString FBin;
    bool FDurable;
    bool FStarted = false;
    QString FError;
    QStringList FDatabases;
    int FPort = 5439;  // names the socket file, and the TCP port when there is one
    bool FTcp = false;
    QList<int> FPaused;
};

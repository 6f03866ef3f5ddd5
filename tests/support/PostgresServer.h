#pragma once

#include <QString>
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
};

#pragma once

#include "DataPacket.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;

// One database behind the server: a SQLite file or a PostgreSQL URL
// (postgresql://user:password@host:port/dbname). QtSql connections belong to the thread that opened
// them, so every thread that serves requests gets its own connection, opened on first use and
// closed when the thread ends. The object itself is shared and thread-safe.
class TDatabase
{
public:
    explicit TDatabase(const QString &location);
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    const QString &Location() const { return m_location; }
    bool IsPostgres() const { return m_postgres; }
    // Whether the location names a PostgreSQL URL rather than a SQLite file.
    static bool IsPostgresLocation(const QString &location);

    // This thread's connection, opened if needed; raises EAppServerError when it cannot open.
    QSqlDatabase Connection();
    // SQLite only: this thread's second connection, opened with query_only, for client SQL.
    QSqlDatabase QueryOnlyConnection();
    // Closes this thread's connections (the next use reopens them).
    void CloseConnection();

    // Runs one statement without parameters; raises EAppServerError with the driver's message.
    void Exec(const QString &sql);
    // Runs a statement with positional '?' placeholders; raises EAppServerError on failure.
    QSqlQuery Run(const QString &sql, const QVariantList &values = {});
    // The same on a query of this thread's connection; false (and the database's message) on failure.
    bool Execute(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error);

    // Values as the database stores them: date-times as text "yyyy-MM-dd HH:mm:ss.zzz" on both
    // backends (SQLite has no date type; PostgreSQL parses the text into its TIMESTAMP).
    static QVariant ToDb(const QVariant &value);
    // A value read back, converted to the declared field type (dates from SQLite arrive as text).
    static QVariant FromDb(const QVariant &value, TFieldType type);
    static QDateTime ParseDateTime(const QString &text);
    static QString DateTimeText(const QDateTime &value);

private:
    QSqlDatabase Use(bool queryOnly);
    QSqlDatabase Open(const QString &name, bool queryOnly);

    QString m_location;
    bool m_postgres = false;
    quint64 m_id = 0;
};

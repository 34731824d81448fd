#pragma once

#include "DataPacket.h"
#include "EDatabaseLost.h"

#include <QSqlDatabase>
#include <QSet>
#include <QString>
#include <QVariant>
#include <atomic>

class QSqlQuery;

// One database behind the server: a SQLite file or a PostgreSQL URL
// (postgresql://user:password@host:port/dbname). QtSql connections belong to the thread that opened
// them, so every thread that serves requests gets its own connections, opened on first use and
// closed when the thread ends. The object itself is shared and thread-safe.
//
// Each thread has two connections. The server's own sees everything (schema, sign-in, key
// counters, attachments, admin commands). The user's connection is the one the database restricts
// to the companies of the request running on the thread (between BeginUser and EndUser, which
// TUserScope pairs): on PostgreSQL it signs in as the database's users' role, whose row policies
// read the request's companies from a table only the server writes, and which has no rights on the
// server's tables; on SQLite a TSqliteGuard sits on it. While a request runs, Connection() is the
// user's connection.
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

    // This thread's connection for what runs now (the user's during a request, else the server's),
    // opened if needed; raises EAppServerError when it cannot open.
    QSqlDatabase Connection();
    QSqlDatabase OwnerConnection();
    // Closes this thread's connections (the next use reopens them).
    void CloseConnection();
    // Runs a request: first closes this thread's connections the database has dropped since their
    // last use (they reopen at their next use); then, when the request meets a lost connection
    // (EDatabaseLost: raised by every statement but a COMMIT, whose outcome would be unknown),
    // reopens the connections and runs the request once more. The transaction the loss cut short
    // was rolled back by the database. Nested calls run their request once, inside the outer one.
    template <class F> auto Request(F &&request) -> decltype(request());
    // Whether a connection of this thread has been dropped by the database.
    static bool IsLost(const QSqlDatabase &db);

    // The request's companies: until EndUser, Connection() is the user's connection limited to them.
    // The set must outlive the scope.
    void BeginUser(const QSet<int> *companies);
    void EndUser();
    // What runs next on the user's connection: the server's statements (None) or a client's text,
    // read-only or allowed to write the module's tables. Back to None after the client's
    // transaction ended, anything the client's text set for the session is reset.
    enum class TClientMode { None, Read, Write };
    void SetClientStatement(TClientMode mode);
    // Limits of a client's text (client SQL, EjecutarSql): its running time on both databases, and
    // the rows and bytes (of the values as the database hands them out) a client query may answer.
    // Set before serving; defaults 30 s, 100 000 rows and 64 MiB.
    void SetClientLimits(int milliseconds, int maxRows, qint64 maxBytes);
    int ClientMilliseconds() const { return m_clientMilliseconds.load(); }
    int ClientMaxRows() const { return m_clientMaxRows.load(); }
    qint64 ClientMaxBytes() const { return m_clientMaxBytes.load(); }
    // PostgreSQL: the role of the users' connections (one per database).
    QString UserRole() const;

    // Runs one statement without parameters; raises EAppServerError with the driver's message.
    void Exec(const QString &sql);
    // Runs a statement with positional '?' placeholders; raises EAppServerError on failure.
    QSqlQuery Run(const QString &sql, const QVariantList &values = {});
    // The rows of a server's read asked again and again (a session at every request): on SQLite
    // through the statement kept for the connection, values as SQLite stored them.
    QList<QVariantList> Rows(const QString &sql, const QVariantList &values = {});
    // SQLite: a stamp of what this thread's connection reads now. It differs from every earlier one
    // once anything was committed since, by this connection or any other of any process, or once a
    // connection was closed: rows read under an unchanged stamp are the rows of now. Empty on
    // PostgreSQL, which has no such counter (read afresh).
    QByteArray ContentStamp();
    // The same on a query of this thread's connection; false (and the database's message) on failure.
    // affected: rows written, counting on SQLite those written behind a user's views.
    bool Execute(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error,
                 int *affected = nullptr);

    // Values as the database stores them: date-times as text "yyyy-MM-dd HH:mm:ss.zzz" on both
    // backends (SQLite has no date type; PostgreSQL parses the text into its TIMESTAMP).
    static QVariant ToDb(const QVariant &value);
    // A value read back, converted to the declared field type (dates from SQLite arrive as text).
    static QVariant FromDb(const QVariant &value, TFieldType type);
    // What a user is told, on both databases, when the database refuses an access or a query runs too long.
    static QString ForbiddenMessage();
    static QString TimeoutMessage();
    static QString TooManyRowsMessage(int maxRows);
    static QString TooLargeMessage(qint64 maxBytes);
    static QString DateTimeText(const QDateTime &value);

private:
    void DropLostConnections();
    // The depth of Request calls on this thread.
    static int &RequestDepth();
    QSqlDatabase UserConnection();
    QSqlDatabase Open(const QString &name, bool user);

    QString m_location;
    bool m_postgres = false;
    quint64 m_id = 0;
    std::atomic<int> m_clientMilliseconds{30000};
    std::atomic<int> m_clientMaxRows{100000};
    std::atomic<qint64> m_clientMaxBytes{qint64(64) << 20};
};

template <class F> auto TDatabase::Request(F &&request) -> decltype(request())
{
    if (RequestDepth() > 0)
        return request();
    struct SDepth
    {
        SDepth() { ++RequestDepth(); }
        ~SDepth() { --RequestDepth(); }
    };
    DropLostConnections();
    try {
        SDepth depth;
        return request();
    } catch (const EDatabaseLost &) {
        CloseConnection();
    }
    SDepth depth;
    return request();
}

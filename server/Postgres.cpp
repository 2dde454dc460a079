// SPDX-License-Identifier: GPL-3.0-or-later
#include "Postgres.h"

#include "Metadata.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>

namespace pg {

namespace {

// Seconds to reach the server, and to hear back from it on a connection
// whose far end vanished; a statement may run this long before the server
// cancels it.
constexpr const char* connectTimeout = "3";
// libpq reads this value in milliseconds, while connect_timeout above is in whole seconds; both
// are handed over as strings.
constexpr const char* tcpUserTimeoutMs = "5000";
// Set once for the session, so it holds for each later statement on the connection. A statement
// cut off by it fails with SQLSTATE 57014, which isPassing() counts as passing.
constexpr const char* statementTimeout = "SET statement_timeout = 5000";
// How long others fail at once after a connection could not be made.
constexpr auto downPause = std::chrono::milliseconds(500);

// libpq messages end in a newline and may run on with detail lines; only the first goes into an
// exception's text. A null message gives an empty string.
std::string firstLine(const char* message) {
    std::string text = message ? message : "";
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Classes of SQLSTATE that tell of a passing condition rather than a fault
// of the statement: connection exceptions, conflicts, lack of resources,
// operator intervention (shutdown, statement time-out).
bool isPassing(const char* state) {
    // An error without a SQLSTATE was raised by libpq itself and not by the server, as when the
    // connection broke, so it counts as passing.
    if (!state)
        return true;
    // The first two characters are the class: 40001 (serialization failure) passes, 23505 (unique
    // violation) does not.
    const std::string code = state;
    return code.starts_with("08") || code.starts_with("40") || code.starts_with("53") ||
           code.starts_with("57");
}

} // namespace

// PQclear ignores null, so a Result that was moved from frees nothing here.
Result::~Result() {
    PQclear(m_result);
}

int Result::rows() const {
    return PQntuples(m_result);
}

bool Result::isNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}

// A NULL column reads as an empty string; isNull() tells the two apart.
std::string Result::text(int row, int column) const {
    return std::string(PQgetvalue(m_result, row, column),
                       std::size_t(PQgetlength(m_result, row, column)));
}

// Works because exec() asks for results in text format. A NULL column is empty text and so reads
// as 0.
long long Result::integer(int row, int column) const {
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}

// The destructor does not run when a constructor throws, so each failing path below has to finish
// m_conn itself before it throws.
Connection::Connection(const std::string& uri) {
    // Ours first: whatever the URI says wins.
    const char* keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname",
                              nullptr};
    const char* values[] = {connectTimeout, tcpUserTimeoutMs, "tavik-upload-server", uri.c_str(),
                            nullptr};
    // The final 1 makes libpq expand the dbname value as a connection URI; with 0 the whole URI
    // would be taken for the name of a database.
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (!m_conn)
        throw StoreUnavailable("the database: out of memory");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // Copied out first, because the message belongs to the connection that PQfinish frees.
        const std::string message = firstLine(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        throw StoreUnavailable("cannot reach the database: " + message);
    }
    // Notices ("already exists, skipping") are no news for an operator.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    PGresult* set = PQexec(m_conn, statementTimeout);
    const bool ok = PQresultStatus(set) == PGRES_COMMAND_OK;
    PQclear(set);
    if (!ok) {
        const std::string message = firstLine(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        throw StoreUnavailable("the database: " + message);
    }
}

Connection::~Connection() {
    PQfinish(m_conn);
}

// A live connection still inside a transaction block, failed or merely open, does not count as
// usable: its next user would run inside that transaction.
bool Connection::isUsable() const {
    return PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
}

// Takes one of three paths: a named statement is prepared and then executed, unnamed SQL without
// parameters goes as a simple query, and the rest as a parameterised query. The pointers in
// `values` borrow from `params`, which outlives the call.
Result Connection::exec(const std::string& sql, const std::vector<std::string>& params,
                        const char* name) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& param : params)
        values.push_back(param.c_str());
    PGresult* raw = nullptr;
    if (name) {
        // The name alone is the key: a second call with the same name runs the SQL prepared first,
        // whatever `sql` holds then. A name must therefore stand for one SQL text.
        if (!m_prepared.contains(name)) {
            PGresult* prepared = PQprepare(m_conn, name, sql.c_str(), int(params.size()), nullptr);
            const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            // This points into `prepared`, so it has to be judged before PQclear below.
            const char* state = PQresultErrorField(prepared, PG_DIAG_SQLSTATE);
            const std::string message = firstLine(PQerrorMessage(m_conn));
            const bool passing = isPassing(state) || PQstatus(m_conn) != CONNECTION_OK;
            PQclear(prepared);
            if (!ok) {
                if (passing)
                    throw StoreUnavailable("the database: " + message);
                throw std::runtime_error("the database: " + message);
            }
            // Recorded only after success, so a statement that failed to prepare is prepared
            // afresh at the next call.
            m_prepared.insert(name);
        }
        raw = PQexecPrepared(m_conn, name, int(values.size()), values.data(), nullptr, nullptr, 0);
    } else if (params.empty()) {
        // The simple protocol, which takes several statements at once.
        raw = PQexec(m_conn, sql.c_str());
    } else {
        raw = PQexecParams(m_conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0);
    }
    // Owned from here on, so the throws below free it too.
    Result result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    const std::string message = firstLine(PQerrorMessage(m_conn));
    if (!raw || PQstatus(m_conn) != CONNECTION_OK ||
        isPassing(PQresultErrorField(raw, PG_DIAG_SQLSTATE)))
        throw StoreUnavailable("the database: " + message);
    throw std::runtime_error("the database: " + message);
}

Pool::Pool(std::string uri, std::size_t size, std::chrono::milliseconds wait)
    : m_uri(std::move(uri)), m_size(size), m_wait(wait) {}

Pool::~Pool() = default;

// Idle and leased connections together never exceed m_size: a new one is made only when none is
// idle and m_out is below m_size. With a size of 4, three out and one idle, the next caller gets
// the idle one and the one after that waits.
Pool::Lease Pool::acquire() {
    std::unique_lock lock(m_mutex);
    if (!m_returned.wait_for(lock, m_wait, [this] { return !m_idle.empty() || m_out < m_size; }))
        throw StoreUnavailable("every database connection is busy");
    ++m_out;
    if (!m_idle.empty()) {
        std::unique_ptr<Connection> connection = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The pause stops new connections only; an idle one was already handed out above.
    if (std::chrono::steady_clock::now() < m_downUntil) {
        // Gives back the place counted above and wakes a waiter, which would otherwise sleep on
        // although a place is free.
        --m_out;
        m_returned.notify_one();
        throw StoreUnavailable("cannot reach the database");
    }
    // Connecting takes a while; others may lease idle connections meanwhile.
    lock.unlock();
    // The place is already counted in m_out, so others cannot pass m_size while the lock is open.
    // If connecting throws, no Lease exists to call giveBack(), and the count is undone by hand.
    try {
        return Lease(*this, std::make_unique<Connection>(m_uri));
    } catch (...) {
        lock.lock();
        --m_out;
        m_downUntil = std::chrono::steady_clock::now() + downPause;
        m_returned.notify_one();
        throw;
    }
}

// Runs from the Lease destructor. The place is freed whether or not the connection is kept, so a
// dropped one makes room for a new one.
void Pool::giveBack(std::unique_ptr<Connection> connection) {
    {
        const std::lock_guard lock(m_mutex);
        --m_out;
        // One left inside a transaction by an exception, or lost, is not reused.
        if (connection && connection->isUsable())
            m_idle.push_back(std::move(connection));
    }
    m_returned.notify_one();
}

// `error` is written only when the answer is false.
bool checkUri(const std::string& uri, std::string& error) {
    if (!uri.starts_with("postgresql://") && !uri.starts_with("postgres://")) {
        error = "--database needs a postgresql:// URI";
        return false;
    }
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &message);
    if (!options) {
        // libpq's message may quote the URI, password and all.
        PQfreemem(message);
        error = "--database is not a URI that libpq understands";
        return false;
    }
    bool hasPassword = false;
    // The array ends at an entry with a null keyword. Only options named in the URI have a value
    // here, so a password from PGPASSWORD does not count, nor does an empty one.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val && *option->val)
            hasPassword = true;
    }
    PQconninfoFree(options);
    if (hasPassword) {
        error = "--database must not hold the password (the process list shows it): "
                "put it in PGPASSWORD or ~/.pgpass";
        return false;
    }
    return true;
}

} // namespace pg

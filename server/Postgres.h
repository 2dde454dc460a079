// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

// A small wrapper of libpq: results and connections that free themselves,
// and a bounded pool. Failures that may pass (the server down, restarting,
// too slow, a connection lost, a serialization conflict) throw
// StoreUnavailable; the rest std::runtime_error. No message ever carries the
// connection URI, which may hold a password.
namespace pg {

class Result final {
public:
    explicit Result(pg_result* result) : m_result(result) {}
    ~Result();
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result& operator=(Result&&) = delete;
    Result(const Result&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    long long integer(int row, int column) const;
    // "t" for a boolean column that is true.
    bool boolean(int row, int column) const { return text(row, column) == "t"; }

private:
    pg_result* m_result = nullptr;
};

class Connection final {
public:
    // Connects to `uri` (a libpq URI), giving up after a few seconds; a
    // statement that runs too long is cancelled by the server.
    explicit Connection(const std::string& uri);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs `sql` with text parameters $1, $2, ...; with a `name`, prepared
    // once for this connection and reused.
    Result exec(const std::string& sql, const std::vector<std::string>& params = {},
                const char* name = nullptr);
    // False once the connection is lost; it is then dropped, not reused.
    bool isUsable() const;

private:
    pg_conn* m_conn = nullptr;
    std::set<std::string> m_prepared;
};

// Up to `size` connections, made when first needed and remade after one is
// lost. A caller waits at most `wait` for one, then hears StoreUnavailable;
// after a failed connect, others fail at once for a moment rather than each
// wait out its own time-out.
class Pool final {
public:
    Pool(std::string uri, std::size_t size, std::chrono::milliseconds wait);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // One connection, given back when the lease ends.
    class Lease final {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> connection)
            : m_pool(pool), m_connection(std::move(connection)) {}
        ~Lease() { m_pool.giveBack(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return m_connection.get(); }
        Connection& operator*() { return *m_connection; }

    private:
        Pool& m_pool;
        std::unique_ptr<Connection> m_connection;
    };
    Lease acquire();

private:
    void giveBack(std::unique_ptr<Connection> connection);

    const std::string m_uri;
    const std::size_t m_size;
    const std::chrono::milliseconds m_wait;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::size_t m_out = 0; // leased, or being connected
    std::chrono::steady_clock::time_point m_downUntil;
};

// True when `uri` is one libpq understands; `error` says why not, and
// whether it names a password (which belongs in PGPASSWORD or ~/.pgpass).
bool checkUri(const std::string& uri, std::string& error);

} // namespace pg

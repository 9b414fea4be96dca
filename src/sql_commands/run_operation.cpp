/*
 * Carries a named operation from the call to its result. Both run functions filter the
 * identifiers, let check_call gate, render and find the pool, then take a connection and step its
 * cached statement with the parameters bound. Selects return JSON text and executes a change
 * count. Two guard objects clean up on each way out: TransactionWatch reports to the connection,
 * then StatementReset readies the statement for reuse. Errors travel as text, and the first one
 * ends the call.
 */
#include "sql_commands/run_operation.h"

#include "database/pool_map.h"
#include "sql_commands/binding.h"

namespace kestrow::sql_commands {
namespace {

// Leaves a cached statement reset and unbound for its next user, whatever happened to this run.
struct StatementReset {
    sqlite3_stmt* statement;
    // Clearing matters beyond the next run's NULLs: text parameters are bound without a copy, so
    // old bindings would keep pointing into the caller's JSON.
    ~StatementReset() {
        if (statement != nullptr) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
};

// Tells the connection how its statement's run left the transaction, on every way out of the run.
struct TransactionWatch {
    database::Connection& connection;
    sqlite3_stmt* statement;
    // Read when the guard is created, so the guard must exist before the first step. It uses
    // connection, which is declared above it and therefore set first.
    bool was_in_transaction = connection.in_transaction();
    ~TransactionWatch() { connection.after_statement(statement, was_in_transaction); }
};

// What a call needs after its checks: the finished SQL and a shared hold on the pool, which keeps
// the pool alive during the run.
struct Prepared {
    std::shared_ptr<database::ConnectionPool> pool;
    std::string sql;
    bool own_connection = false;
};

// Gates before it looks up the pool, so an unknown operation is reported even when the database is
// unknown too.
std::expected<Prepared, std::string> check_call(DatabasePools& pools, const OperationCall& call,
                                                OperationKind kind, const IdentifierMap& identifiers) {
    // The gate and the renderer get the same count, so the marks written match the number that was
    // checked. Anything but a list counts as 0, and bind_all then binds nothing.
    const std::size_t param_count = call.params.is_array() ? call.params.size() : 0;
    auto entry = gate_operation(call.operation, kind, identifiers, param_count);
    if (!entry) return std::unexpected(entry.error());
    auto sql = render_operation_sql(**entry, identifiers, param_count);
    if (!sql) return std::unexpected(sql.error());
    auto pool = database::lookup_pool(pools, call.db);
    if (!pool) return std::unexpected(pool.error());
    return Prepared{std::move(*pool), std::move(*sql), (*entry)->own_connection};
}

std::expected<void, std::string> bind_all(sqlite3* db, sqlite3_stmt* statement,
                                          const nlohmann::json& params) {
    if (!params.is_array()) return {};
    // Marks without a parameter stay NULL (the bindings were cleared); extra parameters are ignored.
    const int marks = sqlite3_bind_parameter_count(statement);
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const auto& value : params) {
        if (index > marks) break;
        if (bind_json_param(statement, index, value) != SQLITE_OK)
            return std::unexpected(database::sql_error_text(db));
        ++index;
    }
    return {};
}

}  // namespace

// Drops values that are not text, so a slot given as a number is later reported by the gate as
// missing. Anything but an object gives an empty map.
IdentifierMap identifier_map(const nlohmann::json& identifiers) {
    IdentifierMap map;
    if (!identifiers.is_object()) return map;
    for (const auto& [key, value] : identifiers.items()) {
        if (value.is_string()) map.emplace(key, value.get<std::string>());
    }
    return map;
}

// Runs one statement to its end and collects the rows in a single string. An error in the middle
// discards the rows read so far.
std::expected<std::string, std::string> select_rows(database::Connection& connection, const std::string& sql,
                                                    const nlohmann::json& params) {
    sqlite3* db = connection.handle();
    auto statement = connection.cached_statement(sql);
    if (!statement) return std::unexpected(statement.error());
    // SQLite prepares no statement from text that holds only blanks or comments; that counts as no
    // rows.
    if (*statement == nullptr) return std::string("[]");
    // Created before admit and bind_all, so a refusal or a failed binding also leaves the cached
    // statement clean.
    StatementReset reset{*statement};
    if (auto admitted = connection.admit(*statement); !admitted) return std::unexpected(admitted.error());
    if (auto bound = bind_all(db, *statement, params); !bound) return std::unexpected(bound.error());

    const RowWriter writer(*statement);
    // Declared after reset and so destroyed before it: the connection hears about the run while
    // the statement has not been reset yet.
    const TransactionWatch watch{connection, *statement};
    std::string out = "[";
    bool first = true;
    for (;;) {
        const int rc = sqlite3_step(*statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return std::unexpected(database::sql_error_text(db));
        if (!first) out.push_back(',');
        first = false;
        writer.append_row(out);
    }
    out.push_back(']');
    return out;
}

std::expected<std::string, std::string> run_select(DatabasePools& pools, const OperationCall& call) {
    const IdentifierMap identifiers = identifier_map(call.identifiers);
    auto prepared = check_call(pools, call, OperationKind::Select, identifiers);
    if (!prepared) return std::unexpected(prepared.error());
    // The flagged operations run on the connection the pool keeps for them; the others borrow one
    // with acquire.
    if (prepared->own_connection) {
        return prepared->pool->on_own_connection([&](database::Connection& connection) {
            return select_rows(connection, prepared->sql, call.params);
        });
    }
    auto connection = prepared->pool->acquire();
    if (!connection) return std::unexpected(connection.error());
    return select_rows(**connection, prepared->sql, call.params);
}

// Follows the same steps as a select but throws away any rows, and it does not look at
// own_connection.
std::expected<std::int64_t, std::string> run_execute(DatabasePools& pools, const OperationCall& call) {
    const IdentifierMap identifiers = identifier_map(call.identifiers);
    auto prepared = check_call(pools, call, OperationKind::Execute, identifiers);
    if (!prepared) return std::unexpected(prepared.error());
    auto connection = prepared->pool->acquire();
    if (!connection) return std::unexpected(connection.error());
    sqlite3* db = (*connection)->handle();
    auto statement = (*connection)->cached_statement(prepared->sql);
    if (!statement) return std::unexpected(statement.error());
    if (*statement != nullptr) {
        StatementReset reset{*statement};
        if (auto admitted = (*connection)->admit(*statement); !admitted)
            return std::unexpected(admitted.error());
        if (auto bound = bind_all(db, *statement, call.params); !bound) return std::unexpected(bound.error());
        const TransactionWatch watch{**connection, *statement};
        // Starts as SQLITE_ROW so that the loop steps at least once. Rows, such as those of a
        // RETURNING clause, are stepped over until the statement is done.
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(*statement);
        if (rc != SQLITE_DONE) return std::unexpected(database::sql_error_text(db));
    }
    // Read after both guards have finished but while the connection is still held, so no other
    // borrower's statement can change the count first.
    return static_cast<std::int64_t>(sqlite3_changes64(db));
}

}  // namespace kestrow::sql_commands

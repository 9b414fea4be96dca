// Test support for the schema migrations: reads operations/migrations/ as the generator does, applies
// the statements on a raw SQLite connection with the desktop runner's skip rules, and turns a database's
// schema into the normalised text that tests/fixtures/schema/schema.txt holds.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite_owners.h"

namespace kestrow::migrations_test {

struct Migration {
    std::string name;
    std::string sql;  // the file's text, exactly as the interface's list holds it
};

// The 70 migrations in run order.
std::vector<Migration> read_migrations(const std::filesystem::path& dir);

// Statement pieces as written: split at every ";", trimmed, empty pieces dropped.
std::vector<std::string> split_statements(std::string_view sql);

// A piece as registered: "--" comments removed, runs of white space collapsed to one space.
std::string registered_form(std::string_view piece);

using platform::SqliteHandle;

// Opens (creating when missing) with foreign keys on, as the host's pool does.
SqliteHandle open_database(const std::filesystem::path& path);

// Runs one statement to its end; the error message when it fails.
std::optional<std::string> execute(sqlite3* db, const std::string& sql);

// Runs a script of several statements (fixtures).
std::optional<std::string> execute_script(sqlite3* db, const std::string& sql);

struct ApplyOutcome {
    std::size_t applied = 0;
    std::vector<std::string> warnings;
    std::optional<std::string> failure;  // the runner's failure text
};

// Applies migrations [from, to) that _migrations has not recorded, with the desktop skip rules.
ApplyOutcome apply_migrations(sqlite3* db, const std::vector<Migration>& list, std::size_t from,
                              std::size_t to);

// The schema as normalised text: tables, views and full-text tables sorted by name, each with its columns,
// checks, foreign keys and indexes. FTS5's own shadow tables are left out.
std::string schema_dump(sqlite3* db);

// Runs the queries of an expectation file and returns the differences (empty when all match).
std::string check_expectations(sqlite3* db, const std::string& expectations);

// Every row of every ordinary table (virtual tables and their shadows left out), one line each:
// the table's name, a tab and the row as a JSON object; blobs as hexadecimal text.
std::string table_rows_dump(sqlite3* db);

// Rows of one query, columns joined by "|" and NULL written as NULL.
std::vector<std::string> query_rows(sqlite3* db, const std::string& sql);

std::string read_text(const std::filesystem::path& path);

}  // namespace kestrow::migrations_test

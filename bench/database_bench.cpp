// Two ratios: the dispatcher's db_select of 1,000 rows of 20 columns and single-row db_execute
// inserts, each against a hand-written SQLite loop that produces the same JSON, measured in the same
// process in alternating rounds, over five runs. Goals: at most 1.5x for the select, at most 2x for
// the inserts.

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/json_reader.h"
#include "app/task_runtime.h"
#include "database/connection.h"
#include "database/pool_map.h"
#include "results.h"
#include "sql_commands/binding.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 1000;
constexpr int kColumns = 20;
// Rounds and inserts must divide evenly by kRuns: 60 / 5 gives 12 select rounds a run and 10,000 /
// 5 gives 2,000 inserts. The second figure is also written out in the goal's name at the end of
// main.
constexpr int kSelectRounds = 60;
constexpr int kInserts = 10'000;
// The rounds and chunks above fall into this many runs, each with its own ratio.
constexpr int kRuns = 5;
constexpr const char* kTarget = "sqlite:bench.db";

// Ends the whole process on failure, so callers carry on without an error path.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "database_bench: %s\n", what);
        std::exit(1);
    }
}

// The context holds raw pointers to this object's own app and pools, so a Host has to stay where
// it was built: a copied or moved one would still point into the first.
struct Host {
    kestrow::AppHandle app;
    std::shared_ptr<DatabasePools> pools = kestrow::database::create_database_pools();
    kestrow::CommandContext context;

    explicit Host(std::filesystem::path folder) {
        app.data_folder = [folder]() -> std::expected<std::filesystem::path, std::string> { return folder; };
        context.app = &app;
        context.pools = pools.get();
    }

    // JSON text in, JSON text out, through the real dispatcher and its task runtime.
    kestrow::JsonReply call(const char* command, const std::string& args_json) {
        auto parsed = kestrow::read_json_tracking_duplicates(args_json);
        check(parsed.has_value(), "bad arguments");
        // Turns the asynchronous reply into a blocking call: the callback fills the promise and
        // get() waits for it. The callback refers to this local promise, so the function must not
        // return before the reply has come.
        std::promise<kestrow::JsonReply> done;
        auto reply = done.get_future();
        kestrow::Invocation invocation;
        invocation.command = command;
        invocation.args = std::move(parsed->value);
        invocation.duplicates = std::move(parsed->duplicates);
        invocation.context = context;
        invocation.reply = [&done](kestrow::JsonReply r) { done.set_value(std::move(r)); };
        // An invocation that is not accepted stops the program here, rather than leaving get()
        // waiting for a reply.
        check(kestrow::invoke_handler(std::move(invocation)), "command not handled");
        return reply.get();
    }
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "database_bench: %s\n", error);
        std::exit(1);
    }
}

// Writes integers as they are and doubles in their shortest exact form, which drops the point from
// whole values. Such a double gets ".0" back so that it still reads as a real: 3.0 becomes "3" and
// then "3.0", while 3.25 and 1e+30 stay unchanged.
void append_number(std::string& out, sqlite3_stmt* s, int column) {
    char buffer[32];
    if (sqlite3_column_type(s, column) == SQLITE_INTEGER) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer,
                               static_cast<long long>(sqlite3_column_int64(s, column)));
        out.append(buffer, r.ptr);
        return;
    }
    auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(s, column));
    std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    out.append(text);
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// The baseline: one prepared statement, columns sorted once, each value written by its type.
std::string raw_select(sqlite3* db, sqlite3_stmt* s) {
    // Pairs each name with its position in the statement, so sorting by name fixes the key order
    // while values are still read from the right column. The order matters because main compares
    // this text byte for byte with the host's reply.
    std::vector<std::pair<std::string, int>> columns;
    for (int i = 0; i < sqlite3_column_count(s); ++i) columns.emplace_back(sqlite3_column_name(s, i), i);
    std::sort(columns.begin(), columns.end());
    std::vector<std::string> keys;
    // Keys are escaped once per call, with the colon attached, so the row loop only appends them.
    for (const auto& [name, index] : columns) {
        std::string key;
        kestrow::sql_commands::append_json_string(key, name);
        keys.push_back(key + ":");
    }
    std::string out = "[";
    bool first_row = true;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (!first_row) out.push_back(',');
        first_row = false;
        out.push_back('{');
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k != 0) out.push_back(',');
            out += keys[k];
            const int c = columns[k].second;
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL:
                    out += "null";
                    break;
                case SQLITE_TEXT:
                    kestrow::sql_commands::append_json_string(
                        out, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                              static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
                    break;
                default:
                    append_number(out, s, c);
            }
        }
        out.push_back('}');
    }
    // The loop ends on any code but SQLITE_ROW, so this tells a finished result from an error
    // midway. The reset that follows lets the next round run the same statement again.
    check(rc == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(s);
    out.push_back(']');
    return out;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-bench-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    const std::filesystem::path folder = pattern;
    // Declared outside the block so that it outlives it: the host and the raw connection are
    // destroyed at the closing brace, before the folder is removed.
    bool written = false;
    {
        Host host(folder);
        check(host.call("load_database", R"({"connectionTarget":"sqlite:bench.db"})").ok,
              "load_database failed");

        // The host's own flags: the default serialized mode would take a mutex on every column read
        // and make the baseline slower than a pooled connection.
        auto opened = kestrow::database::open_plain_path((folder / "bench.db").string(),
                                                         kestrow::database::kConnectionOpenFlags);
        check(opened.has_value(), "open");
        // The handle owns the connection and raw only borrows it, so raw must not be closed by
        // hand or used after this block.
        kestrow::database::SqliteHandle owner = std::move(*opened);
        sqlite3* raw = owner.get();
        // The host and this connection write to the same file, so a busy lock is waited for up to
        // 5 seconds instead of failing at once.
        sqlite3_busy_timeout(raw, 5000);
        exec(raw, "PRAGMA foreign_keys = ON");
        std::string create = "CREATE TABLE decode_probe (";
        // Names run from c100 to c119. With three digits each, alphabetical order equals numeric
        // order; c2 would sort after c10.
        for (int c = 0; c < kColumns; ++c) create += (c ? ", c" : "c") + std::to_string(100 + c);
        exec(raw, create + ")");
        // One transaction around the 1,000 inserts avoids a commit for each row.
        exec(raw, "BEGIN");
        for (int r = 0; r < kRows; ++r) {
            std::string values;
            for (int c = 0; c < kColumns; ++c) {
                if (c) values += ", ";
                // Columns cycle through integer, real, text and a nullable timestamp, five of
                // each. Row 3 starts 93, 3.25, 'text value 3-2', NULL; row 1 has the timestamp in
                // the fourth place because 1 is not a multiple of 3. The columns have no declared
                // type, so each value keeps the type of its literal.
                switch (c % 4) {
                    case 0:
                        values += std::to_string(r * 31 + c);
                        break;
                    case 1:
                        values += std::to_string(r) + ".25";
                        break;
                    case 2:
                        values += "'text value " + std::to_string(r) + "-" + std::to_string(c) + "'";
                        break;
                    default:
                        values += (r % 3 == 0) ? "NULL" : "'2024-03-15 12:00:00'";
                }
            }
            exec(raw, "INSERT INTO decode_probe VALUES (" + values + ")");
        }
        exec(raw, "COMMIT");
        exec(raw,
             "CREATE TABLE ai_consent (id TEXT PRIMARY KEY, category_id TEXT NOT NULL UNIQUE, granted "
             "INTEGER NOT "
             "NULL DEFAULT 0, granted_at TEXT, revoked_at TEXT, consent_version INTEGER NOT NULL DEFAULT 1, "
             "updated_at TEXT NOT NULL DEFAULT (datetime('now')))");

        const std::string select_args =
            R"({"db":"sqlite:bench.db","operation":"__contracts_and_tests_seed_decode_probe__","params":[]})";
        sqlite3_stmt* select = nullptr;
        check(sqlite3_prepare_v2(raw, "SELECT * FROM decode_probe", -1, &select, nullptr) == SQLITE_OK,
              "prepare");
        const auto via_host = host.call("db_select", select_args);
        // The full texts are compared once, before timing, to prove that both sides do the same
        // work; the timed rounds then compare only the lengths.
        check(via_host.ok && via_host.json == raw_select(raw, select), "the two select paths disagree");

        std::vector<Clock::duration> host_select(kRuns), raw_select_time(kRuns);
        for (int round = 0; round < kSelectRounds; ++round) {
            auto t0 = Clock::now();
            auto reply = host.call("db_select", select_args);
            auto t1 = Clock::now();
            auto text = raw_select(raw, select);
            auto t2 = Clock::now();
            check(reply.ok && reply.json.size() == text.size(), "select replies differ");
            // Integer division assigns rounds to runs in order: rounds 0 to 11 go to run 0, round
            // 12 gives 60 / 60 = 1, and round 59 gives 295 / 60 = 4.
            host_select[round * kRuns / kSelectRounds] += t1 - t0;
            raw_select_time[round * kRuns / kSelectRounds] += t2 - t1;
        }

        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(raw,
                                 "INSERT INTO ai_consent (id, category_id, consent_version) VALUES (?, ?, ?)",
                                 -1, &insert, nullptr) == SQLITE_OK,
              "prepare insert");
        std::vector<Clock::duration> host_insert(kRuns), raw_insert(kRuns);
        // Both sides take turns in blocks of 500, four blocks to a run. kInserts must be a
        // multiple of this, or the last block would insert past it.
        constexpr int kChunk = 500;
        for (int start = 0; start < kInserts; start += kChunk) {
            auto t0 = Clock::now();
            for (int i = start; i < start + kChunk; ++i) {
                // Ids start with "h" here and "r" in the raw loop, because both fill one table
                // whose id and category_id must be unique.
                const std::string id = "h" + std::to_string(i);
                auto reply = host.call(
                    "db_execute",
                    R"({"db":"sqlite:bench.db","operation":"consent.insert_into_ai_consent","params":[")" +
                        id + R"(",")" + id + R"(",1]})");
                check(reply.ok && reply.json == "1", "insert through the host failed");
            }
            auto t1 = Clock::now();
            for (int i = start; i < start + kChunk; ++i) {
                const std::string id = "r" + std::to_string(i);
                sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
                // Bound as a double, but the column's INTEGER affinity stores 1.0 as the integer
                // 1.
                sqlite3_bind_double(insert, 3, 1.0);
                check(sqlite3_step(insert) == SQLITE_DONE, sqlite3_errmsg(raw));
                sqlite3_reset(insert);
                // The change count is turned into text so that the baseline also produces the
                // reply "1" that the host returns.
                const std::string reply = std::to_string(sqlite3_changes64(raw));
                check(reply == "1", "raw insert failed");
            }
            auto t2 = Clock::now();
            // The same mapping as for the selects: blocks starting at 0 to 1,500 fall in run 0,
            // 2,000 in run 1 and 9,500 in run 4.
            host_insert[start * kRuns / kInserts] += t1 - t0;
            raw_insert[start * kRuns / kInserts] += t2 - t1;
        }
        // Statements are finalized before their connection goes away at the end of the block,
        // since SQLite does not fully close a connection that still has live statements.
        sqlite3_finalize(select);
        sqlite3_finalize(insert);
        // The close is itself a command sent through the dispatcher, so it must come before the
        // task runtime is stopped.
        host.call("db_close", R"({"db":"sqlite:bench.db"})");
        kestrow::stop_task_runtime();

        using kestrow::bench::Run;
        std::vector<Run> selects, inserts;
        // Selects are reported per call, so a run's total is divided by its 12 rounds; the double
        // avoids integer division. Inserts keep the total for the run's 2,000 rows.
        constexpr double kSelectsPerRun = double(kSelectRounds) / kRuns;
        for (int r = 0; r < kRuns; ++r) {
            selects.push_back({seconds(host_select[r]) * 1000 / kSelectsPerRun,
                               seconds(raw_select_time[r]) * 1000 / kSelectsPerRun});
            inserts.push_back({seconds(host_insert[r]) * 1000, seconds(raw_insert[r]) * 1000});
            std::printf(
                "run %d: db_select 1000 rows x 20 columns host %.3f ms, raw %.3f ms per call (%.2fx); "
                "%d db_execute inserts host %.1f ms, raw %.1f ms (%.2fx)\n",
                r + 1, selects.back().measured, *selects.back().baseline,
                selects.back().measured / *selects.back().baseline, kInserts / kRuns, inserts.back().measured,
                *inserts.back().baseline, inserts.back().measured / *inserts.back().baseline);
        }
        written = kestrow::bench::write_goals(
            "database", {kestrow::bench::ratio_goal("db_select, 1,000 rows x 20 columns", selects, "ms", 1.5,
                                                    "raw SQLite"),
                         kestrow::bench::ratio_goal("db_execute, 2,000 single-row inserts", inserts, "ms", 2,
                                                    "raw SQLite")});
    }
    // With an error code, a failed cleanup does not throw, and the exit status depends only on
    // whether the goals were written.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return written ? 0 : 1;
}

// A verified backup of a 200 MB database against `cp` of the same file and against its physical floor
// (cp, one fsync of the copy and one full read of it), all in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/copies.h"
#include "results.h"

// Builds a throwaway SQLite database in a fresh temporary folder, then times a plain cp, the floor
// and a verified backup of it in turn for five rounds, so that a slow spell on the machine touches
// the three alike. The medians are only printed; the goal is judged on the backup and floor times
// paired by round. A failed SQL statement, cp or backup ends the process with status 1, so a time
// that reaches the results comes from a copy that reported success.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message ? message : "?");
        std::exit(1);
    }
}

// Grows the file in whole batches until it reaches the target. One pass adds 5,000 rows of 32 +
// 1,000 hex characters, at least 5.16 million bytes, so 200 MB takes at most 41 passes and the
// result may overshoot by part of a batch.
void make_database(const fs::path& path, std::uint64_t target_bytes) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, title TEXT, body TEXT)");
    exec(db, "CREATE INDEX items_title ON items(title)");
    exec(db, "CREATE TABLE _migrations(name TEXT PRIMARY KEY)");
    exec(db, "INSERT INTO _migrations VALUES('001_user_preferences')");
    // In WAL mode committed pages can still sit in the -wal file, so both sizes count. The exists
    // test is needed because this form of file_size throws on a missing file.
    while (fs::file_size(path) +
               (fs::exists(path.string() + "-wal") ? fs::file_size(path.string() + "-wal") : 0) <
           target_bytes) {
        exec(db, "BEGIN");
        exec(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO items(title, body) SELECT hex(randomblob(16)), hex(randomblob(500)) FROM n");
        exec(db, "COMMIT");
        // Moves the batch into the main file and empties the WAL; cp is later given the main file
        // alone, so the rows have to be there.
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    sqlite3_close(db);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double time_cp(const fs::path& from, const fs::path& to) {
    // Removing the last copy first makes cp create a new file in every round, and keeps the
    // deletion outside this timer.
    fs::remove(to);
    auto start = Clock::now();
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) std::exit(1);
    int status = 0;
    waitpid(pid, &status, 0);
    double elapsed = seconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return elapsed;
}

// The least a verified copy needs: cp, an fsync of the copy (the backup's durability) and one full
// read of it (what its check reads).
double time_floor(const fs::path& from, const fs::path& to) {
    // This clock starts before time_cp, so the floor also includes removing the earlier copy; the
    // time that time_cp returns is not used.
    auto start = Clock::now();
    time_cp(from, to);
    int fd = ::open(to.c_str(), O_RDONLY);
    ::fsync(fd);
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return seconds_since(start);
}

double time_backup(const fs::path& live, const fs::path& folder) {
    // The name is the same in every round, so the previous backup goes first, before the clock
    // starts. Both uses of the name must stay equal.
    fs::remove(folder / "kestrow-manual-2026-01-02-120000.db");
    auto start = Clock::now();
    auto made = kestrow::backup::write_backup_copy(live, folder, "kestrow-manual-2026-01-02-120000.db",
                                                   kestrow::backup::system_seams());
    double elapsed = seconds_since(start);
    if (!made) {
        std::fprintf(stderr, "backup failed: %s\n", kestrow::backup::to_text(made.error()).c_str());
        std::exit(1);
    }
    return elapsed;
}

// Takes a copy, so sorting leaves the caller's vector in round order, which the pairing by index
// in main relies on. Five values give index 2, the middle one; an empty vector is not allowed.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "kestrow-backup-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return 1;
    fs::path root = buffer.data();
    fs::path live = root / "kestrow-beta.db";
    fs::path backups = root / "backups";
    fs::create_directories(backups);
    make_database(live, 200ull * 1024 * 1024);
    std::printf("database: %.1f MB\n", static_cast<double>(fs::file_size(live)) / (1024 * 1024));

    std::vector<double> cp_runs, floor_runs, backup_runs;
    time_cp(live, root / "warm.db");  // all start from a warm page cache
    for (int i = 0; i < 5; ++i) {
        cp_runs.push_back(time_cp(live, root / "copy.db"));
        floor_runs.push_back(time_floor(live, root / "copy.db"));
        backup_runs.push_back(time_backup(live, backups));
    }
    double cp = median(cp_runs), floor = median(floor_runs), backup = median(backup_runs);
    std::printf("cp:                      %7.1f ms (median of 5)\n", cp * 1000);
    std::printf("floor (cp, fsync, read): %7.1f ms (median of 5)\n", floor * 1000);
    std::printf(
        "verified backup:         %7.1f ms (median of 5: copy, flush beside the quick check, rename, "
        "checkpoint)\n",
        backup * 1000);
    std::printf("ratio backup/cp: %.2fx; backup/floor: %.2fx (goal: at most 1.5x the floor)\n", backup / cp,
                backup / floor);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::vector<kestrow::bench::Run> runs;
    // Run i pairs the backup with the floor of the same round, both turned from seconds into
    // milliseconds.
    for (std::size_t i = 0; i < backup_runs.size(); ++i)
        runs.push_back({backup_runs[i] * 1000, floor_runs[i] * 1000});
    const bool written = kestrow::bench::write_goals(
        "backup", {kestrow::bench::ratio_goal("verified backup of a 200 MB database", runs, "ms", 1.5,
                                              "cp, fsync and one read of the copy")});
    return written ? 0 : 1;
}

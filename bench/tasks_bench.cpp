// Prints, for 10,000 and 100,000 tasks, three ratios: 1,000 tasks created through the interface's task
// module, a prefix search through its search module, and a full rebuild of the search index, each run by
// Node on the host's SQLite behind the headless command runner, against the same registered statements
// prepared once on a raw SQLite connection in the same run (for the search, plus one round of bare calls
// on the runner's pipe). Goals: creation at most 2x; search at most 1.5x and under 20 ms at 100,000 tasks.
// Then 1,000 tasks created into the Inbox, a project of 30 tasks made before all others (so its keys
// sort below theirs), at 100,000 tasks against the same at 1,000 tasks: at most 1.5x.
// Each size runs kRuns times, the raw and the domain side taking turns, each run on a fresh copy of the
// same file; every run is written, and the summary judges them.
// For creation it also prints the raw side's time without disk syncs: on a busy disk the syncs, which
// both sides pay alike, hide the domain's own cost. TMPDIR on a memory-backed folder takes them out
// of both sides.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "migrations_support.h"
#include "results.h"
#include "sql_commands/gate.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace kestrow::migrations_test;
using kestrow::sql_commands::IdentifierMap;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr int kCreates = 1000;
constexpr int kSearchRounds = 50;
constexpr int kRebuildRounds = 3;
constexpr const char* kQuery = "zebra";
constexpr const char* kProject = "p07";
constexpr const char* kInbox = "inbox";
constexpr double kInboxGoal = 1.5;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "tasks_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The registered statement's text with its identifiers filled in, as the host runs it.
std::string registered_sql(const std::string& name, const IdentifierMap& identifiers = {}) {
    const auto* op = kestrow::sql_commands::find_operation(name);
    check(op != nullptr, "unknown operation " + name);
    auto sql = kestrow::sql_commands::render_operation_sql(*op, identifiers, 0);
    check(sql.has_value(), name + ": " + (sql ? std::string() : sql.error()));
    return *sql;
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const std::string& sql) {
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &handle, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the texts (an empty optional binds NULL), steps to the end and resets; the first column of the
    // first row, when there is one.
    std::string run(const std::vector<std::optional<std::string>>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (params[i])
                sqlite3_bind_text(handle, index, params[i]->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(handle, index);
        }
        std::string first;
        bool have = false;
        int rc;
        while ((rc = sqlite3_step(handle)) == SQLITE_ROW) {
            if (!have && sqlite3_column_count(handle) > 0) {
                const auto* text = sqlite3_column_text(handle, 0);
                first = text ? reinterpret_cast<const char*>(text) : "";
                have = true;
            }
        }
        check(rc == SQLITE_DONE, sqlite3_errmsg(sqlite3_db_handle(handle)));
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
        return first;
    }
};

// The rows the benchmark starts from: 20 projects and the Inbox, n tasks with a word vocabulary (the
// first 30 in the Inbox), one in 400 of them holding the searched word, every fifth a subtask, some
// descriptions and text blockers.
std::string seed_script(int tasks) {
    return R"sql(
BEGIN;
INSERT INTO user_preferences (id) VALUES (1);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO projects (id, user_id, name, description, position) SELECT printf('p%02d', i), 'local-user', 'Project ' || i, 'About project ' || i, printf('a%02d', i) FROM n;
INSERT INTO projects (id, user_id, name, position, is_inbox) VALUES ('inbox', 'local-user', 'Inbox', 'a', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )sql" +
           std::to_string(tasks) + R"sql()
INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, description, state, tree_position, flat_position)
SELECT printf('t%06d', i), 'local-user', CASE WHEN i <= 30 THEN 'inbox' ELSE printf('p%02d', i % 20) END, CASE WHEN i % 5 = 0 THEN printf('t%06d', i - 1) END,
       'Task ' || i || ' ' || CASE WHEN i % 400 = 0 THEN 'zebra crossing' ELSE
         substr('apple  birch  cedar  dune   ember  fjord  grove  heath  inlet  juniper', 1 + 7 * (i % 10), 7) END,
       CASE WHEN i % 3 = 0 THEN 'Notes for task ' || i || ', written at some length to look like real notes.' END,
       CASE WHEN i % 4 = 0 THEN 'completed' ELSE 'active' END,
       printf('a0%06dV', i), printf('a0%06dV', i)
FROM n;
INSERT INTO task_blockers (id, task_id, blocker_type, blocker_text) SELECT 'b' || id, id, 'text', 'waiting on ' || id FROM tasks WHERE CAST(substr(id, 2) AS INTEGER) % 9 = 1;
COMMIT;
)sql";
}

fs::path build_template(const fs::path& work, int tasks) {
    const fs::path file = work / ("template-" + std::to_string(tasks) + ".db");
    auto db = open_database(file);
    check(!execute(db.get(), "PRAGMA journal_mode = WAL"), "journal mode");
    auto outcome = apply_migrations(db.get(), read_migrations(KESTROW_MIGRATIONS_DIR), 0, 70);
    check(!outcome.failure, outcome.failure.value_or(""));
    auto filled = execute_script(db.get(), seed_script(tasks));
    check(!filled, filled.value_or(""));
    for (const char* op : {"search.delete_from_search_tasks_2", "search.delete_from_search_projects_2",
                           "search.insert_into_search_tasks_2", "search.insert_into_search_projects_2"}) {
        auto error = execute(db.get(), registered_sql(op));
        check(!error, error.value_or(""));
    }
    check(!execute(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
    return file;
}

struct Timings {
    double create = 0;
    double search = 0;
    double rebuild = 0;
    // Domain side only: one round of three bare calls on the runner's pipe.
    double bare_round = 0;
    // Raw side only: the same creations with the disk syncs of their commits turned off.
    double create_unsynced = 0;
};

// The statements a task creation runs, prepared once; keys come from a counter, which sorts after the seed.
double raw_creates(sqlite3* db) {
    Statement place(db, registered_sql("tasks.select_new_task_place"));
    Statement insert(db, registered_sql("tasks.insert_into_tasks"));
    Statement read_back(db, registered_sql("tasks.select_tasks_6"));
    Statement index(db, registered_sql("search.insert_into_search_tasks"));
    auto start = Clock::now();
    for (int i = 0; i < kCreates; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "c%03d", i);
        const std::string id = "raw-" + std::to_string(i);
        const std::string title = "Bench task " + std::to_string(i);
        place.run(
            {kProject, std::nullopt, kProject, kProject, kProject, kProject, std::nullopt, std::nullopt});
        insert.run({id,
                    "local-user",
                    kProject,
                    std::nullopt,
                    title,
                    std::nullopt,
                    "active",
                    std::nullopt,
                    "one_off",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    "1",
                    "0",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::string(key),
                    std::string(key),
                    std::nullopt,
                    std::nullopt});
        read_back.run({id});
        index.run({id, title, ""});
    }
    return elapsed_ms(start);
}

double raw_search(sqlite3* db) {
    const std::string q = kQuery;
    const std::string match = "\"" + q + "\"*";
    Statement tasks(
        db, registered_sql("search.select_search_tasks",
                           {{"invisible_clause", "AND p.status != 'invisible'"}, {"routine_clause", ""}}));
    Statement projects(db, registered_sql("search.select_search_projects",
                                          {{"invisible_clause", "AND p.status != 'invisible'"}}));
    Statement tags(db, registered_sql("search.select_tags"));
    std::vector<double> rounds;
    for (int i = 0; i < kSearchRounds; ++i) {
        auto start = Clock::now();
        tasks.run({q, q, q, match, "local-user"});
        projects.run({q, q, q, q, q, q, match, "local-user"});
        tags.run({"%" + q + "%", "local-user"});
        rounds.push_back(elapsed_ms(start));
    }
    return median(rounds);
}

double raw_rebuild(sqlite3* db) {
    std::vector<std::string> statements;
    for (const char* op : {"search.delete_from_search_tasks_2", "search.delete_from_search_projects_2",
                           "search.insert_into_search_tasks_2", "search.insert_into_search_projects_2"}) {
        statements.push_back(registered_sql(op));
    }
    std::vector<double> rounds;
    for (int i = 0; i < kRebuildRounds; ++i) {
        auto start = Clock::now();
        for (const auto& sql : statements) check(!execute(db, sql), "rebuild");
        rounds.push_back(elapsed_ms(start));
    }
    return median(rounds);
}

double raw_creates_unsynced(const fs::path& template_file, const fs::path& file) {
    fs::copy_file(template_file, file);
    auto db = open_database(file);
    check(!execute(db.get(), "PRAGMA journal_mode = WAL"), "journal mode");
    check(!execute(db.get(), "PRAGMA synchronous = OFF"), "synchronous");
    return raw_creates(db.get());
}

Timings raw_side(const fs::path& template_file, const fs::path& file, const fs::path& unsynced_file) {
    fs::copy_file(template_file, file);
    auto db = open_database(file);
    check(!execute(db.get(), "PRAGMA journal_mode = WAL"), "journal mode");
    Timings t;
    // The same order as the domain side: searches first, on the seeded rows.
    t.search = raw_search(db.get());
    t.create = raw_creates(db.get());
    t.rebuild = raw_rebuild(db.get());
    t.create_unsynced = raw_creates_unsynced(template_file, unsynced_file);
    return t;
}

// Runs the Node script of the domain side and reads its one line of JSON; with `creations_only`, only
// the creations run.
Timings domain_side(const fs::path& template_file, const std::string& project = kProject,
                    bool creations_only = false) {
    const int searches = creations_only ? 0 : kSearchRounds;
    const int rebuilds = creations_only ? 0 : kRebuildRounds;
    const std::string options =
        std::string("{\"runner\":\"") + KESTROW_COMMAND_RUNNER_PATH + "\",\"template\":\"" +
        template_file.string() + "\",\"creates\":" + std::to_string(kCreates) + ",\"project\":\"" + project +
        "\",\"query\":\"" + kQuery + "\",\"searchRounds\":" + std::to_string(searches) +
        ",\"rebuildRounds\":" + std::to_string(rebuilds) + "}";
    int out[2];
    check(pipe(out) == 0, "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string node = "node";
    std::string script = KESTROW_SOURCE_DIR "/web/bench/tasks-domain.mjs";
    std::string arg = options;
    char* argv[] = {node.data(), script.data(), arg.data(), nullptr};
    pid_t pid = 0;
    check(posix_spawnp(&pid, "node", &actions, nullptr, argv, environ) == 0, "cannot start node");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the domain side failed");
    auto number = [&](const std::string& key) {
        auto at = text.find("\"" + key + "\":");
        check(at != std::string::npos, "no " + key + " in: " + text);
        return std::strtod(text.c_str() + at + key.size() + 3, nullptr);
    };
    return {number("createMs"), number("searchMs"), number("rebuildMs"), number("bareRoundMs")};
}

void report(const char* what, double domain, double raw, const char* goal) {
    std::printf("  %-34s domain %9.2f ms   raw SQLite %9.2f ms   ratio %5.2fx %s\n", what, domain, raw,
                domain / raw, goal);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "kestrow-tasks-bench-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
    const fs::path work = pattern;
    using kestrow::bench::Run;
    std::vector<kestrow::bench::Goal> goals;
    std::map<int, fs::path> templates;
    for (int tasks : {10'000, 100'000}) {
        const fs::path template_file = build_template(work, tasks);
        templates[tasks] = template_file;
        std::vector<Run> create, search;
        std::vector<double> search_ms;
        std::printf("%d tasks, %d runs, the raw and the domain side in turn\n", tasks, kRuns);
        for (int run = 0; run < kRuns; ++run) {
            const std::string suffix = std::to_string(tasks) + "-" + std::to_string(run) + ".db";
            Timings raw =
                raw_side(template_file, work / ("raw-" + suffix), work / ("raw-unsynced-" + suffix));
            Timings domain = domain_side(template_file);
            std::printf("run %d\n", run + 1);
            report("create 1,000 tasks", domain.create, raw.create, "(goal <= 2x)");
            // Each creation commits twice on both sides, and each commit waits for the disk; on a busy
            // disk those waits swamp both times and pull the ratio towards 1.
            std::printf("  %-34s raw SQLite without disk syncs %.2f ms: the syncs took %.0f%% of its time\n",
                        "", raw.create_unsynced,
                        100 * std::max(0.0, raw.create - raw.create_unsynced) / raw.create);
            // The search's three statements go out in one round; what the pipe of the test runner costs
            // for that round is no cost of the domain, which in the program talks over the bridge.
            const double search_floor = raw.search + domain.bare_round;
            report("prefix search \"zebra\" (median)", domain.search, search_floor,
                   tasks == 100'000 ? "(goal <= 1.5x and < 20 ms)" : "(goal <= 1.5x)");
            std::printf("  %-34s raw SQLite %.2f ms + one bare round of three calls on the pipe %.2f ms\n",
                        "", raw.search, domain.bare_round);
            report("search index rebuild (median)", domain.rebuild, raw.rebuild, "");
            create.push_back({domain.create, raw.create});
            search.push_back({domain.search, search_floor});
            search_ms.push_back(domain.search);
            for (const auto* name : {"raw-", "raw-unsynced-"}) fs::remove(work / (name + suffix));
        }
        const std::string size = tasks == 10'000 ? "10,000 tasks" : "100,000 tasks";
        goals.push_back(kestrow::bench::ratio_goal("create 1,000 tasks, " + size, create, "ms", 2,
                                                   "the same statements on raw SQLite"));
        goals.push_back(kestrow::bench::ratio_goal(
            "prefix search, " + size, search, "ms", 1.5,
            "the same statements on raw SQLite and one bare round of calls on the same pipe"));
        if (tasks == 100'000)
            goals.push_back(kestrow::bench::absolute_goal("prefix search, " + size, search_ms, "ms", 20));
    }
    // The Inbox at both sizes in turn, each run on a fresh copy of its file.
    const fs::path small = build_template(work, 1'000);
    const fs::path large = templates.at(100'000);
    std::vector<Run> inbox;
    std::printf("1,000 tasks created into the Inbox, at 100,000 and at 1,000 tasks in turn\n");
    for (int run = 0; run < kRuns; ++run) {
        const double at_large = domain_side(large, kInbox, true).create;
        const double at_small = domain_side(small, kInbox, true).create;
        std::printf("run %d\n", run + 1);
        std::printf("  %-34s 100,000 tasks %9.2f ms   1,000 tasks %9.2f ms   ratio %5.2fx (goal <= %.1fx)\n",
                    "create 1,000 tasks into the Inbox", at_large, at_small, at_large / at_small, kInboxGoal);
        inbox.push_back({at_large, at_small});
    }
    goals.push_back(kestrow::bench::ratio_goal("create 1,000 tasks into the Inbox, 100,000 tasks", inbox,
                                               "ms", kInboxGoal, "the same into the Inbox at 1,000 tasks"));
    fs::remove_all(work);
    return kestrow::bench::write_goals("tasks", goals) ? 0 : 1;
}

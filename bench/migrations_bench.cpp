// Prints two ratios: a new database migrated through all 70 migrations, and a database left at level 30
// with 10,000 tasks brought to the end, each timed through the headless command runner (one JSON line per
// statement, as the interface's runner sends them) against the same statements on one raw SQLite
// connection in the same run. Goal: at most 2x for both.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "migrations_support.h"
#include "results.h"

// Plays one sequence of migration steps twice per trial, first directly on a SQLite connection and
// then as requests to a child process, on separate files that start out equal. Each step carries
// both forms: the host side sends the operation name, the raw side executes the SQL text, so the
// two must stay matched. main prepares the level 30 template, measure copies it and pairs the
// timings by trial. A failed check ends the process with status 1 before results are written.
extern char** environ;

namespace fs = std::filesystem;
using namespace kestrow::migrations_test;
using Clock = std::chrono::steady_clock;

namespace {

// Odd, so that median returns a true middle value: index 2 of five sorted times.
constexpr int kTrials = 5;
// Used both as the bound for building the template and as the index of the first timed migration,
// list[30]. The label in main spells out 30 and 40 by hand.
constexpr std::size_t kUpgradeLevel = 30;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "migrations_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

// The statements a run sends after reading _migrations, as registered operation names with their text.
struct Step {
    std::string operation;
    std::string sql;  // the registered form, for the raw connection
    std::string migration;
    bool record = false;  // the record_applied call that ends a migration
};

// Flattens list[from] onwards, keeping order. A migration with two statements gives three steps:
// name.0, name.1 and its record_applied, which comes last so that it is recorded only after its
// statements.
std::vector<Step> steps_from(const std::vector<Migration>& list, std::size_t from) {
    std::vector<Step> steps;
    for (std::size_t m = from; m < list.size(); ++m) {
        auto pieces = split_statements(list[m].sql);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            steps.push_back({"migrations." + list[m].name + "." + std::to_string(i),
                             registered_form(pieces[i]), list[m].name});
        }
        // The name is written into the text because the raw side binds no parameters; the host
        // side sends it as one. It must not contain a single quote.
        steps.push_back({"migrations.record_applied",
                         "INSERT OR IGNORE INTO _migrations (name) VALUES ('" + list[m].name + "')",
                         list[m].name, true});
    }
    return steps;
}

// Matches text rather than an error code, because raw_run passes SQLite's message and host_run a
// whole reply line. Sharing the test makes both sides pass over the same errors.
bool skippable(const std::string& message) {
    return message.find("duplicate column") != std::string::npos ||
           message.find("already exists") != std::string::npos;
}

double raw_run(const fs::path& file, const std::vector<Step>& steps) {
    auto db = open_database(file);
    // Set before the clock starts, so the change of journal mode is not part of the measured time.
    check(!execute(db.get(), "PRAGMA journal_mode = WAL"), "journal mode");
    auto start = Clock::now();
    check(!execute(db.get(),
                   "CREATE TABLE IF NOT EXISTS _migrations ( name TEXT PRIMARY KEY, applied_at TEXT NOT NULL "
                   "DEFAULT (datetime('now')) )"),
          "migrations table");
    // The rows are dropped: the steps are already fixed, and the query runs only to match the
    // select that host_run times.
    query_rows(db.get(), "SELECT name FROM _migrations ORDER BY name");
    for (const auto& step : steps) {
        auto error = execute(db.get(), step.sql);
        check(!error || skippable(*error), step.operation + ": " + error.value_or(""));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The command runner as a child process with a pipe each way.
class Runner {
public:
    explicit Runner(const fs::path& data_home) {
        int in[2], out[2];
        check(pipe(in) == 0 && pipe(out) == 0, "pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the parent's ends. Holding the write end of its own input, it
        // would never see end of file, and the destructor would wait forever.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> env_text;
        // An inherited XDG_DATA_HOME is left out, since two entries of that name would leave it
        // unclear which one the child reads.
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env_text.emplace_back(*e);
        }
        env_text.push_back("XDG_DATA_HOME=" + data_home.string());
        std::vector<char*> env;
        // These pointers lead into env_text, so it must be complete by now: a later push_back
        // could move the strings.
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        std::string path = KESTROW_COMMAND_RUNNER_PATH;
        char* argv[] = {path.data(), nullptr};
        check(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, env.data()) == 0,
              "cannot start the command runner");
        posix_spawn_file_actions_destroy(&actions);
        // Without closing out[1] here, the parent would itself hold a writer on the reply pipe,
        // and a runner that died would leave call waiting instead of failing.
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Runner() {
        // Closing the input comes before waitpid, because end of file is what tells the runner to
        // finish; the other way round, both would wait.
        std::fclose(to_);
        int status = 0;
        waitpid(pid_, &status, 0);
        std::fclose(from_);
    }

    // One request, its reply line; true when the reply is ok.
    bool call(const std::string& command, const std::string& args, std::string& reply) {
        // Ids start at 1. args is inserted as it stands, so it must be valid JSON without a line
        // break, which ends the request.
        std::string line =
            "{\"id\":" + std::to_string(++id_) + ",\"command\":\"" + command + "\",\"args\":" + args + "}\n";
        std::fputs(line.c_str(), to_);
        // Without the flush the request could stay in the stdio buffer while both processes wait
        // for each other.
        std::fflush(to_);
        reply.clear();
        int c;
        while ((c = std::fgetc(from_)) != EOF && c != '\n') reply.push_back(static_cast<char>(c));
        check(c == '\n', "the command runner closed its output");
        return reply.find(",\"ok\":") != std::string::npos;
    }

private:
    pid_t pid_ = 0;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    int id_ = 0;
};

std::string args_for(const std::string& operation, const std::string& params = "[]") {
    return R"({"db":"sqlite:kestrow-beta.db","operation":")" + operation + R"(","params":)" + params + "}";
}

// Starting the process and loading the database happen before the clock, as opening the connection
// does in raw_run. The time is taken before the runner is shut down.
double host_run(const fs::path& data_home, const std::vector<Step>& steps) {
    Runner runner(data_home);
    std::string reply;
    check(runner.call("load_database", R"({"connectionTarget":"sqlite:kestrow-beta.db"})", reply), reply);
    auto start = Clock::now();
    check(runner.call("db_execute", args_for("migrations._migrations_table.0"), reply), reply);
    check(runner.call("db_select", args_for("migrations._migrations_table.1"), reply), reply);
    for (const auto& step : steps) {
        bool ok = step.record ? runner.call("db_execute",
                                            args_for(step.operation, "[\"" + step.migration + "\"]"), reply)
                              : runner.call("db_execute", args_for(step.operation), reply);
        check(ok || skippable(reply), step.operation + ": " + reply);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Values derive from the row number. Task 35 goes to project p15 with parent t00034, is active and
// recurring, has no project_priority, and gets tag g35 but no blocker. A parent's number is never
// a multiple of 5, so subtasks nest one level deep. Odd tasks give 5,000 tag links, and every
// fifth from task 1 gives 2,000 blockers.
const char* kTenThousandTasks = R"sql(
BEGIN;
INSERT INTO user_preferences (id) VALUES (1);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO projects (id, user_id, name, position) SELECT printf('p%02d', i), 'local-user', 'Project ' || i, printf('a%02d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, description, status, task_type, recurrence_rule,
                   position, project_priority, created_at, updated_at, waiting_for, blocked_by_text)
SELECT printf('t%05d', i), 'local-user', printf('p%02d', i % 20), CASE WHEN i % 5 = 0 THEN printf('t%05d', i - 1) END,
       'Task ' || i, 'Notes for task ' || i, CASE WHEN i % 3 = 0 THEN 'completed' ELSE 'active' END,
       CASE WHEN i % 7 = 0 THEN 'recurring' ELSE 'one_off' END,
       CASE WHEN i % 7 = 0 THEN '{"type":"weekly","days_of_week":[1]}' END,
       printf('a%05d', i), CASE WHEN i % 2 = 0 THEN printf('f%05d', i) END,
       '2024-01-01 00:00:00', '2024-01-01 00:00:00', CASE WHEN i % 11 = 0 THEN 'someone' END, NULL
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO tags (id, user_id, name, position, created_at, updated_at) SELECT printf('g%02d', i), 'local-user', 'tag ' || i, printf('a%02d', i), '2024-01-01 00:00:00', '2024-01-01 00:00:00' FROM n;
INSERT INTO task_tags (task_id, tag_id) SELECT id, printf('g%02d', CAST(substr(id, 2) AS INTEGER) % 50) FROM tasks WHERE CAST(substr(id, 2) AS INTEGER) % 2 = 1;
INSERT INTO task_blockers (id, task_id, blocker_type, blocker_text) SELECT 'b' || id, id, 'text', 'waiting on ' || id FROM tasks WHERE CAST(substr(id, 2) AS INTEGER) % 5 = 1;
COMMIT;
)sql";

// Sorts its own copy, so the caller's vectors keep trial order, which measure needs for pairing.
// The input must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// template_file must already hold the first `from` migrations, since the steps start right after
// them.
struct Scenario {
    const char* name;
    fs::path template_file;  // empty for a new database
    std::size_t from;
};

kestrow::bench::Goal measure(const Scenario& scenario, const std::vector<Migration>& list,
                             const fs::path& work) {
    auto steps = steps_from(list, scenario.from);
    fs::create_directories(work);
    std::vector<double> host, raw;
    for (int trial = 0; trial < kTrials; ++trial) {
        fs::path raw_file = work / ("raw-" + std::to_string(trial) + ".db");
        fs::path home = work / ("home-" + std::to_string(trial));
        // Must be the path the runner resolves from its data home, for the template is placed here
        // and the count below reads it.
        fs::path live = home / "kestrow.morvane.beta" / "kestrow-beta.db";
        fs::create_directories(live.parent_path());
        if (!scenario.template_file.empty()) {
            fs::copy_file(scenario.template_file, raw_file);
            fs::copy_file(scenario.template_file, live);
        }
        raw.push_back(raw_run(raw_file, steps));
        host.push_back(host_run(home, steps));
        // host_run has waited for the child to exit, so the file is complete. The expected 70 must
        // follow the number of migrations in the list.
        auto db = open_database(live);
        check(query_rows(db.get(), "SELECT count(*) FROM _migrations") == std::vector<std::string>{"70"},
              "host run incomplete");
    }
    double h = median(host), r = median(raw);
    std::printf("%-44s host %8.1f ms   raw SQLite %8.1f ms   ratio %.2fx (goal <= 2x)\n", scenario.name, h, r,
                h / r);
    std::vector<kestrow::bench::Run> runs;
    // host[i] and raw[i] come from the same trial, while the printed ratio divides the two
    // medians.
    for (std::size_t i = 0; i < host.size(); ++i) runs.push_back({host[i], raw[i]});
    return kestrow::bench::ratio_goal(std::string("migrations, ") + scenario.name, runs, "ms", 2,
                                      "the same statements on raw SQLite");
}

}  // namespace

int main() {
    auto list = read_migrations(KESTROW_MIGRATIONS_DIR);
    std::string pattern = (fs::temp_directory_path() / "kestrow-migrations-bench-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
    // Taken after mkdtemp, which replaces the X characters of pattern in place.
    const fs::path work = pattern;

    const fs::path level30 = work / "level-30-template.db";
    {
        // The inner scope releases the connection before measure copies the file.
        auto db = open_database(level30);
        check(!execute(db.get(), "PRAGMA journal_mode = WAL"), "journal mode");
        auto outcome = apply_migrations(db.get(), list, 0, kUpgradeLevel);
        check(!outcome.failure, outcome.failure.value_or(""));
        auto filled = execute_script(db.get(), kTenThousandTasks);
        check(!filled, filled.value_or(""));
        // Moves the write-ahead log into the main file and empties it, so that copying this single
        // file carries all the rows.
        check(!execute(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
    }

    auto fresh = measure({"fresh database, all 70 migrations", {}, 0}, list, work / "fresh");
    auto upgrade = measure({"level 30 with 10,000 tasks, 40 migrations", level30, kUpgradeLevel}, list,
                           work / "upgrade");
    fs::remove_all(work);
    // The exit status tells whether the results were written, not whether the goals were met.
    return kestrow::bench::write_goals("migrations", {fresh, upgrade}) ? 0 : 1;
}

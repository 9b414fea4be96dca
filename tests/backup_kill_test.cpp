// Kill tests: a restore in a child process is killed (SIGKILL) before each step that may change the
// disk; the next start's resume must then yield the old or the new database, intact, every time.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "backup/retention.h"
#include "backup_worlds.h"

namespace backup_test {
namespace {

struct Tally {
    int tried = 0;
    int survived = 0;
};

fs::path summary_file(const std::string& scenario) {
#ifdef KESTROW_TEST_SUMMARY_DIR
    return fs::path(KESTROW_TEST_SUMMARY_DIR) / ("backup-kill-" + scenario + ".txt");
#else
    return {};
#endif
}

void report(const std::string& scenario, const Tally& t) {
    std::string line = "kill points tried: " + std::to_string(t.tried) +
                       ", survived: " + std::to_string(t.survived) + " (restore, " + scenario + " live file)";
    std::cout << line << std::endl;
    ::testing::Test::RecordProperty("kill_points", line);
    if (fs::path file = summary_file(scenario); !file.empty()) {
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
        std::ofstream(file) << line << "\n";
    }
}

class RestoreKills : public ::testing::TestWithParam<Live> {};

TEST_P(RestoreKills, EveryKillPointResumesToTheOldOrTheNewDatabase) {
    const std::string scenario = GetParam() == Live::healthy   ? "healthy"
                                 : GetParam() == Live::damaged ? "damaged"
                                                               : "missing";
    // A run that stops early leaves no summary of an earlier run behind.
    if (fs::path file = summary_file(scenario); !file.empty()) fs::remove(file);
    int points = 0;
    {
        World world(GetParam());
        auto plan = std::make_shared<FaultPlan>();
        ASSERT_TRUE(run_restore(world, faulty_seams(plan)));
        points = plan->mutating;
    }
    ASSERT_GT(points, 10);
    Tally t;
    int resumed_to_old = 0, resumed_to_new = 0;
    for (int k = 1; k <= points; ++k) {
        World world(GetParam());
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto plan = std::make_shared<FaultPlan>(FaultPlan{FaultPlan::Mode::kill_at, k});
            run_restore(world, faulty_seams(plan));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        SCOPED_TRACE("killed before step " + std::to_string(k));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
        ++t.tried;

        auto settled = next_start(world);
        // As at every start, the automatic backups are swept after the resume.
        ASSERT_TRUE(cleanup_old_backups(world.home.candidates(), "auto", 7, kDbName, test_seams()));
        std::string now = world.state();
        std::vector<std::string> unfinished;
        for (const auto& entry : fs::directory_iterator(world.home.backups())) {
            std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos) unfinished.push_back(name);
        }
        EXPECT_TRUE(unfinished.empty()) << "left in the backups folder: " << unfinished.front();
        bool ok = settled.has_value() && (now == world.old_state || now == world.new_state) &&
                  !fs::exists(world.marker()) && unfinished.empty();
        EXPECT_TRUE(ok) << (settled ? "" : to_text(settled.error())) << " live: " << now;
        if (ok) {
            ++t.survived;
            (now == world.new_state ? resumed_to_new : resumed_to_old)++;
        }
    }
    // Both outcomes occur: early kills keep the old file, late ones finish the restore.
    EXPECT_GT(resumed_to_old, 0);
    EXPECT_GT(resumed_to_new, 0);
    EXPECT_EQ(t.survived, t.tried);
    report(scenario, t);
}

INSTANTIATE_TEST_SUITE_P(Live, RestoreKills, ::testing::Values(Live::healthy, Live::damaged, Live::missing),
                         [](const auto& info) {
                             return std::string(info.param == Live::healthy   ? "Healthy"
                                                : info.param == Live::damaged ? "Damaged"
                                                                              : "Missing");
                         });

}  // namespace
}  // namespace backup_test

// Fault injection: every file operation and every SQLite step of a restore, a resumed restore and a
// start fresh fails in turn (once, or from that step on). After each, the user's data is intact in
// the live file or in the file the reply names, and the next start settles on the old or the new
// database.
#include <algorithm>

#include "backup/confirmation.h"
#include "backup/names.h"
#include "backup/restore.h"
#include "backup/start_fresh.h"
#include "backup_support.h"
#include "backup_worlds.h"

namespace backup_test {
namespace {

// target counts steps from 1 while the log is indexed from 0, so target 3 reads log[2]. The
// fallback covers a plan with no target and a run that ended before its log reached the target.
std::string describe(const FaultPlan& plan) {
    return plan.target > 0 && plan.target <= static_cast<int>(plan.log.size()) ? plan.log[plan.target - 1]
                                                                               : "?";
}

// Runs the operation once under a default plan, which the callers expect to succeed, and returns
// the number of steps it took. The seams and this function share one plan, so count can be read
// after the run. The result is the upper bound of the callers' k loops.
int count_steps(const std::function<void(const Seams&)>& run) {
    auto plan = std::make_shared<FaultPlan>();
    run(faulty_seams(plan));
    return plan->count;
}

// A power cut must not leave a replaced live file without its marker: the marker reaches the disk,
// file and folder, before the live file goes, and the new file's name before the marker goes.
TEST(RestoreOrdering, TheMarkerAndTheRenamesAreFlushedInOrder) {
    World world(Live::healthy);
    auto plan = std::make_shared<FaultPlan>();
    ASSERT_TRUE(run_restore(world, faulty_seams(plan)));
    const auto& log = plan->log;
    // Returns the index of the entry, searching from a given position. A missing entry gives
    // log.size(), from which a later search fails too without running past the end.
    auto at = [&](const std::string& entry, std::size_t from = 0) {
        auto it = std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), entry);
        EXPECT_NE(it, log.end()) << entry;
        return static_cast<std::size_t>(it - log.begin());
    };
    // Each search starts where the previous one ended, so finding every entry already proves the
    // order. An entry logged only before its predecessor counts as missing.
    std::size_t marker_written = at("write+flush .restoring.tmp");
    std::size_t marker_renamed = at("rename .restoring.tmp -> .restoring", marker_written);
    std::size_t marker_flushed = at("sync kestrow.morvane.beta", marker_renamed);
    std::size_t live_removed = at("remove kestrow-beta.db", marker_flushed);
    std::size_t placed = at("rename kestrow-beta.db.restore-tmp -> kestrow-beta.db", live_removed);
    // The same folder sync text was already matched after the marker's rename. Starting at the
    // placed index makes this a second, later sync, the one that follows the new file's rename.
    std::size_t placed_flushed = at("sync kestrow.morvane.beta", placed);
    std::size_t marker_removed = at("remove .restoring", placed_flushed);
    // If both entries were missing, both indexes would equal log.size() and this strict comparison
    // would fail as well.
    EXPECT_LT(placed_flushed, marker_removed);
}

// The parameter is the condition of the live file before the restore. The tests build a new World
// from it for each k, because the previous run has already changed its files.
class RestoreFaults : public ::testing::TestWithParam<Live> {};

// A first run without faults counts the steps, then the restore is repeated once per step with
// only step k failing. The result is checked twice: straight after the restore, and again after a
// next start.
TEST_P(RestoreFaults, EachStepFailingOnce) {
    int steps = 0;
    {
        World world(GetParam());
        // A fatal assertion inside the lambda leaves only the lambda, not the test, so the test
        // body still goes on to the check of steps below.
        steps = count_steps([&](const Seams& s) { ASSERT_TRUE(run_restore(world, s)); });
    }
    // Guards against an empty loop: with a count of 0, no k would run and the test would pass
    // without injecting anything.
    ASSERT_GT(steps, 20);
    for (int k = 1; k <= steps; ++k) {
        World world(GetParam());
        world.damaged_bytes();
        auto plan = std::make_shared<FaultPlan>(FaultPlan{FaultPlan::Mode::fail_once, k});
        auto result = run_restore(world, faulty_seams(plan));
        // Set after the run because describe() reads the log that the run fills. Before it, the
        // step's name would not be there yet.
        SCOPED_TRACE("failing step " + std::to_string(k) + ": " + describe(*plan));
        // A restore may succeed although one step failed, but then it must have finished
        // completely: the old state is not accepted together with a success.
        if (result) {
            EXPECT_EQ(world.state(), world.new_state);
        } else {
            // Nothing else failed, so going back worked and the live file holds the old data.
            if (auto* failed = result.error().as<RestoreAttemptFailed>()) {
                EXPECT_FALSE(failed->rollback_failed);
            }
            EXPECT_EQ(world.state(), world.old_state) << to_text(result.error());
        }
        // The faulty plan is not passed on, so this start runs without the injected failure and
        // has to clean up whatever the restore left.
        auto settled = next_start(world);
        EXPECT_TRUE(settled) << (settled ? "" : to_text(settled.error()));
        EXPECT_TRUE(world.settled_old_or_new()) << world.state();
        EXPECT_FALSE(fs::exists(world.marker()));
    }
}

// Once step k fails, all later steps fail too, including those that would put the old file back. A
// failed restore may therefore leave the live file in an in-between state, so nothing is asserted
// about it until next_start has run.
TEST_P(RestoreFaults, EveryStepFailingFromOneOn) {
    int steps = 0;
    {
        World world(GetParam());
        steps = count_steps([&](const Seams& s) { ASSERT_TRUE(run_restore(world, s)); });
    }
    for (int k = 1; k <= steps; ++k) {
        World world(GetParam());
        world.damaged_bytes();
        auto plan = std::make_shared<FaultPlan>(FaultPlan{FaultPlan::Mode::fail_from, k});
        auto result = run_restore(world, faulty_seams(plan));
        SCOPED_TRACE("failing from step " + std::to_string(k) + ": " + describe(*plan));
        if (result) {
            EXPECT_EQ(world.state(), world.new_state);
        }
        auto settled = next_start(world);
        EXPECT_TRUE(settled) << (settled ? "" : to_text(settled.error()));
        EXPECT_TRUE(world.settled_old_or_new()) << world.state();
        EXPECT_FALSE(fs::exists(world.marker()));
    }
}

// The lambda supplies the last part of the test name, for example
// Live/RestoreFaults.EachStepFailingOnce/Healthy. GoogleTest needs these names to be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(Live, RestoreFaults, ::testing::Values(Live::healthy, Live::damaged, Live::missing),
                         [](const auto& info) {
                             return std::string(info.param == Live::healthy   ? "Healthy"
                                                : info.param == Live::damaged ? "Damaged"
                                                                              : "Missing");
                         });

// The states an interrupted restore leaves, set up directly.
enum class Interrupted { copy_verified, live_removed, damaged_moved_aside, only_safety_copy };

// Starts from an ordinary World and moves its files by hand to the point where a restore stopped,
// then writes the marker that resume_interrupted_restore and next_start work from.
struct InterruptedWorld : World {
    explicit InterruptedWorld(Interrupted at)
        : World(at == Interrupted::damaged_moved_aside ? Live::damaged : Live::healthy) {
        fs::path copy = with_suffix(home.live(), ".restore-tmp");
        // A damaged live file gets no safety copy. Its old bytes are kept under ".damaged"
        // instead, so the marker has no copy to name.
        std::string safety = at == Interrupted::damaged_moved_aside ? "" : kSafety;
        if (!safety.empty()) {
            fs::copy_file(home.live(), home.backups() / safety);
            // The log goes with the file because rows may exist only there. copy_file throws on a
            // missing source, so this relies on a healthy World having a -wal file.
            fs::copy_file(with_suffix(home.live(), "-wal"), with_suffix(home.backups() / safety, "-wal"));
        }
        // Without this copy the new data is not ready to be placed, which leaves the safety copy
        // to recover from. This line is the only difference between only_safety_copy and
        // live_removed.
        if (at != Interrupted::only_safety_copy) fs::copy_file(home.backups() / kSource, copy);
        switch (at) {
            case Interrupted::copy_verified:
                break;
            case Interrupted::live_removed:
            case Interrupted::only_safety_copy:
                // A healthy live file is removed only after its log was checkpointed.
                fingerprint(home.live());
                fs::remove(home.live());
                break;
            case Interrupted::damaged_moved_aside:
                damaged_bytes();
                fs::rename(home.live(), with_suffix(home.live(), ".damaged"));
                break;
        }
        write_bytes(marker(), restoring_marker_text(safety, kDbName, 1767355200));
    }
    // The old data may come back from the safety copy or from the ".damaged" file.
    bool old_or_new() {
        std::string now = state();
        if (now == new_state || now == old_state) return true;
        // Applies only to a world that began damaged: getting the damaged file back byte for byte
        // also counts as the old data. The exists check comes first so that a missing file is
        // never read.
        return live == Live::damaged && fs::exists(home.live()) && read_bytes(home.live()) == damaged_bytes();
    }
};

class ResumeFaults : public ::testing::TestWithParam<Interrupted> {};

// Does for resume_interrupted_restore what the two RestoreFaults tests do for a restore. Both
// modes share one step count, taken from a run without faults in the same interrupted state.
TEST_P(ResumeFaults, EachStepFailingOnceThenFromOneOn) {
    int steps = 0;
    {
        InterruptedWorld world(GetParam());
        steps = count_steps([&](const Seams& s) {
            auto resumed = resume_interrupted_restore(world.home.candidates(), kDbName, s);
            ASSERT_TRUE(resumed) << to_text(resumed.error());
        });
    }
    ASSERT_GT(steps, 5);
    for (auto mode : {FaultPlan::Mode::fail_once, FaultPlan::Mode::fail_from}) {
        for (int k = 1; k <= steps; ++k) {
            InterruptedWorld world(GetParam());
            auto plan = std::make_shared<FaultPlan>(FaultPlan{mode, k});
            auto result = resume_interrupted_restore(world.home.candidates(), kDbName, faulty_seams(plan));
            SCOPED_TRACE(
                std::string(mode == FaultPlan::Mode::fail_once ? "failing step " : "failing from step ") +
                std::to_string(k) + ": " + describe(*plan));
            // A failed resume is not judged here, since it may stop halfway again. What matters is
            // that the marker and files it leaves let next_start finish.
            if (result) {
                EXPECT_TRUE(world.old_or_new()) << world.state();
            }
            auto settled = next_start(world);
            EXPECT_TRUE(settled) << (settled ? "" : to_text(settled.error()));
            EXPECT_TRUE(world.old_or_new()) << world.state();
            EXPECT_FALSE(fs::exists(world.marker()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(State, ResumeFaults,
                         ::testing::Values(Interrupted::copy_verified, Interrupted::live_removed,
                                           Interrupted::damaged_moved_aside, Interrupted::only_safety_copy),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Interrupted::copy_verified:
                                     return std::string("CopyVerified");
                                 case Interrupted::live_removed:
                                     return std::string("LiveRemoved");
                                 case Interrupted::damaged_moved_aside:
                                     return std::string("DamagedMovedAside");
                                 case Interrupted::only_safety_copy:
                                     return std::string("OnlySafetyCopy");
                             }
                             // Reached only by a value outside the four cases; it gives the lambda
                             // a return on every path.
                             return std::string();
                         });

TEST(StartFreshFaults, EachStepFailingOnce) {
    // Each call gets its own ConfirmationState and a new token, because a token is spent by its
    // first use. Issuing it does not go through the seams, so it adds no step to the count.
    auto run = [](World& world, const Seams& seams) {
        ConfirmationState confirmations;
        return start_fresh(confirmations, *issue_confirmation(confirmations, "start_fresh"),
                           world.home.candidates(), kDbName, seams);
    };
    int steps = 0;
    {
        World world(Live::healthy);
        steps = count_steps([&](const Seams& s) { ASSERT_TRUE(run(world, s)); });
    }
    ASSERT_GT(steps, 3);
    for (int k = 1; k <= steps; ++k) {
        World world(Live::healthy);
        auto plan = std::make_shared<FaultPlan>(FaultPlan{FaultPlan::Mode::fail_once, k});
        auto result = run(world, faulty_seams(plan));
        SCOPED_TRACE("failing step " + std::to_string(k) + ": " + describe(*plan));
        if (result) {
            // The preserved file is read through a copy in a scratch folder. Opening it in place
            // could merge its log and change the files under test.
            EXPECT_EQ(fingerprint_of_copy(fs::path(result->preserved_path), world.home.root() / "scratch"),
                      world.old_state);
            EXPECT_FALSE(fs::exists(world.home.live()));
            // No old log is left to pair with the new, empty file.
            EXPECT_FALSE(fs::exists(with_suffix(world.home.live(), "-wal")));
        } else {
            // Checked directly after the call, with no next start in between: start_fresh has to
            // undo its own moves when one step fails.
            EXPECT_EQ(world.state(), world.old_state);
        }
    }
}

}  // namespace
}  // namespace backup_test

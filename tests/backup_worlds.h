#pragma once
// A restore's world for the fault and kill suites: the backup to restore, the live file as the
// scenario has it, and how to tell the old content from the new.

#include "backup/confirmation.h"
#include "backup/restore.h"
#include "backup_support.h"

namespace backup_test {

inline MigrationNames known() { return kestrow::sql_commands::KNOWN_MIGRATION_NAMES; }
inline constexpr const char* kSource = "kestrow-manual-2026-01-02-120000.db";
inline constexpr const char* kSafety = "kestrow-pre-restore-2026-01-02-110000-000.db";

enum class Live { healthy, damaged, missing };

// One restore's world: the backup to restore, the live file as the scenario has it, and how to tell
// the old and the new content apart.
struct World {
    TempHome home;
    Live live;
    std::string old_state;
    std::string new_state;

    explicit World(Live kind) : live(kind) {
        fs::create_directories(home.backups());
        make_database(home.backups() / kSource, {.label = "new", .rows = 30});
        new_state = fingerprint_of_copy(home.backups() / kSource, home.root() / "scratch");
        switch (kind) {
            case Live::healthy:
                make_database(home.live(), {.label = "old", .rows = 50, .wal_only_rows = 4});
                break;
            case Live::damaged:
                make_damaged_database(home.live());
                break;
            case Live::missing:
                break;
        }
        old_state = state();
    }
    // What the live file holds now, read without changing it.
    std::string state() {
        if (!fs::exists(home.live())) return "absent";
        if (live == Live::damaged && read_bytes(home.live()) == damaged_bytes()) return "damaged-original";
        return fingerprint_of_copy(home.live(), home.root() / "scratch");
    }
    std::string damaged_bytes() {
        if (damaged_.empty() && live == Live::damaged && fs::exists(home.live()))
            damaged_ = read_bytes(home.live());
        return damaged_;
    }
    bool settled_old_or_new() {
        std::string now = state();
        return now == old_state || now == new_state;
    }
    fs::path marker() const { return home.data() / ".restoring"; }

private:
    std::string damaged_;
};

inline std::expected<PathOutcome, BackupError> run_restore(World& world, const Seams& seams) {
    ConfirmationState confirmations;
    return restore_backup(confirmations, *issue_confirmation(confirmations, "restore_backup"),
                          world.home.candidates(), kSource, kDbName, false, known(), seams);
}

inline std::expected<PathOutcome, BackupError> next_start(World& world) {
    return resume_interrupted_restore(world.home.candidates(), kDbName, test_seams());
}

}  // namespace backup_test

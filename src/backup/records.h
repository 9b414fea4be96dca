/*
 * Plain value structs for command results, with one `to_json` overload for each and one for a list
 * of backups. A new field stays out of the JSON until its overload writes it.
 */
#pragma once
// The result records of the backup commands. Each is written with its keys in declared order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrow::backup {

struct BackupInfo {
    std::string path;
    std::string type;
    std::string created_at;
    std::uint64_t size_bytes = 0;
};

struct BackupInspection {
    bool sqlite_valid = false;
    std::vector<std::string> migrations;
};

struct DeletedBackups {
    std::vector<std::string> deleted;
};

struct PathOutcome {
    // `restore_backup` and `resume_interrupted_restore` report failure as a `BackupError`, so an
    // outcome they return has this set to true.
    bool success = true;
    std::string path;
};

struct StartFreshResult {
    std::string preserved_path;
};

struct IntegrityReport {
    // Written out independently of `errors`; whoever fills the record must keep the two in step.
    bool ok = true;
    std::vector<std::string> errors;
};

// {kind "accepted", token} or {kind "declined"}.
struct ConfirmationOutcome {
    bool accepted = false;
    // Empty means there is no token to pass on.
    std::string token;
};

nlohmann::ordered_json to_json(const BackupInfo& record);
nlohmann::ordered_json to_json(const std::vector<BackupInfo>& records);
nlohmann::ordered_json to_json(const BackupInspection& record);
nlohmann::ordered_json to_json(const DeletedBackups& record);
nlohmann::ordered_json to_json(const PathOutcome& record);
nlohmann::ordered_json to_json(const StartFreshResult& record);
nlohmann::ordered_json to_json(const IntegrityReport& record);
nlohmann::ordered_json to_json(const ConfirmationOutcome& record);

}  // namespace kestrow::backup

/*
 * Maps each result record to JSON through overloads of `to_json`, with the camelCase keys spelled
 * out by hand. `ordered_json` keeps insertion order, so reordering the assignments reorders the
 * output.
 */
#include "backup/records.h"

namespace kestrow::backup {

using nlohmann::ordered_json;

ordered_json to_json(const BackupInfo& r) {
    ordered_json out = ordered_json::object();
    // Strings are stored unchecked; by default nlohmann throws on invalid UTF-8 when the value is
    // dumped, so path text must be made valid beforehand.
    out["path"] = r.path;
    out["type"] = r.type;
    out["createdAt"] = r.created_at;
    out["sizeBytes"] = r.size_bytes;
    return out;
}

ordered_json to_json(const std::vector<BackupInfo>& records) {
    // Starting from an array makes an empty list come out as [] and not null.
    ordered_json out = ordered_json::array();
    for (const auto& r : records) out.push_back(to_json(r));
    return out;
}

ordered_json to_json(const BackupInspection& r) {
    ordered_json out = ordered_json::object();
    out["sqliteValid"] = r.sqlite_valid;
    out["migrations"] = r.migrations;
    return out;
}

ordered_json to_json(const DeletedBackups& r) {
    ordered_json out = ordered_json::object();
    out["deleted"] = r.deleted;
    return out;
}

ordered_json to_json(const PathOutcome& r) {
    ordered_json out = ordered_json::object();
    out["success"] = r.success;
    out["path"] = r.path;
    return out;
}

ordered_json to_json(const StartFreshResult& r) {
    ordered_json out = ordered_json::object();
    out["preservedPath"] = r.preserved_path;
    return out;
}

ordered_json to_json(const IntegrityReport& r) {
    ordered_json out = ordered_json::object();
    out["ok"] = r.ok;
    out["errors"] = r.errors;
    return out;
}

ordered_json to_json(const ConfirmationOutcome& r) {
    ordered_json out = ordered_json::object();
    if (r.accepted) {
        out["kind"] = "accepted";
        // An empty token leaves the key out, and a declined outcome omits it even when the field
        // is set.
        if (!r.token.empty()) out["token"] = r.token;
    } else {
        out["kind"] = "declined";
    }
    return out;
}

}  // namespace kestrow::backup

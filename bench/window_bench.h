#pragma once
// What the benchmarks that drive the real program share: a whole-schema file filled by a script,
// and one call of the page-side object a benchmark installs, made through the driver.

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "migrations_support.h"
#include "shell_harness.h"

namespace kestrow::bench {

// The preferences of a user who agreed to the beta and has been through the first start.
inline constexpr const char* kAgreedUser = R"(
INSERT INTO user_preferences (id, analytics_agreed_at, analytics_install_id, analytics_enabled, tutorial_seeded, first_launch_complete)
VALUES (1, '2026-01-01T00:00:00.000Z', '00000000-0000-4000-8000-000000000000', 0, 1, 1);
)";

// Every migration applied to a new file at `db`, then `script`; false (with `who` and the reason on
// standard error) when either failed.
inline bool write_migrated_file(const std::filesystem::path& db, const std::string& script, const char* who) {
    namespace mt = kestrow::migrations_test;
    std::filesystem::create_directories(db.parent_path());
    auto handle = mt::open_database(db);
    auto migrations = mt::read_migrations(KESTROW_MIGRATIONS_DIR);
    auto outcome = mt::apply_migrations(handle.get(), migrations, 0, migrations.size());
    if (outcome.failure) {
        std::fprintf(stderr, "%s: %s\n", who, outcome.failure->c_str());
        return false;
    }
    auto failed = mt::execute_script(handle.get(), script);
    if (failed) std::fprintf(stderr, "%s: %s\n", who, failed->c_str());
    return !failed;
}

// Awaits `window.<call>` in the page; nullopt (with the reason in `error`) when it failed.
inline std::optional<nlohmann::json> page_step(kestrow::testing::WebDriver& driver, const std::string& call,
                                               std::string& error) {
    auto result = driver.execute_async(
        "const done = arguments[arguments.length - 1];\n"
        "Promise.resolve().then(() => window." +
            call + ").then(done, (e) => done({ error: String(e) }));",
        error);
    if (result && result->is_object() && result->contains("error")) {
        error = call + ": " + (*result)["error"].dump();
        return std::nullopt;
    }
    if (!result) error = call + ": " + error;
    return result;
}

}  // namespace kestrow::bench

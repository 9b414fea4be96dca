/*
 * Opens, registers, finds and closes pools by target text. load_database checks the target,
 * prepares folders and file, opens a pool and applies its settings, and takes the map lock only to
 * swap the pool in. lookup_pool shares that lock and hands out a shared_ptr copy, so the pool
 * object outlives its removal from the map while a caller holds it. db_close keeps the lock
 * exclusively until the pool's close returns, so lookups queue behind it.
 */
#include "database/pool_map.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "database/connection_target.h"
#include "database/fair_shared_mutex.h"
#include "platform/quoted_text.h"
#include "platform/text.h"

struct DatabasePools {
    explicit DatabasePools(kestrow::database::PoolSettings s) : settings(std::move(s)) {}

    const kestrow::database::PoolSettings settings;
    kestrow::database::FairSharedMutex lock;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::shared_ptr<kestrow::database::ConnectionPool>, std::less<>> pools;
};

namespace kestrow::database {

using text::is_valid_utf8;
using text::quoted_form;

namespace {

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // A check that itself fails counts as a missing file.
    return !ec && exists;
}

std::expected<void, std::string> create_empty_database(const std::string& path) {
    auto db = open_plain_path(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) return std::unexpected(db.error());
    return {};
}

}  // namespace

std::shared_ptr<DatabasePools> create_database_pools() { return create_database_pools(PoolSettings{}); }

std::shared_ptr<DatabasePools> create_database_pools(PoolSettings settings) {
    return std::make_shared<DatabasePools>(std::move(settings));
}

std::expected<std::string, std::string> load_database(
    DatabasePools& pools, const std::expected<std::filesystem::path, std::string>& config_folder,
    std::string_view target) {
    if (!config_folder) return std::unexpected("no app config directory: " + config_folder.error());
    auto relative = validate_connection_target(target);
    if (!relative) return std::unexpected(relative.error());

    std::error_code ec;
    std::filesystem::create_directories(*config_folder, ec);
    if (ec) {
        return std::unexpected("could not create app config directory " +
                               quoted_form(config_folder->string()) + ": " + ec.message());
    }
    const std::filesystem::path path = *config_folder / *relative;
    const std::filesystem::path parent = path.parent_path();
    // For "sqlite:app.db" the parent is the configuration folder, which exists by now, and this
    // changes nothing; for "sqlite:profiles/a/app.db" it adds profiles/a.
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        return std::unexpected("could not create database directory " + quoted_form(parent.string()) + ": " +
                               ec.message());
    }
    const std::string path_text = path.string();
    // SQLite takes file names as UTF-8, while a folder name on Linux may hold other bytes.
    if (!is_valid_utf8(path_text))
        return std::unexpected("database path is not valid UTF-8: " + quoted_form(path_text));
    const std::string url = "sqlite:" + path_text;

    // SQLITE_OPEN_CREATE opens an existing file as it is, so a file that appears after this test
    // is not overwritten.
    if (!file_exists(path)) {
        if (auto created = create_empty_database(path_text); !created) {
            return std::unexpected("could not create database at " + url + ": " + created.error());
        }
    }
    auto pool = ConnectionPool::open(path_text, pools.settings);
    if (!pool) return std::unexpected("could not connect to database at " + url + ": " + pool.error());

    static constexpr std::pair<const char*, const char*> kSettings[] = {
        {"busy_timeout", "PRAGMA busy_timeout = 5000"},
        {"foreign_keys", "PRAGMA foreign_keys = ON"},
        {"journal_mode", "PRAGMA journal_mode = WAL"},
    };
    // Nothing is registered yet: if a setting fails, the new pool is dropped and a pool already in
    // the map under this target stays in place.
    for (const auto& [name, sql] : kSettings) {
        auto connection = (*pool)->acquire();
        std::expected<void, std::string> ran =
            connection ? (*connection)->run(sql)
                       : std::expected<void, std::string>(std::unexpect, connection.error());
        if (!ran)
            return std::unexpected(std::string("could not set ") + name + " on " + url + ": " + ran.error());
    }

    // Declared outside the locked block so that letting go of the old pool happens after the map
    // is free again. On a first load the slot is new and this stays null.
    std::shared_ptr<ConnectionPool> replaced;
    {
        std::lock_guard lock(pools.lock);
        auto& slot = pools.pools[std::string(target)];
        replaced = std::move(slot);
        slot = std::move(*pool);
    }
    // A replaced pool is released without closing: calls that hold a copy finish on it.
    replaced.reset();
    return std::string(target);
}

void db_close(DatabasePools& pools, std::string_view target) {
    std::lock_guard lock(pools.lock);
    auto it = pools.pools.find(target);
    if (it == pools.pools.end()) return;
    // The handle is moved out first because erase destroys the map's entry, and the pool is still
    // needed for close.
    std::shared_ptr<ConnectionPool> pool = std::move(it->second);
    pools.pools.erase(it);
    pool->close();
}

std::uint64_t waiting_for_map(DatabasePools& pools) { return pools.lock.waiting(); }

std::expected<std::shared_ptr<ConnectionPool>, std::string> lookup_pool(DatabasePools& pools,
                                                                        std::string_view target) {
    std::shared_lock lock(pools.lock);
    auto it = pools.pools.find(target);
    if (it == pools.pools.end()) return std::unexpected("database not loaded: " + quoted_form(target));
    // The copy is made before the shared lock is released, so db_close cannot erase the entry in
    // between.
    return it->second;
}

}  // namespace kestrow::database

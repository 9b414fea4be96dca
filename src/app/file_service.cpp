/*
 * Answers file-service commands and resolves asset paths, both limited by scope patterns. A file
 * command first has its path combined with an optional base directory and checked against the
 * allow and deny globs; only the path that check returns reaches the file system. Results and
 * failures come back as JSON replies, while the asset lookup returns the path itself or the
 * refusal text.
 */
#include "app/file_service.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "app/file_io.h"
#include "diagnostics/errors.h"
#include "platform/file_replace.h"
#include "platform/known_folders.h"

namespace kestrow {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The json type keeps object members sorted by key, and the conversion preserves that order. A
// stat reply therefore starts with isDirectory, whatever order the initialiser uses.
JsonReply ok(const json& v) { return resolve(nlohmann::ordered_json(v)); }
JsonReply fail(const std::string& text) { return reject_text(text); }

std::optional<std::string> text_arg(const json& args, const char* key) {
    // The key must be known to exist before the subscript, because operator[] on a const json has
    // no defined result for a missing key.
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return std::nullopt;
    return args[key].get<std::string>();
}

// Options of the wrong type count as absent, so they select the defaults instead of failing the
// call.
json options_of(const json& args) {
    if (args.is_object() && args.contains("options") && args["options"].is_object()) return args["options"];
    return json::object();
}

// The checked path of a call, or the refusal text.
std::expected<fs::path, std::string> scoped_path(std::string_view key, const json& args,
                                                 const PathGlobs& globs) {
    auto path = text_arg(args, "path");
    if (!path)
        return std::unexpected(fmt::format("invalid args `path` for command `{}`: expected a string", key));
    json options = options_of(args);
    fs::path base = "/";
    // A null baseDir counts as none given. Without a base directory the path must be absolute,
    // since a relative one would otherwise be taken from the root.
    if (options.contains("baseDir") && !options["baseDir"].is_null()) {
        auto b = base_directory(options["baseDir"]);
        if (!b) return std::unexpected(std::string("unsupported base directory on this platform"));
        base = *b;
    } else if (!path->starts_with('/')) {
        return std::unexpected(forbidden_path_text(*path));
    }
    return check_scoped_path(*path, base, globs.allow, globs.deny, scope_folders());
}

std::string with_error(std::string_view what, const fs::path& target, int error_number) {
    return fmt::format("{} at path: {} with error: {}", what, target.string(),
                       diagnostics::os_error_text(error_number));
}

// Written beside the target and renamed over it, so a failed write leaves the old file as it was.
std::optional<std::string> write_atomically(const fs::path& target, const std::string& bytes) {
    auto written = platform::replace_file(target, bytes);
    if (written) return std::nullopt;
    // Only a failure in the create step is reported as an open failure; any other step is reported
    // as a write failure.
    const bool opening = written.error().step == platform::ReplaceStep::create;
    return with_error(opening ? "failed to open file" : "failed to write file", target,
                      written.error().error_number);
}

std::string byte_array_error(std::string_view key) {
    return fmt::format("invalid args `data` for command `{}`: expected an array of byte values", key);
}

JsonReply file_command(std::string_view key, std::string_view command, const json& args,
                       const fs::path& path) {
    std::error_code ec;
    json options = options_of(args);
    // The status is that of the last component itself, so a link whose target is gone still counts
    // as existing.
    if (command == "exists") return ok(fs::exists(fs::symlink_status(path, ec)));
    if (command == "read_file" || command == "read_text_file") {
        auto bytes = read_regular_file(path);
        if (!bytes) return fail("failed to open file at path: " + path.string());
        // Serialising the reply replaces invalid UTF-8, so only read_file returns arbitrary bytes
        // unchanged.
        if (command == "read_text_file") return ok(*bytes);
        json out = json::array();
        // Unsigned char keeps byte 0xFF as 255; a signed char would put -1 in the array.
        for (unsigned char b : *bytes) out.push_back(b);
        return ok(out);
    }
    if (command == "write_file" || command == "write_text_file") {
        std::string bytes;
        // Missing data becomes null, which fails the type check of either write command. The
        // conditional yields a temporary, and the reference extends its lifetime to the end of the
        // block.
        const json& data = args.is_object() && args.contains("data") ? args["data"] : json();
        if (command == "write_text_file") {
            if (!data.is_string())
                return fail(fmt::format("invalid args `data` for command `{}`: expected a string", key));
            bytes = data.get<std::string>();
        } else {
            if (!data.is_array()) return fail(byte_array_error(key));
            bytes.reserve(data.size());
            for (const auto& b : data) {
                // Negative numbers and floats such as 65.0 fail the first test and 256 fails the
                // second. The whole array is checked before anything is written, so one bad
                // element leaves the target untouched.
                if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
                    return fail(byte_array_error(key));
                bytes.push_back(static_cast<char>(b.get<unsigned>()));
            }
        }
        if (auto error = write_atomically(path, bytes)) return fail(*error);
        return ok(nullptr);
    }
    // json::value would throw on a "recursive" that is not a boolean.
    if (options.contains("recursive") && !options["recursive"].is_boolean()) {
        // An explicit null is refused too. The check stands ahead of the remaining commands, so it
        // also applies to read_dir and stat, which do not use the option.
        return fail(
            fmt::format("invalid args `options` for command `{}`: `recursive` expected a boolean", key));
    }
    const bool recursive = options.contains("recursive") && options["recursive"].get<bool>();
    if (command == "remove") {
        if (recursive) {
            // Neither form treats a missing path as an error, so removing it twice succeeds.
            // Without recursive, a directory that still has entries fails.
            fs::remove_all(path, ec);
        } else {
            fs::remove(path, ec);
        }
        if (ec) return fail(with_error("failed to remove path", path, ec.value()));
        return ok(nullptr);
    }
    if (command == "mkdir") {
        if (recursive) {
            // A directory that already exists is not an error in either form. Without recursive,
            // the parent must exist.
            fs::create_directories(path, ec);
        } else {
            fs::create_directory(path, ec);
        }
        if (ec) return fail(with_error("failed to create directory", path, ec.value()));
        return ok(nullptr);
    }
    if (command == "read_dir") {
        json out = json::array();
        for (const auto& e : fs::directory_iterator(path, ec)) {
            // Each entry has its own error code, so one that vanishes during the listing reports
            // false flags and does not fail the whole command. The directory and file tests follow
            // links: a link to a directory has both isDirectory and isSymlink set.
            std::error_code e2;
            out.push_back({{"name", e.path().filename().string()},
                           {"isDirectory", e.is_directory(e2)},
                           {"isFile", e.is_regular_file(e2)},
                           {"isSymlink", e.is_symlink(e2)}});
        }
        if (ec) return fail(with_error("failed to read directory", path, ec.value()));
        return ok(out);
    }
    if (command == "stat") {
        // Unlike read_dir, the type flags here describe the link itself, so a link is neither a
        // file nor a directory.
        auto st = fs::symlink_status(path, ec);
        if (ec || !fs::exists(st)) return fail("failed to get information of path: " + path.string());
        // Anything but a regular file reports size 0.
        std::uintmax_t size = fs::is_regular_file(st) ? fs::file_size(path, ec) : 0;
        auto mtime = fs::last_write_time(path, ec);
        // The file clock's epoch depends on the implementation, so the time is converted to the
        // system clock before it is counted in milliseconds.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                      .count();
        return ok(json{{"isFile", fs::is_regular_file(st)},
                       {"isDirectory", fs::is_directory(st)},
                       {"isSymlink", fs::is_symlink(st)},
                       {"size", size},
                       {"mtime", ms}});
    }
    // An unknown command gets here only after its path passed the scope check, so a forbidden path
    // is reported first.
    return fail(std::string(key) + " is unsupported on this platform");
}

}  // namespace

ScopeFolders scope_folders() {
    ScopeFolders f;
    // Three scope names share the one data folder. A folder the platform cannot supply stays
    // empty, and base_directory then treats it as unavailable.
    if (auto d = platform::application_data_folder()) {
        f.app_data = *d;
        f.app_config = *d;
        f.app_local_data = *d;
    }
    if (auto c = platform::application_cache_folder()) f.app_cache = *c;
    if (auto l = platform::application_log_folder()) f.app_log = *l;
    return f;
}

std::optional<fs::path> base_directory(const json& value) {
    ScopeFolders f = scope_folders();
    std::string name;
    if (value.is_number_integer()) {
        // Numbers are mapped to names first, so both spellings go through the same lookup: 16
        // becomes "AppCache" and selects app_cache.
        switch (value.get<int>()) {
            case 13:
                name = "AppConfig";
                break;
            case 14:
                name = "AppData";
                break;
            case 15:
                name = "AppLocalData";
                break;
            case 16:
                name = "AppCache";
                break;
            case 17:
                name = "AppLog";
                break;
            default:
                return std::nullopt;
        }
    } else if (value.is_string()) {
        name = value.get<std::string>();
    } else {
        return std::nullopt;
    }
    // Names match case-sensitively, and an unknown one leaves the pointer null. The pointer refers
    // to the local folders, so the result is returned as a copy.
    const fs::path* p = nullptr;
    if (name == "AppConfig") p = &f.app_config;
    if (name == "AppData") p = &f.app_data;
    if (name == "AppLocalData") p = &f.app_local_data;
    if (name == "AppCache") p = &f.app_cache;
    if (name == "AppLog") p = &f.app_log;
    if (p == nullptr || p->empty()) return std::nullopt;
    return *p;
}

JsonReply run_file_command(std::string_view key, std::string_view command, const json& args,
                           const PathGlobs& globs) {
    // These names and the unsupported ones below are answered before the path is read, so they
    // give the same reply with or without a valid path.
    if (command == "scope-app-index" || command == "scope-app-recursive") {
        return fail(fmt::format("command {} not found", key));
    }
    if (command == "open" || command == "write" || command == "read_text_file_lines" ||
        command == "read_text_file_lines_next") {
        return fail(std::string(key) + " is unsupported on this platform");
    }
    auto path = scoped_path(key, args, globs);
    if (!path) return fail(path.error());
    return file_command(key, command, args, *path);
}

std::expected<fs::path, std::string> asset_file_path(std::string_view encoded,
                                                     const std::vector<std::string>& asset_scope) {
    if (encoded.starts_with('/')) encoded.remove_prefix(1);
    auto decoded = percent_decode(encoded);
    if (!decoded) return std::unexpected(forbidden_path_text(encoded));
    // One leading slash was dropped before decoding and is restored here if needed: "/Users/a%20b"
    // becomes "/Users/a b", and "/%2FUsers" becomes "/Users" rather than "//Users".
    std::string path = decoded->starts_with('/') ? *decoded : "/" + *decoded;
    // Only the data folder is filled in for asset patterns; the other scope folders stay empty,
    // unlike in scope_folders.
    ScopeFolders folders;
    if (auto data_folder = platform::application_data_folder()) folders.app_data = *data_folder;
    return check_scoped_path(path, "/", asset_scope, {}, folders);
}

}  // namespace kestrow

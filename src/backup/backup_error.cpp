/*
 * Turns backup errors into JSON and diagnostic text, and wraps operating-system and SQLite
 * failures as Unknown. The macro list in the header yields a table of names and kinds that is read
 * by the variant's own index, and compile-time checks tie the two orders together. Both output
 * forms visit the active variant and pass its fields through each_field to an overload chosen by
 * field type. A nested error leads that overload back into to_json or to_text, so nesting is
 * followed recursively.
 */
#include "backup/backup_error.h"

#include <sqlite3.h>

#include <array>

#include "platform/quoted_text.h"

namespace kestrow::backup {

namespace {

struct KindEntry {
    std::string_view name;
    std::string_view kind;
};

#define KESTROW_BACKUP_ERROR_ENTRY(type, kind) KindEntry{#type, kind},
constexpr std::array kKinds{KESTROW_BACKUP_ERROR_VARIANTS(KESTROW_BACKUP_ERROR_ENTRY)};
#undef KESTROW_BACKUP_ERROR_ENTRY

// Searches from I = 0 upwards: PermissionDenied does not match at 0 and does at 1. A type that is
// not in the variant runs past the last alternative and stops the build.
template <typename T, std::size_t I = 0>
constexpr std::size_t variant_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, BackupErrorVariant>, T>) {
        return I;
    } else {
        return variant_index<T, I + 1>();
    }
}

#define KESTROW_BACKUP_ERROR_INDEX(type, kind) variant_index<type>(),
constexpr std::array kOrder{KESTROW_BACKUP_ERROR_VARIANTS(KESTROW_BACKUP_ERROR_INDEX)};
#undef KESTROW_BACKUP_ERROR_INDEX

// Swapping the first two list entries would make kOrder begin 1, 0 and fail the build here;
// otherwise kind() would return the other variant's text.
constexpr bool in_declared_order() {
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        if (kOrder[i] != i) return false;
    }
    return true;
}
static_assert(kKinds.size() == std::variant_size_v<BackupErrorVariant>, "every variant needs its kind text");
static_assert(in_declared_order(), "the kind list and the variant type must keep the same order");

// Field lists, in declared order; both serialisations walk them.
template <typename F>
void each_field(const DiskSpaceLow& e, F&& f) {
    f("required_bytes", e.required_bytes);
    f("available_bytes", e.available_bytes);
}
template <typename F>
void each_field(const PermissionDenied& e, F&& f) {
    f("path", e.path);
}
template <typename F>
void each_field(const VerificationFailed& e, F&& f) {
    f("backup_path", e.backup_path);
    f("reason", e.reason);
}
template <typename F>
void each_field(const SourceUnreadable& e, F&& f) {
    f("reason", e.reason);
}
template <typename F>
void each_field(const NewerBackupRefused& e, F&& f) {
    f("backup_version", e.backup_version);
    f("binary_version", e.binary_version);
}
template <typename F>
void each_field(const SchemaMismatch& e, F&& f) {
    f("backup_migrations", e.backup_migrations);
    f("missing", e.missing);
}
template <typename F>
void each_field(const MarkerCorrupted& e, F&& f) {
    f("raw_content_truncated", e.raw_content_truncated);
}
// Never calls f, so the JSON form holds just "kind" and the text form is the bare name without
// braces.
template <typename F>
void each_field(const ConfirmationDialogFailed&, F&&) {}
template <typename F>
void each_field(const RestoreAttemptFailed& e, F&& f) {
    f("original", e.original);
    f("rollback_failed", e.rollback_failed);
}
template <typename F>
void each_field(const Unknown& e, F&& f) {
    f("underlying", e.underlying);
}

nlohmann::json field_json(std::uint64_t v) { return v; }
nlohmann::json field_json(bool v) { return v; }
nlohmann::json field_json(const std::string& v) { return v; }
nlohmann::json field_json(const std::vector<std::string>& v) { return nlohmann::json(v); }
nlohmann::json field_json(const NestedError& v) { return to_json(v.get()); }

void append_field_text(std::string& out, std::uint64_t v) { out += std::to_string(v); }
void append_field_text(std::string& out, bool v) { out += v ? "true" : "false"; }
void append_field_text(std::string& out, const std::string& v) { out += text::quoted_form(v); }
void append_field_text(std::string& out, const std::vector<std::string>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        out += text::quoted_form(v[i]);
    }
    out += ']';
}
// The nested text goes in whole and unquoted, as in "RestoreAttemptFailed { original:
// ConfirmationDialogFailed, rollback_failed: true }".
void append_field_text(std::string& out, const NestedError& v) { out += to_text(v.get()); }

}  // namespace

NestedError::NestedError(BackupError error) : error_(std::make_unique<BackupError>(std::move(error))) {}
NestedError::NestedError(const NestedError& other) : error_(std::make_unique<BackupError>(*other.error_)) {}
NestedError& NestedError::operator=(const NestedError& other) {
    // The new copy is complete before the old error is released, so an exception while copying
    // leaves this holder unchanged.
    if (this != &other) error_ = std::make_unique<BackupError>(*other.error_);
    return *this;
}
// The moves and the destructor are defaulted here because unique_ptr needs the complete
// BackupError to delete it, and the header declares this class before that type is defined. A
// moved-from holder owns nothing and must be assigned again before it is read or copied.
NestedError::NestedError(NestedError&&) noexcept = default;
NestedError& NestedError::operator=(NestedError&&) noexcept = default;
NestedError::~NestedError() = default;

std::string_view BackupError::kind() const { return kKinds[value.index()].kind; }
std::string_view BackupError::name() const { return kKinds[value.index()].name; }

nlohmann::json to_json(const BackupError& error) {
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = std::string(error.kind());
    std::visit(
        [&](const auto& variant) {
            each_field(variant, [&](const char* key, const auto& v) { out[key] = field_json(v); });
        },
        error.value);
    return out;
}

std::string to_text(const BackupError& error) {
    std::string out(error.name());
    bool first = true;
    std::visit(
        [&](const auto& variant) {
            each_field(variant, [&](const char* key, const auto& v) {
                out += first ? " { " : ", ";
                first = false;
                out += key;
                out += ": ";
                append_field_text(out, v);
            });
        },
        error.value);
    // If first is still true, no field opened a brace, so there is none to close.
    if (!first) out += " }";
    return out;
}

BackupError backup_error_from_io(const std::error_code& error) {
    // Numbers of these two categories are operating-system codes; a missing file on Linux ends in
    // "(os error 2)". Another category's number would mislead, so just its message is kept.
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        return Unknown{error.message() + " (os error " + std::to_string(error.value()) + ")"};
    }
    return Unknown{error.message()};
}

BackupError backup_error_from_sqlite(int code, const char* message) {
    if (message != nullptr && message[0] != '\0') return Unknown{message};
    return Unknown{sqlite3_errstr(code)};
}

}  // namespace kestrow::backup

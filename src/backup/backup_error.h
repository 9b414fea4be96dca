#pragma once
// The one error type of the backup commands. The interface branches on `kind` and reads the fields.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace kestrow::backup {

struct BackupError;

// Holds a nested error by value: copying the holder copies the error.
class NestedError {
public:
    explicit NestedError(BackupError error);
    NestedError(const NestedError& other);
    NestedError& operator=(const NestedError& other);
    NestedError(NestedError&&) noexcept;
    NestedError& operator=(NestedError&&) noexcept;
    ~NestedError();

    const BackupError& get() const { return *error_; }

private:
    std::unique_ptr<BackupError> error_;
};

struct DiskSpaceLow {
    std::uint64_t required_bytes = 0;
    std::uint64_t available_bytes = 0;
};
struct PermissionDenied {
    std::string path;
};
struct VerificationFailed {
    std::string backup_path;
    std::string reason;
};
struct SourceUnreadable {
    std::string reason;
};
struct NewerBackupRefused {
    std::string backup_version;
    std::string binary_version;
};
struct SchemaMismatch {
    std::vector<std::string> backup_migrations;
    std::vector<std::string> missing;
};
struct MarkerCorrupted {
    bool raw_content_truncated = false;
};
struct ConfirmationDialogFailed {};
struct RestoreAttemptFailed {
    NestedError original;
    bool rollback_failed = false;
};
struct Unknown {
    std::string underlying;
};

// The variants in declared order with their `kind` texts. The text table is generated from this list
// and checked against the variant type, so no variant exists without its text.
#define KESTROW_BACKUP_ERROR_VARIANTS(X)                      \
    X(DiskSpaceLow, "disk_space_low")                         \
    X(PermissionDenied, "permission_denied")                  \
    X(VerificationFailed, "verification_failed")              \
    X(SourceUnreadable, "source_unreadable")                  \
    X(NewerBackupRefused, "newer_backup_refused")             \
    X(SchemaMismatch, "schema_mismatch")                      \
    X(MarkerCorrupted, "marker_corrupted")                    \
    X(ConfirmationDialogFailed, "confirmation_dialog_failed") \
    X(RestoreAttemptFailed, "restore_attempt_failed")         \
    X(Unknown, "unknown")

using BackupErrorVariant =
    std::variant<DiskSpaceLow, PermissionDenied, VerificationFailed, SourceUnreadable, NewerBackupRefused,
                 SchemaMismatch, MarkerCorrupted, ConfirmationDialogFailed, RestoreAttemptFailed, Unknown>;

struct BackupError {
    BackupErrorVariant value;

    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, BackupError>) BackupError(T&& variant)
        : value(std::forward<T>(variant)) {}

    // The snake_case `kind` of the variant.
    std::string_view kind() const;
    // The variant's name as declared (`Unknown`, `SourceUnreadable`, ...).
    std::string_view name() const;

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
};

// The JSON form: members in ascending key order (a sorted generic value), `original` nested.
nlohmann::json to_json(const BackupError& error);
// The text form used in diagnostic messages: `Unknown { underlying: "..." }`.
std::string to_text(const BackupError& error);

// An operating-system error: its message, then " (os error N)".
BackupError backup_error_from_io(const std::error_code& error);
// A SQLite error: the message SQLite attached, or the result code's description when there is none.
BackupError backup_error_from_sqlite(int code, const char* message);

inline BackupError unknown_error(std::string text) { return Unknown{std::move(text)}; }
inline BackupError source_unreadable(std::string reason) { return SourceUnreadable{std::move(reason)}; }
inline BackupError permission_denied(std::string path) { return PermissionDenied{std::move(path)}; }

}  // namespace kestrow::backup

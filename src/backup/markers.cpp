/*
 * Reads, writes and deletes the marker files kept in the database folder. Each public operation
 * first calls `locate_database`, so the marker follows whichever candidate folder holds the
 * database at that moment. Reads hand back the raw text, with an empty optional when there is no
 * marker. Writing first pulls the backup name out of the JSON with `read_marker_member` and
 * validates it as a restore source, and only then stores the text. `MemberReader` does the strict
 * JSON reading underneath.
 */
#include "backup/markers.h"

#include <nlohmann/json.hpp>

#include "backup/copies.h"
#include "backup/inspection.h"
#include "backup/location.h"
#include "backup/names.h"
#include "backup/restore.h"
#include "platform/text.h"

namespace kestrow::backup {

namespace {

// Containers may nest 128 deep; opening one more makes `open` return false, which stops the parse.
constexpr int kMaxDepth = 128;

// Works on parser events instead of a parsed tree, because a tree keeps one value per key and
// would hide a member given twice. Returning false from a handler ends the parse, and `sax_parse`
// then returns false.
class MemberReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit MemberReader(std::string_view member) : member_(member) {}

    std::optional<std::string> value;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(nullptr); }
    bool number_integer(number_integer_t) override { return scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
    bool string(string_t& text) override { return scalar(&text); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Container::object); }
    bool start_array(std::size_t) override { return open(Container::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // Depth 1 is the inside of the outermost container, so a key of the same name in a nested
        // object is passed over.
        if (depth_ != 1) return true;
        if (name != member_) return true;
        if (value) return false;  // the member given twice
        // Tells `take` that the next value at this depth belongs to the wanted member.
        expecting_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Container { object, array };

    // A value about to be read at the current depth.
    bool take(const std::string* text) {
        if (depth_ == 0) return false;  // the whole text must be an object or an array
        if (depth_ != 1) return true;
        if (top_ == Container::object) {
            if (!expecting_) return true;
            expecting_ = false;
            // The member is there but is not a string: a null pointer stands for every other kind
            // of value, nested containers included.
            if (text == nullptr) return false;
            value = *text;
            return true;
        }
        // In array form the first item must be a string and a second item of any kind ends the
        // parse: ["a"] gives "a", while [] leaves `value` unset and ["a", 1] fails.
        if (array_items_++ > 0 || text == nullptr) return false;
        value = *text;
        return true;
    }
    bool scalar(const std::string* text) { return take(text); }
    bool open(Container kind) {
        // The outermost container only sets the form. A nested one is itself a value of its
        // parent, so it goes through `take` and is refused where the string was expected.
        if (depth_ == 0) {
            top_ = kind;
        } else if (!take(nullptr)) {
            return false;
        }
        return ++depth_ <= kMaxDepth;
    }
    bool close() {
        --depth_;
        return true;
    }

    std::string member_;
    int depth_ = 0;
    Container top_ = Container::object;
    bool expecting_ = false;
    int array_items_ = 0;
};

std::expected<std::optional<std::string>, BackupError> read_marker_file(const fs::path& path,
                                                                        const Seams& seams) {
    // A missing marker is a normal answer, kept apart from a read failure, which comes back as an
    // error.
    if (!entry_exists(path, seams)) return std::optional<std::string>();
    auto text = seams.files.read(path);
    if (!text) return std::unexpected(backup_error_from_io(text.error()));
    if (!text::is_valid_utf8(*text))
        return std::unexpected(unknown_error("stream did not contain valid UTF-8"));
    return std::optional<std::string>(std::move(*text));
}

}  // namespace

std::optional<std::string> read_marker_member(std::string_view text, std::string_view member) {
    // The JSON reader would skip a byte-order mark; the marker format allows none.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    MemberReader reader(member);
    // The last two arguments refuse trailing text after the JSON value and refuse comments.
    bool parsed = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false);
    // Both tests are needed: `value` may be set before a later syntax error or duplicate, and a
    // well-formed text may lack the member.
    if (!parsed || !reader.value) return std::nullopt;
    return reader.value;
}

std::expected<void, BackupError> write_pending_marker(const std::vector<fs::path>& candidates,
                                                      std::string_view db_name, std::string_view marker_json,
                                                      const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto backup = read_marker_member(marker_json, "backup_filename");
    if (!backup) return std::unexpected(BackupError(MarkerCorrupted{false}));
    // Runs before anything is written, so a rejected backup name leaves an existing marker as it
    // was. The `false` disallows sources outside the managed backups.
    if (auto valid = validate_restore_source(location->folder, *backup, false, seams); !valid) {
        return std::unexpected(valid.error());
    }
    return write_marker_atomic(location->folder / std::string(kPendingMarkerName), marker_json, seams);
}

std::expected<std::optional<std::string>, BackupError> get_pending_marker(
    const std::vector<fs::path>& candidates, std::string_view db_name, const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    return read_marker_file(location->folder / std::string(kPendingMarkerName), seams);
}

std::expected<void, BackupError> delete_pending_marker(const std::vector<fs::path>& candidates,
                                                       std::string_view db_name, const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    fs::path marker = location->folder / std::string(kPendingMarkerName);
    // Deleting a marker that is not there succeeds, so the call can be repeated.
    if (!entry_exists(marker, seams)) return {};
    if (auto error = seams.files.remove(marker)) return std::unexpected(backup_error_from_io(error));
    return {};
}

std::expected<std::optional<std::string>, BackupError> get_restoring_marker(
    const std::vector<fs::path>& candidates, std::string_view db_name, const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    return read_marker_file(location->folder / std::string(kRestoringMarkerName), seams);
}

}  // namespace kestrow::backup

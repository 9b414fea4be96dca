/*
 * Turns JSON values into SQLite parameters and result rows into JSON text. On the way in,
 * bind_json_param chooses the binding by the JSON type. On the way out, a RowWriter prepares the
 * quoted member names once per statement, and append_row then writes them with the values of the
 * current row, with no JSON tree in between. The small append functions add to the caller's
 * string, so one buffer can collect many rows.
 */
#include "sql_commands/binding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/text.h"

namespace kestrow::sql_commands {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes the shortest digits that read back as the same double. JSON has no NaN or infinity, so
// these become null.
void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion fits.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out.append(text);
    // Keep a REAL recognisable as one, as JSON writers do: 2 is written 2.0.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

}  // namespace

// Copies unescaped stretches in one piece and stops only at bytes that need an escape; start marks
// the first byte not yet copied.
void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass through unchanged, which is why the input has to be valid UTF-8
        // already.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(start, i - start));
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
        start = i + 1;
    }
    // The stretch after the last escape, or the whole text if nothing was escaped.
    out.append(text.substr(start));
    out.push_back('"');
}

int bind_json_param(sqlite3_stmt* statement, int index, const nlohmann::json& value) {
    using Value = nlohmann::json::value_t;
    switch (value.type()) {
        case Value::null:
        case Value::discarded:
            return sqlite3_bind_null(statement, index);
        case Value::string: {
            // Must stay a reference: SQLITE_STATIC makes SQLite keep this pointer, and a local
            // copy would be gone before the statement runs.
            const auto& text = value.get_ref<const std::string&>();
            return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                       SQLITE_UTF8);
        }
        case Value::number_integer:
            // A JSON 3 is bound as the REAL 3.0; a column with INTEGER affinity stores it as the
            // integer 3 again.
            return sqlite3_bind_double(statement, index, static_cast<double>(value.get<std::int64_t>()));
        case Value::number_unsigned:
            return sqlite3_bind_double(statement, index, static_cast<double>(value.get<std::uint64_t>()));
        case Value::number_float:
            return sqlite3_bind_double(statement, index, value.get<double>());
        default: {
            // true, false, lists and objects: compact JSON text, object members in byte order.
            const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            // This text is a local that ends with the return, so SQLite has to take its own copy.
            return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
    }
}

// Does the sorting, quoting and removal of duplicates here, so that append_row has only values to
// convert. The views point at names SQLite owns, and each name is copied into its key before the
// constructor ends.
RowWriter::RowWriter(sqlite3_stmt* statement) : statement_(statement) {
    const int count = sqlite3_column_count(statement);
    std::vector<std::pair<std::string_view, int>> columns;
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        columns.emplace_back(name != nullptr ? std::string_view(name) : std::string_view(), i);
    }
    // Sorted by name, then by position, so the last of equal names is the one kept.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Columns id, name, id sort to id(0), id(2), name(1). The first is skipped because its
        // neighbour has the same name, which leaves id from column 2.
        if (i + 1 < columns.size() && columns[i + 1].first == columns[i].first) continue;
        std::string key;
        if (text::is_valid_utf8(columns[i].first)) {
            append_json_string(key, columns[i].first);
        } else {
            // The default error handler would throw on invalid UTF-8; this one puts the
            // replacement character in place of the bad bytes.
            key = nlohmann::json(std::string(columns[i].first))
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        key.push_back(':');
        members_.push_back(Member{std::move(key), columns[i].second});
    }
}

// Needs a statement whose last step returned SQLITE_ROW. It adds no comma between rows; that is
// the caller's part.
void RowWriter::append_row(std::string& out) const {
    out.push_back('{');
    bool first = true;
    for (const auto& member : members_) {
        if (!first) out.push_back(',');
        first = false;
        out += member.key;
        const int column = member.column;
        // The type is asked for in each row because SQLite stores it with the value, not with the
        // column.
        switch (sqlite3_column_type(statement_, column)) {
            case SQLITE_INTEGER:
                append_integer(out, static_cast<std::int64_t>(sqlite3_column_int64(statement_, column)));
                break;
            case SQLITE_FLOAT:
                append_double(out, sqlite3_column_double(statement_, column));
                break;
            case SQLITE_TEXT: {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
                // The length comes from SQLite, not from a terminator, so text with a zero byte
                // inside is kept whole. It is asked for after sqlite3_column_text, so that it
                // counts the UTF-8 form.
                const std::string_view text(
                    bytes != nullptr ? bytes : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
                if (text::is_valid_utf8(text)) {
                    append_json_string(out, text);
                } else {
                    out += "null";
                }
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes =
                    static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
                const int size = sqlite3_column_bytes(statement_, column);
                out.push_back('[');
                // A blob becomes a list of numbers: bytes 00 and ff give [0,255]. An empty blob
                // may come with a null pointer, but with size 0 the loop reads nothing and the
                // result is [].
                for (int i = 0; i < size; ++i) {
                    if (i != 0) out.push_back(',');
                    append_integer(out, static_cast<unsigned>(bytes[i]));
                }
                out.push_back(']');
                break;
            }
            default:
                out += "null";
        }
    }
    out.push_back('}');
}

}  // namespace kestrow::sql_commands

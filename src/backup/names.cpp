/*
 * Validates, parses and builds backup file names, and makes path text printable. The functions
 * hold no state and do not touch the disk. `safety_copy_name` writes the pattern that
 * `parse_managed_backup_name` takes apart again, so a change to the prefix, the kinds or the date
 * layout must be made in both. `valid_utf8` walks its input with `utf8_sequence`, which either
 * accepts a sequence or says how many bytes to replace.
 */
#include "backup/names.h"

#include <array>
#include <cstdio>
#include <vector>

namespace kestrow::backup {

namespace {

// Matched as plain prefixes, with no dash required after them: "kestrow-automatic.db" parses as
// kind "auto" with the rest "matic".
constexpr std::array<std::string_view, 5> kKinds{"pre-migrate", "pre-update", "pre-restore", "auto",
                                                 "manual"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
    for (char c : s) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// Compares without regard to ASCII case. "com1" to "com9" and "lpt1" to "lpt9" are reserved, while
// "com0" and "com10" are not.
bool is_reserved_stem(std::string_view stem) {
    std::string upper;
    for (char c : stem) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
        upper[3] <= '9') {
        return true;
    }
    return false;
}

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the length of the maximal
// invalid prefix that one U+FFFD replaces.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    // Bounds for the second byte only; later bytes use the full 0x80 to 0xBF. The narrowed cases
    // shut out overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF
    // (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c == 0xE0) {
        len = 3, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        len = 3;
    } else if (c == 0xED) {
        len = 3, hi = 0x9F;
    } else if (c == 0xF0) {
        len = 4, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        len = 4;
    } else if (c == 0xF4) {
        len = 4, hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        unsigned char next = b(i + k);
        unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (next < low || next > high) {
            // The offending byte is not counted, so it is read afresh as a possible start. For E2
            // 82 41 the loop stops at k = 2: two bytes become one U+FFFD and "A" survives.
            bad = k;
            return 0;
        }
    }
    return len;
}

}  // namespace

std::expected<void, BackupError> validate_backup_filename(std::string_view name) {
    auto invalid = [] { return std::unexpected(source_unreadable("invalid backup filename")); };
    if (name.empty()) return invalid();
    // ".." is refused anywhere, so "a..b" fails too, not just a parent step.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return invalid();
    }
    if (name.back() == ' ' || name.back() == '.' || name.front() == ' ') return invalid();
    // Cut at the first dot, because Windows reserves a device name whatever extension follows:
    // "nul.tar.gz" is tested as "nul". Without a dot the whole name is the stem.
    std::string_view stem = name.substr(0, name.find('.'));
    if (is_reserved_stem(stem)) return std::unexpected(source_unreadable("reserved filename"));
    return {};
}

std::optional<ParsedBackupName> parse_managed_backup_name(std::string_view name) {
    constexpr std::string_view prefix = "kestrow-";
    constexpr std::string_view suffix = ".db";
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (std::string_view kind : kKinds) {
        if (!middle.starts_with(kind)) continue;
        std::string_view rest = middle.substr(kind.size());
        while (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
        // `created_at` starts as the whole rest and is replaced only if a date is found, so
        // "kestrow-manual-foo.db" reports "foo".
        ParsedBackupName parsed{std::string(kind), std::string(rest)};
        std::size_t digit = 0;
        while (digit < rest.size() && !is_digit(rest[digit])) ++digit;
        if (digit == rest.size()) return parsed;
        // Only the first digit is tried as the start of a date. For the rest "v2-2024-01-05" the
        // text from "2-20" fails the pattern, and `created_at` stays the whole rest.
        std::string_view from = rest.substr(digit);
        if (from.size() < 10 || !all_digits(from.substr(0, 4)) || from[4] != '-' ||
            !all_digits(from.substr(5, 2)) || from[7] != '-' || !all_digits(from.substr(8, 2))) {
            return parsed;
        }
        std::string created(from.substr(0, 10));
        // A time needs 17 characters: ten for the date, a dash and six digits.
        // "2024-01-05-093015-123" becomes "2024-01-05T09:30:15", dropping the milliseconds;
        // anything shorter keeps the date alone.
        if (from.size() > 16 && from[10] == '-' && all_digits(from.substr(11, 6))) {
            created += 'T';
            created += from.substr(11, 2);
            created += ':';
            created += from.substr(13, 2);
            created += ':';
            created += from.substr(15, 2);
        }
        parsed.created_at = std::move(created);
        return parsed;
    }
    return std::nullopt;
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t bad = 0;
        std::size_t len = utf8_sequence(bytes, i, bad);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // `bad` is at least 1 whenever the length is 0, so the loop moves forward on every
            // pass.
            i += bad;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string display_text(const fs::path& path) { return valid_utf8(path.native()); }

std::optional<std::string> last_element(std::string_view path_text) {
    std::optional<std::string> last;
    std::size_t start = 0;
    while (start <= path_text.size()) {
        std::size_t end = path_text.find('/', start);
        if (end == std::string_view::npos) end = path_text.size();
        std::string_view element = path_text.substr(start, end - start);
        if (!element.empty() && element != ".") last = std::string(element);
        start = end + 1;
    }
    // Only a final ".." counts: "a/../b" gives "b", while "a/.." gives nothing.
    if (!last || *last == "..") return std::nullopt;
    return last;
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point now) {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::string safety_copy_name(std::chrono::system_clock::time_point now) {
    auto ms_count = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A clock before 1970 is clamped to 0, which also lets the date arithmetic below use plain
    // division on values that are not negative.
    if (ms_count < 0) ms_count = 0;
    auto ms = static_cast<std::uint64_t>(ms_count);
    std::uint64_t seconds = ms / 1000;
    std::int64_t days = static_cast<std::int64_t>(seconds / 86400);
    std::uint64_t second_of_day = seconds % 86400;
    // Civil date from days since 1970-01-01, proleptic Gregorian.
    std::int64_t z = days + 719468;
    // An era is 400 years, or 146097 days. The offset above makes years start on 1 March, which
    // puts the leap day last.
    std::int64_t era = z / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so 10 and 11 are January and February of the next calendar year.
    // For day 0, `doy` is 306 and `mp` is 10, giving day 1, month 1 and year 1969, which the step
    // below raises to 1970.
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    char buf[96];
    // Zero padding makes names sort by time. Two calls within the same millisecond give the same
    // name.
    std::snprintf(buf, sizeof buf, "kestrow-pre-restore-%04lld-%02lld-%02lld-%02llu%02llu%02llu-%03llu.db",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<unsigned long long>(second_of_day / 3600),
                  static_cast<unsigned long long>(second_of_day / 60 % 60),
                  static_cast<unsigned long long>(second_of_day % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return buf;
}

}  // namespace kestrow::backup

/*
 * Converts one JSON argument of a command into the typed ArgValue its declared kind asks for, or
 * into a sentence saying why it does not fit. read_argument picks a reader by kind; the readers
 * check the JSON type strictly, without coercion, and return the first problem they meet. Records
 * go through one table-driven reader that accepts both an object and a positional array. Reasons
 * carry no command or key; argument_error adds those. Repeated object members arrive in a separate
 * list, since a parsed json object holds each key once.
 */
#include "app/argument_reader.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestrow {

namespace {

using nlohmann::json;

// The replace handler matters: by default dump() throws on invalid UTF-8, which would lose the
// reason being built. Bad bytes become U+FFFD instead, and other non-ASCII text stays unescaped.
std::string quote_string(const std::string& s) {
    // The string as a JSON string literal, close to the original's debug form.
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The shortest digits that read back as `v`, written without an exponent and with a decimal point
// ("3.0", "2.5", "18446744073709552000.0"), as the original's reasons print floats.
std::string float_text(double v) {
    std::string s = fmt::format("{}", v);
    if (s.find_first_of("ni") != std::string::npos) {
        return s;  // inf, nan: JSON cannot carry them, but stay safe
    }
    // Moves the decimal point by hand when fmt chose an exponent. For 1.8446744073709552e+19 there
    // are 17 digits with one before the dot, so point is 1 + 19 = 20 and three zeros are appended.
    auto e = s.find_first_of("eE");
    if (e != std::string::npos) {
        // stoi accepts the sign, so "+19" gives 19 and "-07" gives -7.
        int exponent = std::stoi(s.substr(e + 1));
        std::string mantissa = s.substr(0, e);
        bool negative = !mantissa.empty() && mantissa[0] == '-';
        if (negative) mantissa.erase(0, 1);
        auto dot = mantissa.find('.');
        std::string digits = mantissa;
        int int_digits = static_cast<int>(mantissa.size());
        if (dot != std::string::npos) {
            digits.erase(dot, 1);
            int_digits = static_cast<int>(dot);
        }
        int point = int_digits + exponent;
        std::string out;
        // The number is below 1, so zeros go between the dot and the digits: 1.5e-07 has point 1 -
        // 7 = -6 and becomes "0.00000015".
        if (point <= 0) {
            out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
        } else {
            out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                  digits.substr(static_cast<std::size_t>(point));
        }
        s = (negative ? "-" : "") + out;
    }
    // Whole numbers get a fraction so that a float reads differently from an integer in a reason:
    // "3" becomes "3.0".
    if (s.find('.') == std::string::npos) {
        s += ".0";
    }
    return s;
}

// The number 5 where text is wanted gives "invalid type: integer `5`, expected a string".
std::string invalid_type(const json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_unexpected(value), expected);
}

std::expected<std::string, std::string> read_text(const json& v) {
    if (!v.is_string()) {
        return std::unexpected(invalid_type(v, "a string"));
    }
    return v.get<std::string>();
}

// Stops at the first element that is not a string; the reason describes that element but not its
// position.
std::expected<std::vector<std::string>, std::string> read_text_list(const json& v) {
    if (!v.is_array()) {
        return std::unexpected(invalid_type(v, "a sequence"));
    }
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& element : v) {
        auto text = read_text(element);
        if (!text) {
            return std::unexpected(text.error());
        }
        out.push_back(std::move(*text));
    }
    return out;
}

// The parser stores non-negative integers as unsigned, and is_number_integer() is true for those
// too, so the unsigned test must come first. What reaches the second test from parsed text is
// negative: -1 gives "invalid value". A float such as 2.0 is refused as a wrong type even though
// it is whole.
std::expected<std::uint64_t, std::string> read_count(const json& v) {
    if (v.is_number_unsigned()) {
        return v.get<std::uint64_t>();
    }
    if (v.is_number_integer()) {
        return std::unexpected(
            fmt::format("invalid value: integer `{}`, expected u64", v.get<std::int64_t>()));
    }
    return std::unexpected(invalid_type(v, "u64"));
}

// Any takes a value as it stands, null included.
enum class FieldKind { Text, TextList, Any };

// The name serves both as the member looked up in the input and as the key written to the result.
struct FieldSpec {
    const char* name;
    FieldKind kind;
};

std::expected<json, std::string> read_field(FieldKind kind, const json& v) {
    switch (kind) {
        case FieldKind::Text: {
            auto t = read_text(v);
            if (!t) return std::unexpected(t.error());
            return json(*t);
        }
        case FieldKind::TextList: {
            auto t = read_text_list(v);
            if (!t) return std::unexpected(t.error());
            return json(*t);
        }
        case FieldKind::Any:
            return v;
    }
    return v;
}

// A record read from an object with its members (others ignored, declared ones once each) or from
// an array holding exactly the members' values in declared order.
std::expected<json, std::string> read_record(std::string_view type_name, std::span<const FieldSpec> fields,
                                             const json& v, const std::vector<DuplicateMember>& duplicates) {
    json out = json::object();
    if (v.is_object()) {
        for (const auto& d : duplicates) {
            // An empty path stands for the record itself. Repeats inside nested values are left
            // alone here.
            if (!d.object.empty()) continue;
            bool declared = std::any_of(fields.begin(), fields.end(),
                                        [&](const FieldSpec& f) { return d.key == f.name; });
            if (declared) {
                return std::unexpected(fmt::format("duplicate field `{}`", d.key));
            }
        }
        // Absent members are skipped for now, so a wrong type is reported ahead of a missing
        // member: for DevFinding, {"description": 5} complains about the 5, not about `category`.
        for (const auto& f : fields) {
            auto it = v.find(f.name);
            if (it == v.end()) continue;
            auto field = read_field(f.kind, *it);
            if (!field) return std::unexpected(field.error());
            out[f.name] = std::move(*field);
        }
        for (const auto& f : fields) {
            // Presence is what counts, not content: a null payload satisfies an Any field.
            if (!out.contains(f.name)) {
                return std::unexpected(fmt::format("missing field `{}`", f.name));
            }
        }
        return out;
    }
    if (v.is_array()) {
        // Elements are read before the length is judged. For DevFinding, [5] fails on the type of
        // 5, while ["a"] fails with "invalid length 1, expected struct DevFinding with 2
        // elements".
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= v.size()) {
                return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements",
                                                   v.size(), type_name, fields.size()));
            }
            auto field = read_field(fields[i].kind, v[i]);
            if (!field) return std::unexpected(field.error());
            out[fields[i].name] = std::move(*field);
        }
        // Surplus elements are reported only after the declared ones have read well.
        if (v.size() > fields.size()) {
            return std::unexpected(
                fmt::format("invalid length {}, expected fewer elements in array", v.size()));
        }
        return out;
    }
    return std::unexpected(invalid_type(v, type_name));
}

// The order of entries in these tables is part of the accepted input, because the array form is
// matched by position. Reordering them changes what such an array means and which error comes
// first.
constexpr FieldSpec kDevFinding[] = {{"category", FieldKind::Text}, {"description", FieldKind::Text}};
constexpr FieldSpec kSendBugReportArgs[] = {{"payload", FieldKind::Any}, {"event", FieldKind::Text}};
constexpr FieldSpec kSendAnalyticsEventArgs[] = {
    {"event", FieldKind::Text}, {"distinctId", FieldKind::Text}, {"properties", FieldKind::Any}};
constexpr FieldSpec kExportDialogFilter[] = {{"name", FieldKind::Text}, {"extensions", FieldKind::TextList}};

}  // namespace

// Scalars and strings are described with their content, arrays and objects by kind alone. Signed
// and unsigned integers have separate cases so that values above the int64 range print correctly.
std::string describe_unexpected(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
        case json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case json::value_t::number_float:
            return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case json::value_t::string:
            return "string " + quote_string(value.get<std::string>());
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        case json::value_t::binary:
            return "byte array";
        case json::value_t::discarded:
            break;
    }
    return "unknown value";
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// The key appears twice in the text: for command "save" and key "id" it reads "invalid args `id`
// for command `save`: command save missing required key id".
std::string missing_key_error(std::string_view command, std::string_view key) {
    return argument_error(command, key, fmt::format("command {} missing required key {}", command, key));
}

std::expected<ArgValue, std::string> read_argument(ArgKind kind, const json& value,
                                                   const std::vector<DuplicateMember>& duplicates) {
    // Names the ArgValue alternative by the reader's exact result type, so no implicit conversion,
    // which json offers freely, can decide which one is built.
    auto wrap = [](auto result) -> std::expected<ArgValue, std::string> {
        if (!result) return std::unexpected(result.error());
        using T = std::decay_t<decltype(*result)>;
        return ArgValue(std::in_place_type<T>, std::move(*result));
    };
    switch (kind) {
        case ArgKind::Text:
            return wrap(read_text(value));
        case ArgKind::Flag:
            // Only true and false pass; 0, 1 and "true" are refused.
            if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
            return ArgValue(std::in_place_type<bool>, value.get<bool>());
        case ArgKind::Count:
            return wrap(read_count(value));
        case ArgKind::TextList:
            return wrap(read_text_list(value));
        case ArgKind::ValueList:
            if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
            // Elements are passed on unexamined; only the outer array is checked.
            return ArgValue(std::in_place_type<json>, value);
        case ArgKind::IdentifierMap: {
            // Absent and null both mean no identifiers; the dispatcher passes null for absent.
            if (value.is_null()) return ArgValue(std::in_place_type<json>, json::object());
            if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
            // The first value that is not a string fails the whole map; otherwise the map goes
            // through unchanged.
            for (const auto& [slot, text] : value.items()) {
                if (!text.is_string()) return std::unexpected(invalid_type(text, "a string"));
            }
            return ArgValue(std::in_place_type<json>, value);
        }
        case ArgKind::DevFinding:
            return wrap(read_record("struct DevFinding", kDevFinding, value, duplicates));
        case ArgKind::SendBugReportArgs:
            return wrap(read_record("struct SendBugReportArgs", kSendBugReportArgs, value, duplicates));
        case ArgKind::SendAnalyticsEventArgs:
            return wrap(
                read_record("struct SendAnalyticsEventArgs", kSendAnalyticsEventArgs, value, duplicates));
        case ArgKind::ExportDialogFilterList: {
            if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
            json out = json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                // Each filter gets only the repeats found under its own index, such as "/0" for
                // the first, so a repeated member in one filter is not blamed on another.
                auto filter = read_record("struct ExportDialogFilter", kExportDialogFilter, value[i],
                                          duplicates_below(duplicates, "/" + std::to_string(i)));
                if (!filter) return std::unexpected(filter.error());
                out.push_back(std::move(*filter));
            }
            return ArgValue(std::in_place_type<json>, std::move(out));
        }
    }
    // Reached only by a kind that has no case above; a new ArgKind needs its own case or its
    // arguments end here.
    return std::unexpected(std::string("unknown argument kind"));
}

}  // namespace kestrow

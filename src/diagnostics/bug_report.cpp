/*
 * Rebuilds a bug or crash report from lists of permitted keys and posts it under a fixed anonymous
 * id. Each top-level key has a rule, and filter_object copies a key only if its value passes.
 * Nested task, project and extension data is then rebuilt on its own, so unlisted members vanish
 * without an error. build_bug_report_body adds the envelope, with a uuid derived from
 * submission_id, and serializes it; send_bug_report_to measures and posts the result. Errors come
 * only from malformed arguments, an unrecognized event, serialization or sending.
 */
#include "diagnostics/bug_report.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "diagnostics/build_settings.h"

namespace kestrow::diagnostics {

namespace {

using nlohmann::json;
using Rule = std::function<bool(const json&)>;

// The key is a view, so its text must outlive the table; the tables here use string literals.
struct KeyRule {
    std::string_view key;
    Rule keep;
};

Rule anything() {
    return [](const json&) { return true; };
}
// The limit is inclusive and counts UTF-8 bytes, not characters, so an accented letter may use
// two. A longer text is refused whole, not cut, and an empty one passes.
Rule text_up_to(std::size_t bytes) {
    return
        [bytes](const json& v) { return v.is_string() && v.get_ref<const std::string&>().size() <= bytes; };
}
// An accepted null is copied as null, so the output still tells "no value" apart from a missing
// key.
Rule nullable(Rule rule) {
    return [rule = std::move(rule)](const json& v) { return v.is_null() || rule(v); };
}
// The returned rule keeps views, not copies, so the values must be literals or other text that
// lives as long as the rule.
Rule one_of(std::vector<std::string_view> values) {
    return [values = std::move(values)](const json& v) {
        return v.is_string() &&
               std::find(values.begin(), values.end(), v.get_ref<const std::string&>()) != values.end();
    };
}
Rule boolean() {
    return [](const json& v) { return v.is_boolean(); };
}
Rule number() {
    return [](const json& v) { return v.is_number(); };
}
// One bad element refuses the whole array, unlike the number lists in rebuild_recurrence_rule,
// which lose only the bad elements. An empty array passes.
Rule array_of(Rule element) {
    return [element = std::move(element)](const json& v) {
        return v.is_array() && std::all_of(v.begin(), v.end(), [&](const json& e) { return element(e); });
    };
}

// Table order: the order in which keys are copied. The rule of each key decides whether it stays.
const std::vector<KeyRule>& report_keys() {
    // A key marked anything() is copied with all its contents. For task_data, project_data and
    // extension_context that is only a first step, as build_bug_report_payload rebuilds them
    // afterwards; description, action_trail, view_snapshot and diagnostic_log go out as they came.
    static const std::vector<KeyRule> keys = {
        {"app_version", text_up_to(256)},
        {"commit_sha", text_up_to(256)},
        {"build_variant", one_of({"dev", "beta"})},
        {"platform", one_of({"windows", "macos", "linux", "ios", "android"})},
        {"os_version", text_up_to(256)},
        {"local_time",
         [](const json& v) {
             // The type test must come first, because get_ref throws on a value that is not a
             // string. Only the length and the first character are tested: "9:30" passes and
             // "noon" is dropped. A value that passes also becomes the timestamp of the body.
             if (!v.is_string()) return false;
             const auto& s = v.get_ref<const std::string&>();
             return !s.empty() && s.size() <= 64 && s[0] >= '0' && s[0] <= '9';
         }},
        {"submission_id", text_up_to(200)},
        {"category", one_of({"bug", "question", "refinement-or-spec-change"})},
        {"description", anything()},
        {"action_trail", anything()},
        {"view_snapshot", anything()},
        {"task_data", anything()},
        {"project_data", anything()},
        {"diagnostic_log", anything()},
        {"log_truncated", boolean()},
        {"log_entries_omitted", number()},
        {"extension_context", anything()},
    };
    return keys;
}

// Narrows the result of report_keys for crashes, leaving out description, task_data, project_data
// and extension_context. A key added only here has no effect, since it must first pass
// report_keys.
constexpr std::array<std::string_view, 13> kCrashAllowedKeys = {
    "app_version",    "commit_sha",    "build_variant",      "platform",     "os_version",
    "local_time",     "submission_id", "category",           "action_trail", "view_snapshot",
    "diagnostic_log", "log_truncated", "log_entries_omitted"};

// Texts a user writes, such as a title, have no entry and are dropped; flags like has_description
// tell only that something is there. recurrence_rule is absent because rebuild_task_data handles
// it separately, and listing it here with anything() would let its unlisted members through
// whenever it is not an object.
const std::vector<KeyRule>& task_keys() {
    static const std::vector<KeyRule> keys = [] {
        std::vector<KeyRule> k = {
            {"task_id", text_up_to(256)},
            {"state", one_of({"active", "forgot", "skipped", "completed", "cancelled"})},
            {"routine_task_state", nullable(one_of({"pending", "done", "skipped", "missed", "forgot"}))},
            {"task_type", one_of({"one_off", "recurring"})},
            {"is_recurring", boolean()},
            {"is_next_action", boolean()},
            {"next_action_set_by", nullable(one_of({"user", "system"}))},
            {"is_below_fold", boolean()},
            {"is_progress", boolean()},
            {"is_routine", boolean()},
            {"needs_breakdown", boolean()},
            {"archived", boolean()},
            {"energy_level", nullable(one_of({"low", "medium", "high"}))},
            {"time_estimate", nullable(number())},
            {"has_description", boolean()},
            {"has_waiting_for", boolean()},
            {"has_due_date", boolean()},
            {"has_parent", boolean()},
            {"has_blocker", boolean()},
            {"has_domain", boolean()},
            {"project_id", text_up_to(256)},
            {"parent_task_id", nullable(text_up_to(256))},
            {"chain_id", nullable(text_up_to(256))},
            {"domain_id", nullable(text_up_to(256))},
            {"tag_ids", array_of(text_up_to(256))},
            {"tag_count", number()},
            {"subtask_ids", array_of(text_up_to(256))},
            {"subtask_count", number()},
            {"blocker_task_ids", array_of(text_up_to(256))},
            {"blocker_count", number()},
            {"blocker_types", array_of(one_of({"task", "text"}))},
            {"created_at", text_up_to(256)},
            {"updated_at", text_up_to(256)},
            {"last_generated_date", nullable(text_up_to(256))},
            {"due_date", nullable(text_up_to(256))},
            {"planned_date", nullable(text_up_to(256))},
            {"completion_logged_at", nullable(text_up_to(256))},
        };
        return k;
    }();
    return keys;
}

const std::vector<KeyRule>& project_keys() {
    static const std::vector<KeyRule> keys = {
        {"project_id", text_up_to(256)},
        {"project_type", one_of({"standard", "routine"})},
        {"project_status", one_of({"active", "shelved", "completed", "invisible"})},
        {"is_inbox", boolean()},
        {"include_progress_task", boolean()},
        {"domain_id", nullable(text_up_to(256))},
        {"has_domain", boolean()},
        {"task_count", number()},
        {"completed_count", number()},
        {"routine_item_count", number()},
        {"tag_count", number()},
    };
    return keys;
}

constexpr std::array<std::string_view, 12> kRecurrenceScalarKeys = {
    "type",  "interval",    "interval_unit", "count",      "day_preference", "day_of_month",
    "month", "day_of_week", "ordinal",       "start_date", "end_date",       "version"};
constexpr std::array<std::string_view, 2> kRecurrenceNumberListKeys = {"days_of_week", "days_of_month"};

// Copies the allowed keys, then drops each one whose value breaks its rule.
json filter_object(const json& input, const std::vector<KeyRule>& keys) {
    // A missing key and a value that breaks its rule end alike, with the key absent. With
    // task_keys, {"tag_count": 3, "archived": "yes", "title": "x"} becomes {"tag_count": 3}:
    // "archived" is not a boolean and "title" is not listed.
    json out = json::object();
    for (const auto& rule : keys) {
        auto it = input.find(rule.key);
        if (it != input.end() && rule.keep(*it)) out[std::string(rule.key)] = *it;
    }
    return out;
}

// Each element becomes an object holding only the named members that pass their test.
json rebuild_elements(const json& list,
                      std::initializer_list<std::pair<std::string_view, bool (*)(const json&)>> members) {
    json out = json::array();
    for (const auto& element : list) {
        // An element that is not an object still yields an empty object, so the list keeps its
        // length and positions. For ordinals, [{"ordinal": "first", "day_of_week": 1, "note":
        // "x"}, 5] becomes [{"ordinal": "first", "day_of_week": 1}, {}].
        json rebuilt = json::object();
        if (element.is_object()) {
            for (const auto& [name, test] : members) {
                auto it = element.find(name);
                if (it != element.end() && test(*it)) rebuilt[std::string(name)] = *it;
            }
        }
        out.push_back(std::move(rebuilt));
    }
    return out;
}

json rebuild_recurrence_rule(const json& rule) {
    json out = json::object();
    for (auto key : kRecurrenceScalarKeys) {
        auto it = rule.find(key);
        // Booleans, arrays and objects are refused, so no nested content can enter under a scalar
        // key.
        if (it != rule.end() && (it->is_null() || it->is_number() || it->is_string()))
            out[std::string(key)] = *it;
    }
    for (auto key : kRecurrenceNumberListKeys) {
        auto it = rule.find(key);
        if (it == rule.end() || !it->is_array()) continue;
        json numbers = json::array();
        for (const auto& e : *it) {
            // Bad elements are skipped one by one: [1, "x", 3] becomes [1, 3], and a list without
            // numbers is kept as an empty array.
            if (e.is_number()) numbers.push_back(e);
        }
        out[std::string(key)] = std::move(numbers);
    }
    auto is_string = [](const json& v) { return v.is_string(); };
    auto is_number = [](const json& v) { return v.is_number(); };
    if (auto it = rule.find("ordinals"); it != rule.end() && it->is_array()) {
        // The unary plus turns each lambda, which captures nothing, into the plain function
        // pointer that rebuild_elements takes.
        out["ordinals"] = rebuild_elements(*it, {{"ordinal", +is_string}, {"day_of_week", +is_number}});
    }
    if (auto it = rule.find("anchors"); it != rule.end() && it->is_array()) {
        out["anchors"] = rebuild_elements(*it, {{"month", +is_number}, {"day_of_month", +is_number}});
    }
    return out;
}

json rebuild_task_data(const json& task) {
    // The caller stores this result in place of the old value, so malformed task data leaves an
    // empty object under its key, not a missing key.
    if (!task.is_object()) return json::object();
    json out = filter_object(task, task_keys());
    if (auto rule = task.find("recurrence_rule"); rule != task.end() && rule->is_object()) {
        out["recurrence_rule"] = rebuild_recurrence_rule(*rule);
    }
    return out;
}

json rebuild_project_data(const json& project) {
    if (!project.is_object()) return json::object();
    return filter_object(project, project_keys());
}

// Accepts 1 to 64 characters, beginning with a lower-case ASCII letter or a digit: "daily-list_2"
// passes, "Daily" and "-x" do not. The empty test must precede s[0] and begin() + 1.
bool is_surface(const json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > 64) return false;
    auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!lower_or_digit(s[0])) return false;
    return std::all_of(s.begin() + 1, s.end(),
                       [&](char c) { return lower_or_digit(c) || c == '_' || c == '-'; });
}

json rebuild_extension_context(const json& context) {
    if (!context.is_object()) return json::object();
    // The input decides only the surface, and only if is_surface accepts it. The fields member is
    // always an empty object, whatever the context holds.
    auto surface = context.find("surface");
    return {{"surface", surface != context.end() && is_surface(*surface) ? *surface : json("")},
            {"fields", json::object()}};
}

}  // namespace

std::expected<BugReport, std::string> read_bug_report_args(const json& args) {
    // The array form is the payload first, then the event. The payload may have any type here;
    // build_bug_report_payload turns one that is not an object into an empty object.
    if (args.is_array() && args.size() == 2 && args[1].is_string()) {
        return BugReport{args[0], args[1].get<std::string>()};
    }
    if (args.is_object() && args.contains("payload")) {
        auto event = args.find("event");
        if (event != args.end() && event->is_string())
            return BugReport{args["payload"], event->get<std::string>()};
    }
    return std::unexpected(std::string("expected struct SendBugReportArgs"));
}

json build_bug_report_payload(std::string_view event, const json& payload) {
    if (!payload.is_object()) return json::object();
    json out = filter_object(payload, report_keys());
    if (event == "app_crashed") {
        // erase returns the iterator after the removed key, so the loop advances in its body and
        // has no step of its own. Running this before the rebuilds below means their lookups find
        // nothing for a crash.
        for (auto it = out.begin(); it != out.end();) {
            bool allowed = std::find(kCrashAllowedKeys.begin(), kCrashAllowedKeys.end(), it.key()) !=
                           kCrashAllowedKeys.end();
            it = allowed ? std::next(it) : out.erase(it);
        }
    }
    // The three rebuilds must follow filter_object, which let these values through unchecked.
    if (auto it = out.find("task_data"); it != out.end()) *it = rebuild_task_data(*it);
    if (auto it = out.find("project_data"); it != out.end()) *it = rebuild_project_data(*it);
    if (auto it = out.find("extension_context"); it != out.end()) *it = rebuild_extension_context(*it);
    return out;
}

UuidNamespace bug_report_namespace() {
    // sizeof counts the terminating NUL as well, so 17 stands for 16 characters; a literal of
    // another length stops the build.
    static_assert(sizeof(build_settings::kBugReportNamespace) == 17, "the namespace is 16 characters");
    UuidNamespace bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(build_settings::kBugReportNamespace[i]);
    return bytes;
}

// Hashes the namespace bytes followed by the name and keeps the first 16 of the 20 SHA-1 bytes.
// The same namespace and submission_id always give the same id, so a report sent again carries the
// same uuid.
std::string uuid_v5(const UuidNamespace& name_space, std::string_view name) {
    std::vector<unsigned char> input(name_space.begin(), name_space.end());
    input.insert(input.end(), name.begin(), name.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr) != 1 || length < 16) {
        // SHA-1 is built into every libcrypto; without it no report id can be formed at all.
        std::fprintf(stderr, "SHA-1 is not available\n");
        std::abort();
    }
    // Puts version 5 into the upper half of byte 6 and keeps the lower half: 0xA3 becomes 0x03,
    // then 0x53.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    // Sets the top two bits to the variant 10: 0xC7 becomes 0x07, then 0x87, so the first hex
    // digit of this byte is 8, 9, a or b.
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += fmt::format("{:02x}", digest[i]);
    }
    return out;
}

std::expected<std::string, BugReportError> build_bug_report_body(const BugReport& report,
                                                                 std::string_view api_key,
                                                                 const UuidNamespace& name_space) {
    // Must run before the payload is built, because build_bug_report_payload treats every name
    // except "app_crashed" as a full report.
    if (report.event != "bug_report_submitted" && report.event != "app_crashed") {
        return std::unexpected(BugReportError{
            BugReportErrorKind::InvalidEvent,
            fmt::format("unrecognized event {} \u2014 must be bug_report_submitted or app_crashed",
                        report.event)});
    }
    json properties = build_bug_report_payload(report.event, report.payload);
    json body = {{"api_key", api_key}, {"event", report.event}, {"distinct_id", "anonymous"}};
    if (auto id = properties.find("submission_id"); id != properties.end()) {
        // get_ref throws unless the value is a string, and this line is outside the try block. It
        // relies on the text_up_to rule for submission_id in report_keys, so that rule must keep
        // refusing other types.
        body["uuid"] = uuid_v5(name_space, id->get_ref<const std::string&>());
    }
    if (auto time = properties.find("local_time"); time != properties.end()) body["timestamp"] = *time;
    // Moved last, because the lookups above still read from properties. submission_id and
    // local_time therefore also remain among the properties.
    body["properties"] = std::move(properties);
    // Free text is copied without an encoding check, and dump throws on invalid UTF-8; that
    // becomes an error value here.
    try {
        return body.dump();
    } catch (const json::exception& e) {
        return std::unexpected(BugReportError::io(e.what()));
    }
}

std::expected<void, BugReportError> send_bug_report_to(const std::string& endpoint, const BugReport& report,
                                                       std::string_view api_key,
                                                       const UuidNamespace& name_space,
                                                       const SendLimits& limits) {
    auto body = build_bug_report_body(report, api_key, name_space);
    if (!body) return std::unexpected(body.error());
    // Measures the finished JSON, envelope included, so an oversized report fails before any
    // request is made.
    if (auto failure = oversized_body(body->size()))
        return std::unexpected(BugReportError::send_failed(*failure));
    auto sent = post_capture(endpoint, *body, limits);
    if (!sent) return std::unexpected(BugReportError::send_failed(sent.error()));
    return {};
}

std::expected<void, BugReportError> send_bug_report(const BugReport& report, const std::string& endpoint) {
    return send_bug_report_to(endpoint, report, build_settings::kAnalyticsProjectKey, bug_report_namespace());
}

}  // namespace kestrow::diagnostics

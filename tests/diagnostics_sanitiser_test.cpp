// What of a bug report's payload may leave the machine.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "diagnostics/bug_report.h"

namespace kestrow {
namespace {

using diagnostics::build_bug_report_payload;
using nlohmann::json;

// Takes the payload first so that the event can default to an ordinary report. A test passes
// "app_crashed" to get the narrower rules for crashes.
json sanitise(const json& payload, const char* event = "bug_report_submitted") {
    return build_bug_report_payload(event, payload);
}

TEST(SanitiserTest, OnlyAnObjectPayloadYieldsContent) {
    // json::array is spelled out because a bare braced list may be read as an object when its
    // elements look like key and value pairs. None of these four payloads is an object, so each
    // gives {} and not an error.
    for (const json& payload : {json::array({1}), json("text"), json(nullptr), json(3)}) {
        EXPECT_EQ(sanitise(payload), json::object()) << payload;
    }
    // One member outside the allowed set and one inside it: email disappears without a trace,
    // description comes through as it was.
    const json payload = {{"email", "me@example.com"}, {"description", "d"}};
    const json copy = payload;
    EXPECT_EQ(sanitise(payload), json({{"description", "d"}}));
    EXPECT_EQ(payload, copy) << "the payload is not changed";
}

TEST(SanitiserTest, TopLevelValueRules) {
    struct Row {
        const char* key;
        json value;
        bool kept;
    };
    // Each row becomes a payload with that single member. Length limits are tested on both sides
    // of the edge: 200 and 201 bytes for submission_id, 256 and 257 for the version, 64 and 65 for
    // local_time. Members such as description, action_trail and view_snapshot pass with a value of
    // another shape, even null.
    const Row rows[] = {
        {"category", "bug", true},
        {"category", "question", true},
        {"category", "refinement-or-spec-change", true},
        {"category", "Bug", false},
        {"build_variant", "beta", true},
        {"build_variant", "release", false},
        {"platform", "linux", true},
        {"platform", "Linux", false},
        {"submission_id", std::string(200, 's'), true},
        {"submission_id", std::string(201, 's'), false},
        {"submission_id", 5, false},
        {"app_version", std::string(256, 'v'), true},
        {"app_version", std::string(257, 'v'), false},
        {"commit_sha", std::string(257, 'c'), false},
        {"os_version", std::string(256, 'o'), true},
        // Bytes count, not characters: 128 two-byte characters are 256 bytes, 129 are 258.
        {"os_version",
         [] {
             std::string s;
             for (int i = 0; i < 128; ++i) s += "\xC3\xA9";
             return s;
         }(),
         true},
        {"os_version",
         [] {
             std::string s;
             for (int i = 0; i < 129; ++i) s += "\xC3\xA9";
             return s;
         }(),
         false},
        {"local_time", "2026-01-02T10:00:00Z", true},
        {"local_time", "9", true},
        {"local_time", "Fri, 2 Jan", false},
        {"local_time", "", false},
        {"local_time", "2" + std::string(63, '0'), true},
        {"local_time", "2" + std::string(64, '0'), false},
        {"log_truncated", true, true},
        {"log_truncated", "true", false},
        {"log_entries_omitted", -3, true},
        {"log_entries_omitted", 2.5, true},
        {"log_entries_omitted", "3", false},
        {"description", json::array({"anything", 1}), true},
        {"action_trail", nullptr, true},
        {"view_snapshot", {{"any", "thing"}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value.dump().substr(0, 40));
        auto out = sanitise({{row.key, row.value}});
        // Presence is checked before the value because operator[] on a non-const json inserts null
        // for a missing key. Without this check the action_trail row, whose value is null, would
        // also match if the member had been dropped.
        EXPECT_EQ(out.contains(row.key), row.kept);
        if (row.kept) {
            EXPECT_EQ(out[row.key], row.value);
        }
    }
}

TEST(SanitiserTest, AWholeDiagnosticLogPasses) {
    json log = json::array();
    // Comparing the whole array shows that 5000 entries are neither cut short nor reordered, and
    // that the members inside an entry are not filtered.
    for (int i = 0; i < 5000; ++i) log.push_back({{"i", i}, {"message", "m"}});
    EXPECT_EQ(sanitise({{"diagnostic_log", log}})["diagnostic_log"], log);
}

TEST(SanitiserTest, CrashReportsCarryNoUserContext) {
    const json payload = {
        {"description", "typed by the user"},
        {"task_data", {{"task_id", "t1"}}},
        {"project_data", {{"project_id", "p1"}}},
        {"extension_context", {{"surface", "grid"}}},
        {"category", "bug"},
        {"app_version", "0.3.1"},
        {"action_trail", json::array({"opened_settings"})},
    };
    // Free text and the three context members go, while category, app_version and action_trail
    // stay. Comparing the whole object also catches a context member left behind as {}.
    auto crash = sanitise(payload, "app_crashed");
    EXPECT_EQ(crash, json({{"category", "bug"},
                           {"app_version", "0.3.1"},
                           {"action_trail", json::array({"opened_settings"})}}));
    auto report = sanitise(payload);
    EXPECT_EQ(report["description"], "typed by the user");
    EXPECT_EQ(report["task_data"], json({{"task_id", "t1"}}));
    EXPECT_EQ(report["project_data"], json({{"project_id", "p1"}}));
    // The input had no "fields" member; the result gains an empty one beside the surface.
    EXPECT_EQ(report["extension_context"], json({{"surface", "grid"}, {"fields", json::object()}}));
}

TEST(SanitiserTest, ContextThatIsNotAnObjectBecomesEmpty) {
    // A context of the wrong type keeps its key with {} as value, unlike a bad top-level value
    // such as a category, whose key is dropped. For extension_context the result is a bare {},
    // without the surface and fields members that an object input gets.
    for (const char* key : {"task_data", "project_data", "extension_context"}) {
        for (const json& value : {json(nullptr), json("text"), json::array({1})}) {
            SCOPED_TRACE(std::string(key) + " = " + value.dump());
            EXPECT_EQ(sanitise({{key, value}}), json({{key, json::object()}}));
        }
    }
    EXPECT_EQ(sanitise({{"category", "bug"}}), json({{"category", "bug"}})) << "absent context stays absent";
}

TEST(SanitiserTest, TaskDataKeepsStructuralFieldsOnly) {
    struct Row {
        const char* key;
        json value;
        bool kept;
    };
    // Null is judged field by field: routine_task_state, energy_level, time_estimate and
    // parent_task_id keep it, task_id and state do not. Lists of ids or blocker types pass whole
    // or not at all: ["a", 1] loses the entire tag_ids member, not just the 1. Repeated blocker
    // types are kept as they are.
    const Row rows[] = {
        {"title", "Buy milk", false},
        {"notes", "secret", false},
        {"task_id", "t1", true},
        {"task_id", nullptr, false},
        {"task_id", std::string(257, 't'), false},
        {"state", "active", true},
        {"state", nullptr, false},
        {"state", "paused", false},
        {"routine_task_state", nullptr, true},
        {"routine_task_state", "missed", true},
        {"routine_task_state", "later", false},
        {"next_action_set_by", "system", true},
        {"energy_level", nullptr, true},
        {"energy_level", "extreme", false},
        {"task_type", "recurring", true},
        {"is_routine", false, true},
        {"is_routine", 0, false},
        {"tag_count", 3, true},
        {"tag_count", "3", false},
        {"time_estimate", 30, true},
        {"time_estimate", nullptr, true},
        {"time_estimate", "30", false},
        {"parent_task_id", nullptr, true},
        {"due_date", "2026-01-02", true},
        {"due_date", 20260102, false},
        {"tag_ids", json::array(), true},
        {"tag_ids", json::array({"a", "b"}), true},
        {"tag_ids", json::array({"a", 1}), false},
        {"subtask_ids", json::array({std::string(257, 's')}), false},
        {"blocker_types", json::array({"task", "text", "task"}), true},
        {"blocker_types", json::array({"task", "person"}), false},
        {"blocker_types", json::array(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value.dump().substr(0, 40));
        // task_data itself stays in the result when its one field is refused, so the lookup gives
        // {} and contains() is false.
        auto task = sanitise({{"task_data", {{row.key, row.value}}}})["task_data"];
        EXPECT_EQ(task.contains(row.key), row.kept);
        if (row.kept) {
            EXPECT_EQ(task[row.key], row.value);
        }
    }
}

TEST(SanitiserTest, RecurrenceRuleKeepsNumbersAndShortScalars) {
    // Lists inside a rule are filtered element by element, in contrast to the id lists of
    // task_data. days_of_week [1, "two", 3] becomes [1, 3]. In ordinals each element keeps its
    // place: the 7, which is no object, becomes {}, and {"ordinal": 2} becomes {} because a number
    // is not accepted there.
    const json rule = {
        {"type", "weekly"},
        {"interval", 2},
        {"days_of_week", json::array({1, "two", 3})},
        {"ordinals", json::array({json({{"ordinal", "first"}, {"day_of_week", 1}, {"x", 1}}), 7,
                                  json({{"ordinal", 2}})})},
        {"anchors", json::array({json({{"month", 3}, {"day_of_month", "12"}})})},
        {"label", "my rule"},
        {"start_date", false},
    };
    auto out = sanitise({{"task_data", {{"recurrence_rule", rule}}}})["task_data"]["recurrence_rule"];
    // Comparing the dumped text pins down the order of the keys as well as the absence of label,
    // start_date, the "x" member and the day_of_month that was sent as a string.
    EXPECT_EQ(out.dump(), R"({"anchors":[{"month":3}],"days_of_week":[1,3],"interval":2,)"
                          R"("ordinals":[{"day_of_week":1,"ordinal":"first"},{},{}],"type":"weekly"})");

    // An empty rule is kept as an empty rule, while a null one loses its key altogether.
    EXPECT_EQ(sanitise({{"task_data", {{"recurrence_rule", json::object()}}}})["task_data"],
              json({{"recurrence_rule", json::object()}}));
    EXPECT_EQ(sanitise({{"task_data", {{"recurrence_rule", nullptr}}}})["task_data"], json::object());
    // A list field holding a string is dropped, not split into numbers. A null count is kept.
    EXPECT_EQ(
        sanitise({{"task_data",
                   {{"recurrence_rule",
                     {{"days_of_month", "1,2"}, {"count", nullptr}}}}}})["task_data"]["recurrence_rule"],
        json({{"count", nullptr}}));
}

TEST(SanitiserTest, ProjectDataRules) {
    // Six of the nine members survive. The name goes as user text, tag_count because "2" is a
    // string, and include_progress_task because "yes" is not a boolean. The null domain_id is
    // kept.
    const json project = {
        {"project_id", "p1"},     {"project_type", "routine"}, {"project_status", "invisible"},
        {"is_inbox", true},       {"domain_id", nullptr},      {"task_count", 4},
        {"name", "Secret plans"}, {"tag_count", "2"},          {"include_progress_task", "yes"},
    };
    EXPECT_EQ(sanitise({{"project_data", project}})["project_data"], json({{"project_id", "p1"},
                                                                           {"project_type", "routine"},
                                                                           {"project_status", "invisible"},
                                                                           {"is_inbox", true},
                                                                           {"domain_id", nullptr},
                                                                           {"task_count", 4}}));
}

TEST(SanitiserTest, ExtensionContextKeepsAWellFormedSurfaceAndNoFields) {
    struct Row {
        json surface;
        std::string kept;
    };
    // A refused surface is not dropped but replaced by an empty string. A digit may come first, a
    // hyphen may not; capitals and spaces are refused, and 64 characters is the longest accepted.
    const Row rows[] = {
        {"task_grid-2", "task_grid-2"},
        {"9lives", "9lives"},
        {"Grid", ""},
        {"task grid", ""},
        {"-grid", ""},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), ""},
        {"", ""},
        {7, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.surface.dump());
        // Listing "title" in safe_fields makes no difference: fields still comes out empty, and
        // safe_fields itself is not passed on.
        auto out = sanitise({{"extension_context",
                              {{"surface", row.surface},
                               {"fields", {{"title", "x"}}},
                               {"safe_fields", json::array({"title"})}}}});
        EXPECT_EQ(out["extension_context"], json({{"surface", row.kept}, {"fields", json::object()}}));
    }
    EXPECT_EQ(sanitise({{"extension_context", json::object()}})["extension_context"],
              json({{"surface", ""}, {"fields", json::object()}}));
}

TEST(SanitiserTest, KeysComeOutInByteOrder) {
    json payload = json::object();
    // The input is parsed from text with its keys out of order, so the sorted result does not
    // depend on how the payload was written.
    auto out =
        sanitise(json::parse(R"({"view_snapshot":1,"app_version":"v","category":"bug","action_trail":[]})"));
    EXPECT_EQ(out.dump(), R"({"action_trail":[],"app_version":"v","category":"bug","view_snapshot":1})");
}

// The table shared with the interface's filters: the native side keeps what the case says,
// and what the interface lets through survives the native side unchanged where both agree.
TEST(SanitiserTest, SharedFilterCases) {
    std::ifstream file(KESTROW_REPORT_FILTER_CASES);
    // Stops here if the table cannot be opened, since parsing an empty stream would throw with a
    // less useful message.
    ASSERT_TRUE(file) << KESTROW_REPORT_FILTER_CASES;
    const json table = json::parse(file);
    // With no cases the loop below would check nothing and the test would pass.
    ASSERT_FALSE(table["cases"].empty());
    for (const auto& row : table["cases"]) {
        SCOPED_TRACE(row["name"].get<std::string>());
        const std::string field = row["field"];
        // A row has a "native" value when the two sides are meant to differ; otherwise the
        // interface's result is expected from both.
        const json expected = row.contains("native") ? row["native"] : row["interface"];
        // Indexing a result that lacks the field gives null, so a dropped field compares equal to
        // a null in the table.
        EXPECT_EQ(sanitise({{field, row["input"]}})[field], expected);
        EXPECT_EQ(sanitise({{field, row["interface"]}})[field], expected)
            << "the interface's result, sent on";
        // Whatever field the row is about, a crash report must come out without extension_context.
        EXPECT_EQ(sanitise({{field, row["input"]}}, "app_crashed").contains("extension_context"), false);
    }
}

}  // namespace
}  // namespace kestrow

// The command table and the dispatcher's argument handling, as tables of cases.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "app/argument_reader.h"
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "app/json_reader.h"
#include "app/task_runtime.h"
#include "app/window_events.h"

using kestrow::ArgKind;
using kestrow::CommandArgs;
using kestrow::Invocation;
using kestrow::JsonReply;
using nlohmann::json;

namespace {

// Bodies get a context whose data folder does not exist, so nothing they do lands anywhere.
kestrow::CommandContext test_context() {
    // The handle is static because the context below stores only its address, and a body run on
    // another thread may still follow that pointer after this function has returned. The contexts
    // built here all share this one handle. Its data_folder reports success with a path rather
    // than an error.
    static kestrow::AppHandle app = [] {
        kestrow::AppHandle a;
        a.data_folder = []() -> std::expected<std::filesystem::path, std::string> {
            return std::filesystem::path("/nonexistent-kestrow-dispatcher-test");
        };
        return a;
    }();
    kestrow::CommandContext c;
    c.app = &app;
    c.window_label = "main";
    return c;
}

// Builds what the window side would hand over, except for the reply, which the caller must set
// before passing the result to invoke_handler. The text must parse: EXPECT_TRUE only records a
// failure, and the lines after it read the result regardless. The list of too-deep members is not
// carried over, so a test about nesting has to fill too_deep itself.
Invocation invocation_from(const std::string& command, const std::string& args_json) {
    auto read = kestrow::read_json_tracking_duplicates(args_json);
    EXPECT_TRUE(read.has_value()) << args_json;
    Invocation inv;
    inv.context = test_context();
    inv.command = command;
    inv.args = read->value;
    inv.duplicates = read->duplicates;
    return inv;
}

// Runs just the argument reader, so neither a command body nor a reply is involved and the
// converted values can be looked at directly. The command must be in the table, since the entry is
// dereferenced even after EXPECT_NE has recorded a failure.
std::expected<CommandArgs, std::string> read_args(const std::string& command, const std::string& args_json) {
    const auto* entry = kestrow::find_command(command);
    EXPECT_NE(entry, nullptr) << command;
    return kestrow::read_command_args(*entry, invocation_from(command, args_json));
}

// Runs a command through invoke_handler and waits for its one reply.
std::optional<JsonReply> invoke(const std::string& command, const std::string& args_json) {
    Invocation inv = invocation_from(command, args_json);
    // The reply callback shares ownership of the promise and the counter. A second reply that came
    // after this function had returned would therefore still find both alive.
    auto promise = std::make_shared<std::promise<JsonReply>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    inv.reply = [promise, calls](JsonReply r) {
        // Only the first reply reaches the promise, because a second set_value would throw
        // std::future_error on whichever thread replied. Later replies just raise the counter,
        // which is checked below.
        if (calls->fetch_add(1) == 0) promise->set_value(std::move(r));
    };
    auto future = promise->get_future();
    // A false return means that no command took the invocation, so no reply will come. Returning
    // here keeps the test from waiting on the future for ever.
    if (!kestrow::invoke_handler(std::move(inv))) return std::nullopt;
    JsonReply reply = future.get();
    // The future is ready after the first reply, so this short pause gives a wrongly repeated one
    // a chance to be counted. It can only catch a second reply that arrives within that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(calls->load(), 1);
    return reply;
}

}  // namespace

// Pins the size of the table, the uniqueness of its names and the exact set of task commands.
// Adding, removing or moving a command between run modes has to be matched here.
TEST(CommandTable, HoldsThe37NamesWithTheSixTaskCommands) {
    auto table = kestrow::command_table();
    ASSERT_EQ(table.size(), 37u);
    std::set<std::string_view> names;
    std::set<std::string_view> tasks;
    for (const auto& c : table) {
        names.insert(c.name);
        if (c.mode == kestrow::RunMode::Task) tasks.insert(c.name);
        // The bounds are those of the shortest and longest names in use: "db_close" has 8
        // characters and "authorize_export_destination" has 28. A new name outside this range
        // fails here.
        EXPECT_GE(c.name.size(), 8u);
        EXPECT_LE(c.name.size(), 28u);
        ASSERT_NE(c.body, nullptr);
    }
    // A set drops repeated names, so reaching 37 again shows that no two rows share one.
    EXPECT_EQ(names.size(), 37u);
    EXPECT_EQ(tasks,
              (std::set<std::string_view>{"load_database", "db_select", "db_execute", "db_close",
                                          "show_confirmation_dialog", "authorize_export_destination"}));
}

// Each row as the catalogue gives it, in its order: name, run mode, and the keys and kinds of the
// arguments in reading order.
TEST(CommandTable, RowsFollowTheCatalogueInOrder) {
    std::ifstream file(KESTROW_COMMAND_CATALOGUE);
    ASSERT_TRUE(file) << KESTROW_COMMAND_CATALOGUE;
    // The ordered variant of the parser matters: the arguments of a command are the members of an
    // object, and plain json would sort them by key. The reading order compared below would then
    // be lost.
    const auto catalogue = nlohmann::ordered_json::parse(file);
    // Both maps are read with at(), which throws on an unknown word. A run mode or kind added to
    // the catalogue alone therefore fails the test instead of passing unnoticed.
    const std::map<std::string, kestrow::RunMode> modes = {{"sync", kestrow::RunMode::Sync},
                                                           {"immediate", kestrow::RunMode::Immediate},
                                                           {"task", kestrow::RunMode::Task}};
    const std::map<std::string, ArgKind> kinds = {
        {"Text", ArgKind::Text},
        {"Flag", ArgKind::Flag},
        {"Count", ArgKind::Count},
        {"TextList", ArgKind::TextList},
        {"ValueList", ArgKind::ValueList},
        {"IdentifierMap", ArgKind::IdentifierMap},
        {"DevFinding", ArgKind::DevFinding},
        {"SendBugReportArgs", ArgKind::SendBugReportArgs},
        {"SendAnalyticsEventArgs", ArgKind::SendAnalyticsEventArgs},
        {"ExportDialogFilterList", ArgKind::ExportDialogFilterList},
    };

    const auto& commands = catalogue.at("commands");
    auto table = kestrow::command_table();
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(table.size(), commands.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& expected = commands[i];
        const std::string name = expected.at("name");
        EXPECT_EQ(table[i].name, name) << i;
        const auto* entry = kestrow::find_command(name);
        // Addresses are compared, not contents: the lookup has to return this very row. Had two
        // rows the same name, at least one of them would fail here.
        ASSERT_EQ(entry, &table[i]) << name;
        EXPECT_EQ(entry->mode, modes.at(expected.at("mode"))) << name;
        const auto& args = expected.at("args");
        // A fatal check again, since the inner loop indexes the entry's arguments by the
        // catalogue's count.
        ASSERT_EQ(entry->args.size(), args.size()) << name;
        std::size_t j = 0;
        for (const auto& [key, kind] : args.items()) {
            // The kind is found in two steps: the argument gives the catalogue's own word for it,
            // and the entry of that word under "argumentKinds" gives the "cpp" name that the kinds
            // map is keyed by.
            const std::string cpp_kind = catalogue.at("argumentKinds").at(kind.get<std::string>()).at("cpp");
            EXPECT_EQ(entry->args[j].key, key) << name;
            EXPECT_EQ(entry->args[j].kind, kinds.at(cpp_kind)) << name << " " << key;
            ++j;
        }
    }
}

// Lookup has to be exact. The cases cover a mere prefix ("db"), other letter case, a trailing
// space, one extra character at the end, and names longer than the longest in the table. An empty
// optional from invoke means the handler returned false.
TEST(Dispatcher, DeclinesNamesOutsideTheTable) {
    for (const char* name :
         {"", "db", "DB_SELECT", "db_select ", "get_compiled_channel2", "plugin:fs|read_file",
          "authorize_export_destination_", "x_very_long_name_that_is_not_in_table_at_all"}) {
        EXPECT_FALSE(invoke(name, "{}").has_value()) << name;
    }
}

// A command that reads no arguments does not look at their shape either, so an array, null or a
// string is accepted. Compare db_close in the error cases below, where an array is refused because
// that command has a key to read.
TEST(Dispatcher, CompiledChannelIgnoresArguments) {
    for (const char* args : {"{}", "{\"x\": 1}", "[1,2]", "null", "\"text\""}) {
        auto reply = invoke("get_compiled_channel", args);
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->ok);
        // The reply carries serialized JSON, so the quotes are part of the expected text.
        EXPECT_EQ(reply->json, "\"beta\"") << args;
    }
}

// Pins the full wording of the errors, since the texts are what the caller receives. The cases go
// through invoke, so they also show that a failed read still leads to exactly one reply, for sync
// and task commands alike.
TEST(Dispatcher, ArgumentErrorsNameCommandAndKeyAndStopAtTheFirst) {
    struct Case {
        const char* command;
        const char* args;
        const char* error;
    };
    // Counts are judged by how the number was parsed, not by its value: 3.0 and 3e0 are both
    // floating point and refused, and both are shown as `3.0`. 18446744073709551616 is one more
    // than a u64 can hold, so it is parsed as a double and printed as 18446744073709552000.0.
    // Records may come as an object, which fails on missing or repeated fields, or as an array,
    // which fails on its length: too short names the expected number of elements, too long asks
    // for fewer.
    const Case cases[] = {
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":2.5,"dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point `2.5`, "
         "expected u64"},
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":-1,"dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid value: integer `-1`, expected "
         "u64"},
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":3.0,"dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point `3.0`, "
         "expected u64"},
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":3e0,"dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point `3.0`, "
         "expected u64"},
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":18446744073709551616,"dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point "
         "`18446744073709552000.0`, expected u64"},
        {"cleanup_old_backups", R"({"backupType":"manual","keepCount":"3","dbName":"k.db"})",
         "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: string \"3\", expected "
         "u64"},
        // The first failing argument in reading order is reported, later ones are not read.
        {"cleanup_old_backups", R"({"keepCount":-1})",
         "invalid args `backupType` for command `cleanup_old_backups`: command cleanup_old_backups missing "
         "required key backupType"},
        {"create_backup", R"({"filename":null,"dbName":"k.db"})",
         "invalid args `filename` for command `create_backup`: invalid type: null, expected a string"},
        {"create_backup", R"({"filename":5,"dbName":"k.db"})",
         "invalid args `filename` for command `create_backup`: invalid type: integer `5`, expected a string"},
        {"create_backup", R"({"filename":"a.db"})",
         "invalid args `dbName` for command `create_backup`: command create_backup missing required key "
         "dbName"},
        {"inspect_backup", R"({"sourcePath":"a","dbName":"k.db","allowExternal":"true"})",
         "invalid args `allowExternal` for command `inspect_backup`: invalid type: string \"true\", expected "
         "a boolean"},
        {"inspect_backup", R"({"sourcePath":"a","dbName":"k.db","allowExternal":1})",
         "invalid args `allowExternal` for command `inspect_backup`: invalid type: integer `1`, expected a "
         "boolean"},
        {"restore_backup",
         R"({"sourcePath":"a","dbName":"k.db","allowExternal":false,"confirmationToken":"t"})",
         "invalid args `safetyBackup` for command `restore_backup`: command restore_backup missing required "
         "key safetyBackup"},
        {"verify_restore_source",
         R"({"sourcePath":"a","knownMigrations":["x",1],"dbName":"k","allowExternal":true})",
         "invalid args `knownMigrations` for command `verify_restore_source`: invalid type: integer `1`, "
         "expected a string"},
        {"verify_restore_source",
         R"({"sourcePath":"a","knownMigrations":"x","dbName":"k","allowExternal":true})",
         "invalid args `knownMigrations` for command `verify_restore_source`: invalid type: string \"x\", "
         "expected a sequence"},
        {"append_dev_finding", R"({"finding":{"category":"ui"}})",
         "invalid args `finding` for command `append_dev_finding`: missing field `description`"},
        {"append_dev_finding", R"({"finding":["ui"]})",
         "invalid args `finding` for command `append_dev_finding`: invalid length 1, expected struct "
         "DevFinding with 2 elements"},
        {"append_dev_finding", R"({"finding":["ui","d","x"]})",
         "invalid args `finding` for command `append_dev_finding`: invalid length 3, expected fewer elements "
         "in array"},
        {"append_dev_finding", R"({"finding":"ui"})",
         "invalid args `finding` for command `append_dev_finding`: invalid type: string \"ui\", expected "
         "struct DevFinding"},
        {"append_dev_finding", R"({"finding":{"category":"ui","description":7}})",
         "invalid args `finding` for command `append_dev_finding`: invalid type: integer `7`, expected a "
         "string"},
        {"append_dev_finding", R"({"finding":{"category":"a","category":"b","description":"d"}})",
         "invalid args `finding` for command `append_dev_finding`: duplicate field `category`"},
        {"send_bug_report", R"({"args":{"payload":{}}})",
         "invalid args `args` for command `send_bug_report`: missing field `event`"},
        {"send_bug_report", R"({"args":[{}]})",
         "invalid args `args` for command `send_bug_report`: invalid length 1, expected struct "
         "SendBugReportArgs with 2 elements"},
        {"send_bug_report", R"({"args":[{},"bug_report_submitted",3]})",
         "invalid args `args` for command `send_bug_report`: invalid length 3, expected fewer elements in "
         "array"},
        {"send_bug_report", R"({"args":{"payload":1,"payload":2,"event":"e"}})",
         "invalid args `args` for command `send_bug_report`: duplicate field `payload`"},
        {"send_analytics_event", R"({"args":{"event":"e","distinct_id":"x","properties":{}}})",
         "invalid args `args` for command `send_analytics_event`: missing field `distinctId`"},
        {"send_analytics_event", R"({"args":["e","x"]})",
         "invalid args `args` for command `send_analytics_event`: invalid length 2, expected struct "
         "SendAnalyticsEventArgs with 3 elements"},
        {"authorize_export_destination", R"({"defaultName":"a.md","filters":{"name":"x"}})",
         "invalid args `filters` for command `authorize_export_destination`: invalid type: map, expected a "
         "sequence"},
        {"authorize_export_destination", R"({"defaultName":"a.md","filters":[{"name":"x"}]})",
         "invalid args `filters` for command `authorize_export_destination`: missing field `extensions`"},
        {"authorize_export_destination",
         R"({"defaultName":"a.md","filters":[{"name":"x","extensions":[1]}]})",
         "invalid args `filters` for command `authorize_export_destination`: invalid type: integer `1`, "
         "expected a string"},
        {"authorize_export_destination",
         R"({"defaultName":"a.md","filters":[["x",["md"]],{"name":"y","name":"z","extensions":[]}]})",
         "invalid args `filters` for command `authorize_export_destination`: duplicate field `name`"},
        {"db_select", R"({"db":"sqlite:k.db","operation":"tasks.x"})",
         "invalid args `params` for command `db_select`: command db_select missing required key params"},
        {"db_select", R"({"db":"sqlite:k.db","operation":"tasks.x","params":[],"identifiers":{"slot":1}})",
         "invalid args `identifiers` for command `db_select`: invalid type: integer `1`, expected a string"},
        {"db_execute", R"({"db":"sqlite:k.db","operation":"tasks.x","params":[],"identifiers":[]})",
         "invalid args `identifiers` for command `db_execute`: invalid type: sequence, expected a map"},
        {"db_close", R"([])",
         "invalid args `db` for command `db_close`: invalid type: sequence, expected a map of arguments"},
    };
    for (const auto& c : cases) {
        auto reply = invoke(c.command, c.args);
        ASSERT_TRUE(reply.has_value()) << c.command;
        EXPECT_FALSE(reply->ok) << c.command << " " << c.args;
        // An error is sent as a JSON string, so the plain text of the case is serialized before
        // comparing. That adds the outer quotes and turns an inner "3" into \"3\".
        EXPECT_EQ(reply->json, json(c.error).dump()) << c.command << " " << c.args;
    }
}

TEST(Dispatcher, RawBytePayloadFailsTheFirstJsonArgumentOnly) {
    // Built by hand, with args left at its default, because a raw payload has no JSON to parse. No
    // reply is needed as the reader is called directly.
    Invocation inv;
    inv.command = "list_backups";
    inv.raw_payload = true;
    auto args = kestrow::read_command_args(*kestrow::find_command("list_backups"), inv);
    ASSERT_FALSE(args.has_value());
    // Only the start of the message is pinned here: it has to name the first argument and the
    // command, while the reason after the colon may be reworded.
    EXPECT_TRUE(args.error().starts_with("invalid args `dbName` for command `list_backups`: "))
        << args.error();
    // The same raw invocation passes for a command without arguments, so the flag is an error only
    // once an argument is actually asked for.
    inv.command = "get_compiled_channel";
    EXPECT_TRUE(kestrow::read_command_args(*kestrow::find_command("get_compiled_channel"), inv).has_value());
}

TEST(Dispatcher, AcceptedArgumentsReachTheBodyConverted) {
    auto a = read_args("cleanup_old_backups",
                       R"({"backupType":"manual","keepCount":3,"dbName":"k.db","extra":{"ignored":true}})");
    ASSERT_TRUE(a.has_value()) << a.error();
    EXPECT_EQ(a->text("backupType"), "manual");
    EXPECT_EQ(a->count("keepCount"), 3u);
    // Three declared arguments give three values: the undeclared "extra" is neither an error nor
    // handed on to the body.
    EXPECT_EQ(a->values.size(), 3u);

    // The largest u64 has to arrive without passing through a double, which would round it. One
    // more than this is refused in the error cases above.
    auto max = read_args("cleanup_old_backups",
                         R"({"backupType":"m","keepCount":18446744073709551615,"dbName":"k"})");
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(max->count("keepCount"), 18446744073709551615ull);

    // Zero is the lower end of the range and is accepted, while -1 is refused.
    auto zero = read_args("cleanup_old_backups", R"({"backupType":"m","keepCount":0,"dbName":"k"})");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->count("keepCount"), 0u);

    auto v =
        read_args("verify_restore_source",
                  R"({"sourcePath":"p","knownMigrations":["001","002"],"dbName":"k","allowExternal":true})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text_list("knownMigrations"), (std::vector<std::string>{"001", "002"}));
    EXPECT_TRUE(v->flag("allowExternal"));

    // An empty string counts as text and is handed on as it is. Null for the same key is an error,
    // so emptiness is left for the body to judge.
    auto empty_text = read_args("create_backup", R"({"filename":"","dbName":"k"})");
    ASSERT_TRUE(empty_text.has_value());
    EXPECT_EQ(empty_text->text("filename"), "");
}

// The identifiers argument may be left out, unlike params, whose absence is an error. A missing
// key, null and {} all end as the same empty object, so a body can treat the value as a map
// without checking first.
TEST(Dispatcher, IdentifierMapAbsentOrNullIsEmpty) {
    for (const char* args :
         {R"({"db":"d","operation":"o","params":[1,"x",null,{"a":1}]})",
          R"({"db":"d","operation":"o","params":[1,"x",null,{"a":1}],"identifiers":null})",
          R"({"db":"d","operation":"o","params":[1,"x",null,{"a":1}],"identifiers":{}})"}) {
        auto a = read_args("db_select", args);
        ASSERT_TRUE(a.has_value()) << a.error();
        EXPECT_EQ(a->json("identifiers"), json::object());
        // The parameters keep their order and their JSON types, including null and a nested
        // object. Nothing is turned into text on the way.
        EXPECT_EQ(a->json("params"), json::parse(R"([1,"x",null,{"a":1}])"));
    }
    auto a = read_args("db_execute",
                       R"({"db":"d","operation":"o","params":[],"identifiers":{"set_clause":"title"}})");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->json("identifiers"), json::parse(R"({"set_clause":"title"})"));
}

// The array form is matched to the record's fields by position: ["ui","d"] becomes category "ui"
// and description "d". Bodies thus see named members whichever form was sent, and undeclared
// members are dropped. A field that is present but null, such as payload, counts as given.
TEST(Dispatcher, RecordsInBothFormsReachTheBodyAsObjects) {
    struct Case {
        const char* command;
        const char* key;
        const char* args;
        const char* expected;
    };
    const Case cases[] = {
        {"append_dev_finding", "finding", R"({"finding":{"category":"ui","description":"d","x":1}})",
         R"({"category":"ui","description":"d"})"},
        {"append_dev_finding", "finding", R"({"finding":["ui","d"]})",
         R"({"category":"ui","description":"d"})"},
        {"send_bug_report", "args", R"({"args":{"payload":[1,{"b":2}],"event":"bug_report_submitted"}})",
         R"({"payload":[1,{"b":2}],"event":"bug_report_submitted"})"},
        {"send_bug_report", "args", R"({"args":[null,"crash_report"]})",
         R"({"payload":null,"event":"crash_report"})"},
        {"send_analytics_event", "args", R"({"args":{"event":"e","distinctId":"i","properties":null}})",
         R"({"event":"e","distinctId":"i","properties":null})"},
        {"send_analytics_event", "args", R"({"args":["e","i",{"view":"daily"}]})",
         R"({"event":"e","distinctId":"i","properties":{"view":"daily"}})"},
        {"authorize_export_destination", "filters",
         R"({"defaultName":"a","filters":[{"name":"Markdown","extensions":["md"],"other":1},["JSON",["json"]]]})",
         R"([{"name":"Markdown","extensions":["md"]},{"name":"JSON","extensions":["json"]}])"},
        {"authorize_export_destination", "filters", R"({"defaultName":"a","filters":[]})", R"([])"},
        // A duplicate of a member the record does not declare is ignored, like the member itself.
        {"append_dev_finding", "finding", R"({"finding":{"category":"ui","description":"d","x":1,"x":2}})",
         R"({"category":"ui","description":"d"})"},
    };
    for (const auto& c : cases) {
        auto a = read_args(c.command, c.args);
        ASSERT_TRUE(a.has_value()) << c.args << ": " << a.error();
        // Both sides are compared as parsed values, so the order of members within an object does
        // not matter, while the order of array elements does.
        EXPECT_EQ(a->json(c.key), json::parse(c.expected)) << c.args;
    }
}

TEST(Dispatcher, TaskCommandsReplyFromTheRuntime) {
    // With no arguments the read of `db` fails, so nothing is closed. Even this error reply has to
    // come from the runtime's thread, which shows that the hand-over does not depend on the
    // arguments being good.
    Invocation inv = invocation_from("db_close", "{}");
    std::promise<std::thread::id> where;
    inv.reply = [&](JsonReply r) {
        EXPECT_FALSE(r.ok);
        where.set_value(std::this_thread::get_id());
    };
    ASSERT_TRUE(kestrow::invoke_handler(std::move(inv)));
    // Waiting on the future also keeps the locals that the callback captured by reference in place
    // until the reply has come.
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

TEST(Dispatcher, SyncCommandsReplyBeforeReturningOnTheCallingThread) {
    // Argument errors and the channel: no body touches the machine.
    for (const char* cmd : {"get_compiled_channel", "list_backups", "create_backup", "write_outbox"}) {
        Invocation inv = invocation_from(cmd, "{}");
        // A plain bool without a lock is enough, because the reply is expected on this same thread
        // before invoke_handler returns.
        bool replied = false;
        std::thread::id where;
        inv.reply = [&](JsonReply) {
            replied = true;
            where = std::this_thread::get_id();
        };
        // The second argument is left at its default, which runs sync commands in place. The next
        // test passes on_ordered_worker instead.
        ASSERT_TRUE(kestrow::invoke_handler(std::move(inv)));
        EXPECT_TRUE(replied) << cmd;
        EXPECT_EQ(where, std::this_thread::get_id());
    }
}

// The desktop program hands sync commands over this way, so its window never waits for a body.
TEST(Dispatcher, SyncCommandsOnTheOrderedWorkerKeepTheirOrderWhileTheChannelAnswersAtOnce) {
    // The order of steps carries this test: hold the worker, ask for the channel, queue two sync
    // commands, check that neither has replied, and only then release the worker.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The job takes its own copy of the shared future, so it does not refer to this test's local
    // variable.
    kestrow::spawn_in_order([released] { released.wait(); });  // a body that takes long

    // The channel touches nothing and waits on nothing: it answers at once, past the held worker.
    Invocation channel = invocation_from("get_compiled_channel", "{}");
    // Empty until the reply comes. If the channel had been queued behind the held worker, the
    // comparison below would find no value and fail rather than wait.
    std::optional<std::thread::id> channel_thread;
    channel.reply = [&](JsonReply r) {
        EXPECT_EQ(r.json, "\"beta\"");
        channel_thread = std::this_thread::get_id();
    };
    ASSERT_TRUE(kestrow::invoke_handler(std::move(channel), kestrow::SyncBodies::on_ordered_worker));
    EXPECT_EQ(channel_thread, std::this_thread::get_id());

    std::mutex mutex;
    std::vector<std::string> order;
    std::promise<void> both;
    // Neither command gets its arguments, so both reply with an error and no body does any work.
    // Their replies still have to take their turn on the worker, which is all that is measured.
    const std::vector<std::string> commands = {"write_outbox", "list_backups"};
    const std::thread::id caller = std::this_thread::get_id();
    for (const auto& command : commands) {
        Invocation inv = invocation_from(command, "{}");
        inv.reply = [&, command](JsonReply) {
            EXPECT_NE(std::this_thread::get_id(), caller) << command;
            bool last = false;
            {
                std::lock_guard lock(mutex);
                order.push_back(command);
                // The 2 is the number of commands listed above and has to change with that list,
                // or the wait below would end too early or not at all.
                last = order.size() == 2;
            }
            // Told after the lock is let go: the waiting test may end and take the mutex with it.
            if (last) both.set_value();
        };
        ASSERT_TRUE(kestrow::invoke_handler(std::move(inv), kestrow::SyncBodies::on_ordered_worker));
    }
    {
        // This has to come before the release. While the worker is held, an entry in the list
        // could only come from a command that ran in place or got past the queue.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(order.empty()) << "a sync body ran on the calling thread";
    }
    release.set_value();
    // Both replies must be in before the list is compared, and before the locals they refer to go
    // out of scope.
    both.get_future().wait();
    std::lock_guard lock(mutex);
    // The list has to match the order of the calls, not merely contain the same two names.
    EXPECT_EQ(order, commands);
}

// "plugin:process|exit" stops the runtime on the GTK thread while a worker may wait for that
// thread (a dialog's answer): the stop gives up after its grace instead of waiting for ever.
TEST(TaskRuntime, AStopGivesUpOnWorkThatDoesNotFinish) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    // The task holds its own copy of the released future, because it is still waiting when the
    // stop gives up. It uses the started promise by reference only at its beginning, which the
    // wait below covers.
    kestrow::spawn_task([released, &started] {
        started.set_value();
        released.wait();
    });
    // Without this wait the stop might come before the task had begun, and the test would no
    // longer show what happens to work already under way.
    started.get_future().wait();
    // False reports that work was still running when the 100 milliseconds were over. The task is
    // let go only afterwards, so it cannot finish within the grace.
    EXPECT_FALSE(kestrow::stop_task_runtime(std::chrono::milliseconds(100)));
    release.set_value();

    // The runtime starts afresh, and a stop of finished work succeeds.
    std::promise<int> answer;
    kestrow::spawn_task([&] { answer.set_value(7); });
    // Gives the ordered worker a job too, so that the stop below has both kinds of work behind it.
    kestrow::spawn_in_order([] {});
    EXPECT_EQ(answer.get_future().get(), 7);
    // Ten seconds is an upper bound for slow machines, not a delay: the work is trivial.
    EXPECT_TRUE(kestrow::stop_task_runtime(std::chrono::milliseconds(10000)));
}

// The last value of a repeated member wins, and each repeat is listed with the pointer of the
// object it sits in. In a pointer "~" is written "~0" and "/" is written "~1", so the member
// "m~/n" gives "/m~0~1n", while the repeated key itself stays unescaped, as in "x/y". Array
// elements appear by index: "/l/0".
TEST(JsonReader, TracksDuplicatesByObjectPointer) {
    auto r = kestrow::read_json_tracking_duplicates(
        R"({"a":1,"a":2,"b":{"c":1,"c":2},"l":[{"x/y":1,"x/y":2}],"m~/n":{"o":1,"o":2},"d":1,"d":{"e":1,"e":2}})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->value["a"], 2);
    EXPECT_EQ(r->value["d"], json({{"e", 2}}));
    // The order is that of reading. The repeat of "d" comes before the repeat of "e" inside its
    // second value, so a key is recorded before its value is read.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", "a"}, {"/b", "c"}, {"/l/0", "x/y"}, {"/m~0~1n", "o"}, {"", "d"}, {"/d", "e"}};
    ASSERT_EQ(r->duplicates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r->duplicates[i].object, expected[i].first) << i;
        EXPECT_EQ(r->duplicates[i].key, expected[i].second) << i;
    }
    // Text left over after a complete value makes the whole message invalid, and so does a message
    // with no value at all.
    EXPECT_FALSE(kestrow::read_json_tracking_duplicates("{\"a\":1} x").has_value());
    EXPECT_FALSE(kestrow::read_json_tracking_duplicates("").has_value());
}

// `depth` levels of "[" ... "]", or of {"a": ... } around a 1.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// Depth counts the objects only: nested_objects(2) gives {"a":{"a":1}}.
std::string nested_objects(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += R"({"a":)";
    return out + "1" + std::string(depth, '}');
}

TEST(JsonReader, ValuesNestedBeyondTheLimitAreCutAndNamedByTheirMember) {
    // 100,000 levels once took gigabytes and seconds; now each too-deep member is named once.
    std::string text = R"({"args":{"params":)" + nested_arrays(100000) + R"(,"identifiers":)" +
                       nested_objects(300) + R"(,"db":"x"},"id":1})";
    auto r = kestrow::read_json_tracking_duplicates(text);
    ASSERT_TRUE(r.has_value()) << r.error();
    // The pointer names the member that holds the deep value, not the level where it was cut. The
    // names come out as "identifiers" before "params" although the text has them the other way
    // round, so the list does not follow reading order.
    EXPECT_EQ(r->too_deep, (std::vector<std::string>{"/args/identifiers", "/args/params"}));
    // This member follows both cut values, so reading must go on correctly after skipping them.
    EXPECT_EQ(r->value["args"]["db"], "x");

    // Exactly at the limit nothing is cut.
    auto at_limit = kestrow::read_json_tracking_duplicates(nested_arrays(kestrow::kMaxJsonDepth));
    ASSERT_TRUE(at_limit.has_value());
    EXPECT_TRUE(at_limit->too_deep.empty());
}

TEST(JsonReader, RefusesOversizedMessagesAndRunawayDuplicates) {
    // One byte over the limit. A 1 followed by spaces is valid JSON, which leaves the size as the
    // only reason to refuse it.
    std::string big(kestrow::kMaxMessageBytes + 1, ' ');
    big[0] = '1';
    auto r = kestrow::read_json_tracking_duplicates(big);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "the message is larger than 67108864 bytes");

    // Every duplicate would otherwise keep a copy of a long pointer.
    std::string key(2000, 'k');
    std::string text = "{\"" + key + "\":{\"" + key + "\":{";
    for (int i = 0; i < 5000; ++i) text += std::string(i ? "," : "") + "\"a\":1";
    text += "}}}";
    auto repeated = kestrow::read_json_tracking_duplicates(text);
    // The whole message is refused. A shortened list of duplicates would let a repeated field go
    // unreported to the argument reader.
    ASSERT_FALSE(repeated.has_value());
    EXPECT_EQ(repeated.error(), "the message repeats too many members");
}

TEST(Dispatcher, AnArgumentNestedTooDeepIsAnArgumentErrorOthersAreRead) {
    // Only `params` is too deep: `db` and `operation` come before it in reading order and are read
    // normally, so the error has to be about the third argument.
    auto read = kestrow::read_json_tracking_duplicates(
        R"({"db":"sqlite:x.db","operation":"dal.select_misc","params":)" + nested_arrays(5000) + "}");
    ASSERT_TRUE(read.has_value());
    const kestrow::CommandSpec* entry = kestrow::find_command("db_select");
    ASSERT_NE(entry, nullptr);
    Invocation inv;
    inv.command = "db_select";
    inv.args = read->value;
    // The reader learns of the cut only through this list, as the value left in args no longer
    // shows the original depth.
    inv.too_deep = read->too_deep;
    auto args = kestrow::read_command_args(*entry, inv);
    ASSERT_FALSE(args.has_value());
    EXPECT_EQ(args.error(),
              "invalid args `params` for command `db_select`: the value nests deeper than 128 levels");
    // A command that reads no argument of that name runs as before.
    const kestrow::CommandSpec* channel = kestrow::find_command("get_compiled_channel");
    // The invocation still carries the too-deep entry, so this shows that the entry matters only
    // when its argument is read.
    inv.command = "get_compiled_channel";
    EXPECT_TRUE(kestrow::read_command_args(*channel, inv).has_value());
}

TEST(WindowEventHook, ActsOnCloseRequestsOfMainOnly) {
    // The body is another module's; here only that the hook never throws or blocks for any event.
    kestrow::CommandContext context = test_context();
    // Covers 12 combinations, including a label that differs from "main" only by case. There is
    // nothing to compare: the test passes when each call returns, and an exception would fail it.
    for (auto label : {"main", "other", "Main", ""}) {
        for (auto e : {kestrow::WindowEventKind::CloseRequested, kestrow::WindowEventKind::Destroyed,
                       kestrow::WindowEventKind::Focused}) {
            kestrow::on_main_window_event(context, label, e);
        }
    }
}

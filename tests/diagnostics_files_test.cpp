// The crash marker, the outbox, the diagnostic log and the findings file, through the command bodies.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/command_bodies.h"
#include "diagnostics/data_files.h"
#include "diagnostics_test_support.h"
#include "platform/process_identity.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Calls the command bodies directly, without the dispatcher, so arguments are built by hand and
// replies arrive as return values. Every test gets its own temporary folder, and folder_ is the
// data folder inside it.
class DataFilesTest : public ::testing::Test {
protected:
    DataFilesTest() {
        // The data folder does not exist yet, as on a first start.
        folder_ = tmp_.path() / "share" / "kestrow.morvane.beta";
        // Reads folder_ at the time of the call. One test swaps this function for one that fails.
        app_.data_folder = [this]() -> std::expected<fs::path, std::string> { return folder_; };
        context_.app = &app_;
    }

    JsonReply call(JsonReply (*body)(const CommandContext&, const CommandArgs&), CommandArgs args = {}) {
        return body(context_, args);
    }
    static CommandArgs bytes(std::string text) {
        CommandArgs args;
        args.values["bytes"] = std::move(text);
        return args;
    }
    static CommandArgs finding(json value) {
        CommandArgs args;
        args.values["finding"] = std::move(value);
        return args;
    }
    // Undoes the JSON quoting of a reply, so that line breaks, quotes and NUL bytes can be
    // compared with the original text.
    static std::string text_reply(const JsonReply& reply) {
        return json::parse(reply.json).get<std::string>();
    }

    test::TempDir tmp_;
    fs::path folder_;
    AppHandle app_;
    CommandContext context_;
};

TEST_F(DataFilesTest, FirstStartReadsDefaultsAndCreatesTheFolder) {
    auto outbox = call(commands::read_outbox);
    ASSERT_TRUE(outbox.ok) << outbox.json;
    EXPECT_EQ(outbox.json, R"("[]")");
    auto log = call(commands::read_diagnostic_log);
    ASSERT_TRUE(log.ok) << log.json;
    EXPECT_EQ(log.json, R"("")");
    auto marker = call(commands::get_crash_marker);
    ASSERT_TRUE(marker.ok);
    EXPECT_EQ(marker.json, "false");
    EXPECT_TRUE(fs::is_directory(folder_));
    // The reads create the folder but no file: the defaults are answered, not stored.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(DataFilesTest, OutboxAndLogGiveBackTheirTextByteForByte) {
    // None of these has to be JSON, since both files are kept as plain text. The last one gives
    // its length of 10 because a literal would otherwise end at the NUL.
    const std::vector<std::string> texts = {
        R"([{"id":"a","kind":"bug"}])",
        "not json at all {",
        "",
        "line one\nline two\r\n\ttabbed \xE2\x80\x94 dash, \xF0\x9F\x90\xA6 bird",
        std::string("nul\0inside", 10),
    };
    struct Pair {
        const char* file;
        JsonReply (*write)(const CommandContext&, const CommandArgs&);
        JsonReply (*read)(const CommandContext&, const CommandArgs&);
    };
    for (auto pair :
         {Pair{"bug-report-outbox.json", commands::write_outbox, commands::read_outbox},
          Pair{"diagnostic-log.json", commands::write_diagnostic_log, commands::read_diagnostic_log}}) {
        // Each text replaces the one before it in the same file. The first three shrink from 25
        // bytes to 17 to 0, so anything left over from a longer text would show.
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(pair.file) + ": " + text);
            auto written = call(pair.write, bytes(text));
            ASSERT_TRUE(written.ok) << written.json;
            EXPECT_EQ(written.json, "null");
            auto read = call(pair.read);
            ASSERT_TRUE(read.ok) << read.json;
            EXPECT_EQ(text_reply(read), text);
            EXPECT_EQ(test::read_file(folder_ / pair.file), text);
            // Mode 0600 lets only the owner read and write. The missing .tmp file shows that the
            // temporary file doesn't stay behind after a write that worked.
            EXPECT_EQ(test::file_mode(folder_ / pair.file), 0600u);
            EXPECT_FALSE(fs::exists(folder_ / (std::string(pair.file) + ".tmp")));
        }
    }
}

TEST_F(DataFilesTest, CrashMarkerLifecycle) {
    EXPECT_EQ(call(commands::clear_crash_marker).json, "null");  // no marker: not an error
    ASSERT_EQ(call(commands::set_crash_marker).json, "null");
    // Setting the marker again while it is there isn't an error, as happens when a page reloads in
    // the same process.
    ASSERT_EQ(call(commands::set_crash_marker).json, "null");
    const std::string text = test::read_file(folder_ / ".running");
    // The first line is a fixed word; the whole text also carries the identity of the process that
    // wrote it, which is what get_crash_marker compares.
    EXPECT_EQ(text.substr(0, text.find('\n')), "running");
    EXPECT_EQ(text, diagnostics::crash_marker_text(platform::current_process_identity()));
    EXPECT_EQ(test::file_mode(folder_ / ".running"), 0600u);
    EXPECT_FALSE(fs::exists(folder_ / ".running.tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    // Set by this very process: a page reload, not an unclean end.
    EXPECT_EQ(call(commands::get_crash_marker).json, "false");
    // Asking about the marker doesn't remove it; only clearing does.
    EXPECT_TRUE(fs::exists(folder_ / ".running"));
    EXPECT_EQ(call(commands::clear_crash_marker).json, "null");
    EXPECT_FALSE(fs::exists(folder_ / ".running"));
    EXPECT_EQ(call(commands::get_crash_marker).json, "false");
}

TEST_F(DataFilesTest, AMarkerLeftByAnotherProcessIsAnUncleanEnd) {
    // A child sets the marker and ends without clearing it, as a killed program would.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(call(commands::set_crash_marker).ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child reports through its exit code whether the marker was written. Without this check,
    // a missing marker would only show up as a puzzling "false" below.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(call(commands::get_crash_marker).json, "true");

    // Changes one part of the identity at a time, since each is needed. A pid can be used again,
    // the start time tells such processes apart, and because it counts from boot the boot id has
    // to match too.
    const auto self = platform::current_process_identity();
    auto other_pid = self;
    other_pid.pid += 1;
    auto other_start = self;
    other_start.start_ticks += 1;
    auto other_boot = self;
    other_boot.boot_id = "another-boot";
    // Anything but this process's exact text counts as an unclean end: a bare "running", an empty
    // file, or even the right text with one extra line break.
    for (const std::string& text :
         {std::string("running"), std::string(""), diagnostics::crash_marker_text(other_pid),
          diagnostics::crash_marker_text(other_start), diagnostics::crash_marker_text(other_boot),
          diagnostics::crash_marker_text(self) + "\n"}) {
        SCOPED_TRACE(text);
        test::write_file(folder_ / ".running", text);
        EXPECT_EQ(call(commands::get_crash_marker).json, "true");
    }
}

// The state letter S is field 3, so the numbers 1 to 18 are fields 4 to 21 and 12345 is field 22.
// Counting has to begin after the last closing parenthesis: in "(a) b)" a split at the first one
// would shift the fields by one and give 18 instead of 777.
TEST(ProcessIdentityTest, StartTimeIsField22OfStat) {
    EXPECT_EQ(platform::start_ticks_from_stat(
                  "42 (kestrow) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 12345 19"),
              12345u);
    // A command name holding blanks and a closing parenthesis.
    EXPECT_EQ(
        platform::start_ticks_from_stat("42 (a) b) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 777 19"),
        777u);
    // Too few fields, no parenthesis, or a value that isn't all digits such as "12a" each give 0.
    // A real process is expected to have more than 0, as the check on this one shows.
    EXPECT_EQ(platform::start_ticks_from_stat("42 (kestrow) S 1 2"), 0u);
    EXPECT_EQ(platform::start_ticks_from_stat("no parenthesis here"), 0u);
    EXPECT_EQ(platform::start_ticks_from_stat("42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 12a 19"),
              0u);
    const auto& self = platform::current_process_identity();
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_GT(self.start_ticks, 0u);
    EXPECT_FALSE(self.boot_id.empty());
}

TEST_F(DataFilesTest, CrashMarkerThatIsAFolderIsPresentButCannotBeCleared) {
    // A folder with something in it can't be read as a marker, nor removed like a file. The
    // question still gets "true" and not an error, while clearing reports the failure and leaves
    // the folder alone.
    fs::create_directories(folder_ / ".running" / "inside");
    EXPECT_EQ(call(commands::get_crash_marker).json, "true");
    auto cleared = call(commands::clear_crash_marker);
    EXPECT_FALSE(cleared.ok);
    EXPECT_EQ(json::parse(cleared.json)["kind"], "io");
    EXPECT_TRUE(fs::exists(folder_ / ".running"));
}

// The arguments in each row are well formed, so the folder is the one thing that can fail, and
// every body has to pass that failure on in the same form.
TEST_F(DataFilesTest, EveryCommandFailsWithUnknownPathWhenTheFolderCannotBeResolved) {
    app_.data_folder = []() -> std::expected<fs::path, std::string> {
        return std::unexpected("unknown path");
    };
    struct Row {
        const char* name;
        JsonReply (*body)(const CommandContext&, const CommandArgs&);
        CommandArgs args;
    };
    const std::vector<Row> rows = {
        {"set_crash_marker", commands::set_crash_marker, {}},
        {"clear_crash_marker", commands::clear_crash_marker, {}},
        {"get_crash_marker", commands::get_crash_marker, {}},
        {"read_outbox", commands::read_outbox, {}},
        {"write_outbox", commands::write_outbox, bytes("[]")},
        {"read_diagnostic_log", commands::read_diagnostic_log, {}},
        {"write_diagnostic_log", commands::write_diagnostic_log, bytes("[]")},
        {"append_dev_finding", commands::append_dev_finding,
         finding({{"category", "c"}, {"description", "d"}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto reply = row.body(context_, row.args);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, R"({"kind":"io","reason":"unknown path"})");
    }
}

TEST_F(DataFilesTest, InvalidUtf8FailsEveryReaderWithIo) {
    fs::create_directories(folder_);
    const std::string bad = "[\"\xC3\x28\"]";  // a lead byte without its continuation
    for (const char* name : {"bug-report-outbox.json", "diagnostic-log.json", "dev-findings.json"}) {
        test::write_file(folder_ / name, bad);
    }
    for (auto body : {commands::read_outbox, commands::read_diagnostic_log}) {
        auto reply = call(body);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(json::parse(reply.json)["kind"], "io");
    }
    // Bad UTF-8 is treated differently from bad JSON. A findings file that is valid text but not a
    // JSON array is replaced by a new list, whereas this one is an error and keeps its bytes.
    auto appended = call(commands::append_dev_finding, finding({{"category", "c"}, {"description", "d"}}));
    EXPECT_FALSE(appended.ok);
    EXPECT_EQ(json::parse(appended.json)["kind"], "io");
    EXPECT_EQ(test::read_file(folder_ / "dev-findings.json"), bad)
        << "nothing is written after a failed read";
}

TEST_F(DataFilesTest, FirstFindingIsWrittenCompactWithSortedMembers) {
    // The command takes the time itself, so the test reads the same clock before and after and
    // expects the stamp to lie between the two, ends included.
    const auto before = diagnostics::unix_seconds_now();
    auto reply = call(commands::append_dev_finding,
                      finding({{"description", "Sidebar \"jumps\""}, {"category", "ui"}}));
    const auto after = diagnostics::unix_seconds_now();
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, "1");
    auto text = test::read_file(folder_ / "dev-findings.json");
    auto stored = json::parse(text);
    ASSERT_EQ(stored.size(), 1u);
    auto timestamp = stored[0]["timestamp"].get<std::uint64_t>();
    EXPECT_GE(timestamp, before);
    EXPECT_LE(timestamp, after);
    // The finding was passed with description first. The file has its members in alphabetical
    // order, without spaces, and id and timestamp are added to the two that were given.
    EXPECT_EQ(text, R"([{"category":"ui","description":"Sidebar \"jumps\"","id":1,"timestamp":)" +
                        std::to_string(timestamp) + "}]");
    EXPECT_EQ(test::file_mode(folder_ / "dev-findings.json"), 0600u);
}

// The new id is one more than the largest id that is a whole number of 0 or more: 7 and 3 give 8.
// Strings, negative numbers and fractions don't count, so "9", -2 and 2.5 give 1. Elements that
// aren't findings, such as 5 or "x", are kept. Content that doesn't parse as an array is dropped
// and the list starts again at 1.
TEST_F(DataFilesTest, FindingIdsFollowTheLargestWholeIdOfWhateverTheFileHolds) {
    struct Row {
        const char* existing;
        std::uint64_t id;
        // Ends in a comma if elements were kept and is a bare "[" if not, so the new element can
        // be joined straight on. Kept elements are written back compact, with the members of
        // nested objects sorted too.
        const char* kept;  // the elements before the new one, as written back
    };
    const Row rows[] = {
        {R"([{"id":7},{"id":3}])", 8, R"([{"id":7},{"id":3},)"},
        {R"([{"id":"9"},{"id":-2},{"id":2.5}])", 1, R"([{"id":"9"},{"id":-2},{"id":2.5},)"},
        {R"([5,"x",{"id":2,"zeta":1,"alpha":[{"b":1,"a":2}]}])", 3,
         R"([5,"x",{"alpha":[{"a":2,"b":1}],"id":2,"zeta":1},)"},
        {" \r\n\t[ {\"id\" : 4} ]\n ", 5, R"([{"id":4},)"},
        {"[]", 1, "["},
        {"{}", 1, "["},
        {R"([{"id":1},)", 1, "["},
        {R"([{"id":4}] trailing)", 1, "["},
        {"\xEF\xBB\xBF[{\"id\":4}]", 1, "["},  // a byte-order mark is not white space
        {"", 1, "["},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.existing);
        test::write_file(folder_ / "dev-findings.json", row.existing);
        // Calls the function below the command, which takes the time as an argument. With a fixed
        // 42 the whole file can be compared as text.
        auto id = diagnostics::append_dev_finding(folder_, {"c", "d"}, 42);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(*id, row.id);
        EXPECT_EQ(test::read_file(folder_ / "dev-findings.json"),
                  std::string(row.kept) + R"({"category":"c","description":"d","id":)" +
                      std::to_string(row.id) + R"(,"timestamp":42}])");
    }
}

TEST_F(DataFilesTest, FindingsAreAppendedOneAfterAnother) {
    EXPECT_EQ(call(commands::append_dev_finding, finding(json::array({"a", "first"}))).json, "1");
    // A member the finding doesn't have, here x, is accepted without error and left out of the
    // file.
    EXPECT_EQ(
        call(commands::append_dev_finding, finding({{"category", "b"}, {"description", "second"}, {"x", 1}}))
            .json,
        "2");
    auto stored = json::parse(test::read_file(folder_ / "dev-findings.json"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["category"], "a");
    EXPECT_EQ(stored[1]["description"], "second");
    EXPECT_FALSE(stored[1].contains("x"));
}

TEST(FindingIdTest, TheLargestPossibleIdHasNoSuccessor) {
    // This is 2^64 - 1, the largest 64-bit value. Adding one would wrap round to 0 and could
    // repeat an id, so the function gives an Io error.
    auto id = diagnostics::next_finding_id(json::parse(R"([{"id":18446744073709551615}])"));
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().kind, diagnostics::BugReportErrorKind::Io);
}

// Reserved names are matched without regard to case on the part before the first dot, so
// "Lpt9.tar.gz" is refused while "my.con" passes. COM0 isn't on the list, and CONSOLE merely
// begins like a reserved name. A blank is allowed inside a name but not at either end, and a dot
// not at the end.
TEST(DataFileNameTest, TheNameRule) {
    struct Row {
        std::string name;
        const char* refusal;  // nullptr: accepted
    };
    const Row rows[] = {
        {"bug-report-outbox.json", nullptr},
        {"my.con", nullptr},
        {"COM0.json", nullptr},
        {"CONSOLE.json", nullptr},
        {"a b.json", nullptr},
        {"a/b.json", "invalid filename"},
        {"a\\b.json", "invalid filename"},
        {"a..b.json", "invalid filename"},
        {"c:log.json", "invalid filename"},
        {std::string("a\0b", 3), "invalid filename"},
        {"log.json.", "invalid filename"},
        {"log.json ", "invalid filename"},
        {" log.json", "invalid filename"},
        {"NUL.json", "reserved filename"},
        {"com1", "reserved filename"},
        {"con.json", "reserved filename"},
        {"aux", "reserved filename"},
        {"Lpt9.tar.gz", "reserved filename"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto checked = diagnostics::check_data_file_name(row.name);
        if (row.refusal == nullptr) {
            EXPECT_TRUE(checked.has_value());
        } else {
            // Stops the test if the name was accepted, since there would be no error to read in
            // the two checks that follow.
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().kind, diagnostics::BugReportErrorKind::InvalidFilename);
            EXPECT_EQ(checked.error().reason, row.refusal);
        }
    }
}

// The new text goes to the target's name plus .tmp first and takes the target's place only when
// complete. Each case below puts something different in the way under that temporary name.
TEST(WriteAtomicTest, AFailedWriteLeavesThePreviousFileWhole) {
    test::TempDir dir;
    const auto target = dir.path() / "bug-report-outbox.json";
    test::write_file(target, "old");

    // The temporary name is taken by a folder: the write cannot start.
    fs::create_directory(dir.path() / "bug-report-outbox.json.tmp");
    auto blocked = diagnostics::write_atomic(target, "new");
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error().kind, diagnostics::BugReportErrorKind::Io);
    // The reason has to carry the system's own error text, not just the kind.
    EXPECT_NE(blocked.error().reason.find("os error"), std::string::npos) << blocked.error().reason;
    EXPECT_EQ(test::read_file(target), "old");
    // Clears the way for the next case; the folder is empty, so a plain remove is enough.
    fs::remove(dir.path() / "bug-report-outbox.json.tmp");

    // A link planted under the temporary name is removed, not followed.
    const auto elsewhere = dir.path() / "elsewhere";
    test::write_file(elsewhere, "untouched");
    fs::create_symlink(elsewhere, dir.path() / "bug-report-outbox.json.tmp");
    ASSERT_TRUE(diagnostics::write_atomic(target, "linked").has_value());
    // Had the write followed the link, "linked" would have ended up in this file.
    EXPECT_EQ(test::read_file(elsewhere), "untouched");
    EXPECT_EQ(test::read_file(target), "linked");
    // Had the link itself been moved into place, the target would now be a link to the other file.
    EXPECT_FALSE(fs::is_symlink(target));
    // symlink_status looks at the name itself. A plain exists would follow a link and report on
    // the file it leads to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "bug-report-outbox.json.tmp")));

    // A stray temporary file from an earlier failure is overwritten, and its mode does not survive.
    test::write_file(dir.path() / "bug-report-outbox.json.tmp", "stale stale stale");
    fs::permissions(dir.path() / "bug-report-outbox.json.tmp", fs::perms(0644));
    ASSERT_TRUE(diagnostics::write_atomic(target, "new").has_value());
    EXPECT_EQ(test::read_file(target), "new");
    // The stray file had 0644, so 0600 shows that its mode wasn't carried over to the target.
    EXPECT_EQ(test::file_mode(target), 0600u);
    EXPECT_FALSE(fs::exists(dir.path() / "bug-report-outbox.json.tmp"));
}

}  // namespace
}  // namespace kestrow

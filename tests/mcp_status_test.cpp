// The AI-access status check: settings files, the start target's place and trust, and the start command.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/command_bodies.h"
#include "diagnostics_test_support.h"
#include "mcp_status/settings_entry.h"
#include "mcp_status/start_command.h"
#include "mcp_status/start_target.h"
#include "mcp_status/status_check.h"
#include "platform/code_trust.h"
#include "platform/user_folders.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
namespace mcp = mcp_status;
using nlohmann::json;
using platform::TrustStatus;

// The tests compare serialized JSON text, so they pin the key order and the exact wording as well
// as the outcome.
std::string dump(const mcp::AiAccessStatus& status) { return mcp::to_json(status).dump(); }
std::string dump(const mcp::AccessCheck& check) { return mcp::to_json(check).dump(); }

const std::string kHolds = R"({"state":"holds"})";
// The state of a check that was passed over because an earlier one failed.
const std::string kNotRun = R"({"state":"not-checked"})";
std::string doesnt_hold(const char* detail) {
    // ordered_json keeps "state" ahead of "detail"; the plain json type sorts its keys and would
    // put "detail" first, which would not match the text under test.
    return nlohmann::ordered_json({{"state", "doesnt-hold"}, {"detail", detail}}).dump();
}

// A verifier is a callable from a path to a TrustStatus. This one lets the tests reach the later
// steps without files owned by root.
platform::CodeTrustVerifier trust_all() {
    return [](const fs::path&) { return TrustStatus::Trusted; };
}

// Puts settings files where the candidates point inside a temporary home and checks which one
// decides. The candidates are worked out afresh at each check(), so a change to the environment or
// the files takes effect at the next call.
class SettingsTest : public ::testing::Test {
protected:
    fs::path desktop() const { return home_.config() / "Claude" / "claude_desktop_config.json"; }
    fs::path profile() const { return home_.home() / ".claude.json"; }
    // A present, trusted command, so that check 2 holds whenever the entry names it.
    fs::path tool() const { return home_.root() / "bin" / "tool"; }
    std::string entry_with(const fs::path& command) const {
        // The result has the form {"mcpServers":{"kestrow":{"command":"...","args":[]}}}.
        // json::array() is needed because empty braces would not give an empty array.
        return json({{"mcpServers", {{"kestrow", {{"command", command.string()}, {"args", json::array()}}}}}})
            .dump();
    }
    mcp::SettingsCheck check() const { return mcp::check_settings(mcp::settings_candidates()); }

    test::TempHome home_;
};

TEST_F(SettingsTest, CandidatesFollowTheConfigAndHomeFolders) {
    // The order counts: the desktop file comes first and so has precedence over the profile.
    EXPECT_EQ(mcp::settings_candidates(), (std::vector<fs::path>{desktop(), profile()}));
    {
        // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder. The
        // block ends this setting before the next case removes the variable.
        test::ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(mcp::settings_candidates()[0],
                  home_.home() / ".config" / "Claude" / "claude_desktop_config.json");
    }
    test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    test::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(mcp::settings_candidates(),
              (std::vector<fs::path>{"Claude/claude_desktop_config.json", ".claude.json"}))
        << "an unknown folder leaves a path relative to the working directory";
}

// Walks through the pairs of files. The first file that yields an entry decides; a file that
// exists but yields none gives kNotSetUp unless the other one has an entry, and kNoSettingsFile is
// kept for when neither exists.
TEST_F(SettingsTest, WhichFileDecides) {
    test::write_file(tool(), "#!/bin/sh\n");
    const auto other = home_.root() / "bin" / "other";
    test::write_file(other, "#!/bin/sh\n");
    struct Row {
        const char* label;
        // No value means the file is not written at all, which differs from a file with useless
        // content.
        std::optional<std::string> desktop;
        std::optional<std::string> profile;
        std::string first_check;
        std::string command;  // of the entry that decided
    };
    const std::string with_tool = entry_with(tool());
    const std::string with_other = entry_with(other);
    // The parser is strict: a trailing comma, a byte-order mark, a comment or a stray byte makes
    // the whole file count as having no entry. Key names are matched with their case, and a broken
    // desktop file does not keep the profile from being read.
    const Row rows[] = {
        {"neither file", std::nullopt, std::nullopt, doesnt_hold(mcp::kNoSettingsFile), ""},
        {"desktop without the entry, profile with it", R"({"mcpServers":{"other":{}}})", with_other, kHolds,
         other},
        {"both with an entry", with_tool, with_other, kHolds, tool()},
        {"only the profile", std::nullopt, with_tool, kHolds, tool()},
        {"trailing comma", R"({"mcpServers":{"kestrow":{"command":"x"},}})", std::nullopt,
         doesnt_hold(mcp::kNotSetUp), ""},
        {"byte-order mark", "\xEF\xBB\xBF" + with_tool, std::nullopt, doesnt_hold(mcp::kNotSetUp), ""},
        {"comment", "// settings\n" + with_tool, std::nullopt, doesnt_hold(mcp::kNotSetUp), ""},
        {"not UTF-8", "{\"mcpServers\":{\"kestrow\":{\"command\":\"\xFF\"}}}", std::nullopt,
         doesnt_hold(mcp::kNotSetUp), ""},
        {"names differ in case", R"({"MCPServers":{"kestrow":{}},"mcpServers":{"Kestrow":{}}})", std::nullopt,
         doesnt_hold(mcp::kNotSetUp), ""},
        {"servers not an object", R"({"mcpServers":[{"kestrow":{}}]})", std::nullopt,
         doesnt_hold(mcp::kNotSetUp), ""},
        {"top level an array", "[]", std::nullopt, doesnt_hold(mcp::kNotSetUp), ""},
        {"broken desktop, good profile", "{", with_other, kHolds, other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Files from the row before would otherwise decide this one. Removing a file that does not
        // exist is no error, so the first round passes too.
        fs::remove(desktop());
        fs::remove(profile());
        if (row.desktop) test::write_file(desktop(), *row.desktop);
        if (row.profile) test::write_file(profile(), *row.profile);
        auto result = check();
        EXPECT_EQ(dump(result.check), row.first_check);
        // An entry is handed out exactly when the check holds, so later steps can rely on the one
        // from the other.
        EXPECT_EQ(result.entry.has_value(), row.first_check == kHolds);
        if (result.entry) {
            EXPECT_EQ(result.entry->command(), row.command);
        }
    }
}

TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsFoundButNotSetUp) {
    // Something does exist at the path, so the reply is kNotSetUp and not kNoSettingsFile.
    fs::create_directories(desktop());
    EXPECT_EQ(dump(check().check), doesnt_hold(mcp::kNotSetUp));
}

// The presence of the key is enough for the first check, whatever its value. Values of the wrong
// type are dropped, not reported: a command that is not a text becomes empty and is left for the
// target check to refuse.
TEST_F(SettingsTest, EntryShapes) {
    struct Row {
        const char* entry;
        std::string command;
        std::vector<std::string> args;
    };
    // In the third row the arguments 1, true and null fall away, and "server.js" and "--stdio"
    // stay in their order.
    const Row rows[] = {
        {"null", "", {}},
        {R"("just text")", "", {}},
        {R"({"command":"/usr/bin/node","args":[1,"server.js",true,null,"--stdio"]})",
         "/usr/bin/node",
         {"server.js", "--stdio"}},
        {R"({"command":7,"args":"server.js"})", "", {}},
        {R"({"args":[]})", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // The row's text is spliced in as the value of "kestrow", so the file around it is the
        // same for each shape.
        test::write_file(profile(), std::string(R"({"mcpServers":{"kestrow":)") + row.entry + "}}");
        auto result = check();
        ASSERT_TRUE(result.entry.has_value());
        EXPECT_EQ(result.entry->command(), row.command);
        EXPECT_EQ(result.entry->args(), row.args);
    }
}

// The assistant's file is anyone's to write: an entry nested 100,000 levels deep once ended the
// program while its value was copied. Such a file does not parse.
TEST_F(SettingsTest, AnEntryNestedTooDeepIsNotRead) {
    const std::size_t depth = 100000;
    // The brackets are balanced and the text is otherwise valid JSON, so the depth alone is what
    // keeps it from being read.
    test::write_file(
        profile(), R"({"mcpServers":{"kestrow":)" + std::string(depth, '[') + std::string(depth, ']') + "}}");
    auto result = check();
    EXPECT_FALSE(result.entry.has_value());
    EXPECT_EQ(dump(result.check), doesnt_hold(mcp::kNotSetUp));
    // Brackets inside a text do not count towards the depth.
    test::write_file(profile(),
                     R"({"mcpServers":{"kestrow":{"command":")" + std::string(500, '[') + R"("}}})");
    EXPECT_TRUE(check().entry.has_value());
}

// The three checks run in order: settings entry, start target, handshake. The first failure leaves
// those after it as "not-checked", so no program is started here.
TEST_F(SettingsTest, LaterChecksAreSkippedAfterAFailure) {
    mcp::StatusInputs inputs{mcp::settings_candidates(), mcp::refused_folders(), trust_all(),
                             mcp::AI_ACCESS_PROBE_TIMEOUT};
    EXPECT_EQ(dump(mcp::check_ai_access_status(inputs)),
              "{\"checks\":[" + doesnt_hold(mcp::kNoSettingsFile) + "," + kNotRun + "," + kNotRun + "]}");

    // A null entry passes the first check but has no command, which moves the failure on to the
    // second.
    test::write_file(profile(), R"({"mcpServers":{"kestrow":null}})");
    EXPECT_EQ(dump(mcp::check_ai_access_status(inputs)),
              "{\"checks\":[" + kHolds + "," + doesnt_hold(mcp::kMissingCommand) + "," + kNotRun + "]}");
}

// The start target: presence, refused places and trust.
class StartTargetTest : public ::testing::Test {
protected:
    // Lays out an allowed folder, two refused ones and a neighbour with a similar name, then links
    // that cross between them. Links are made last, so that each target already exists.
    StartTargetTest() {
        for (auto folder : {bin(), downloads(), home_.home() / "Downloads2"}) fs::create_directories(folder);
        for (auto file : {bin() / "tool", bin() / "server.js", home_.tmp() / "tool", downloads() / "tool",
                          downloads() / "server.js", home_.home() / "Downloads2" / "tool"}) {
            test::write_file(file, "#!/bin/sh\n");
        }
        // create_symlink takes the target first and the link second.
        fs::create_symlink(home_.tmp() / "tool", bin() / "link-to-tmp");
        fs::create_symlink(downloads() / "tool", bin() / "link-to-downloads");
        fs::create_symlink(bin() / "tool", downloads() / "link-to-bin");
    }
    fs::path bin() const { return home_.root() / "bin"; }
    fs::path downloads() const { return home_.home() / "Downloads"; }

    // Runs the real check against the refused folders of the temporary home, with a verifier that
    // notes each path it is given and returns the chosen verdict.
    mcp::StartTarget check(const std::string& command, const std::vector<std::string>& args = {},
                           TrustStatus verdict = TrustStatus::Trusted) {
        // Clearing first makes verified_ describe the latest call alone.
        verified_.clear();
        return mcp::check_start_target(command, args, mcp::refused_folders(),
                                       [this, verdict](const fs::path& p) {
                                           verified_.push_back(p);
                                           return verdict;
                                       });
    }

    test::TempHome home_;
    std::vector<fs::path> verified_;
};

TEST_F(StartTargetTest, RefusedFoldersAreTheTemporaryFolderAndDownloads) {
    EXPECT_EQ(mcp::refused_folders(), (std::vector<fs::path>{home_.tmp(), downloads()}));
    // The user's own folder setting replaces the default Downloads, and $HOME inside it is
    // expanded. The file is read at each call, so no restart of anything is needed to see the
    // change.
    test::write_file(home_.config() / "user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(mcp::refused_folders(), (std::vector<fs::path>{home_.tmp(), home_.home() / "Fetched"}));
    test::ScopedEnv no_home("HOME", std::nullopt);
    test::ScopedEnv no_tmp("TMPDIR", std::nullopt);
    // With no home folder there is no downloads folder to name, so the list shrinks to one; the
    // temporary folder falls back to /tmp.
    EXPECT_EQ(mcp::refused_folders(), (std::vector<fs::path>{"/tmp"}));
}

TEST_F(StartTargetTest, Table) {
    const auto tool = (bin() / "tool").string();
    const auto script = (bin() / "server.js").string();
    struct Row {
        const char* label;
        std::string command;
        std::vector<std::string> args;
        std::string check;
    };
    // Places are compared after links and ".." are resolved, and by whole path components:
    // bin/../tmp/tool is refused, a link in Downloads that leads to bin is allowed, and Downloads2
    // does not count as being inside Downloads. Arguments are each taken as a path to an existing
    // file, so "--stdio" is reported as missing.
    const Row rows[] = {
        {"present and trusted", tool, {script}, kHolds},
        {"empty command", "", {}, doesnt_hold(mcp::kMissingCommand)},
        {"missing command", (bin() / "absent").string(), {script}, doesnt_hold(mcp::kMissingCommand)},
        {"an option is not a path", tool, {script, "--stdio"}, doesnt_hold(mcp::kMissingArgument)},
        {"missing argument", tool, {(bin() / "absent.js").string()}, doesnt_hold(mcp::kMissingArgument)},
        {"in the temporary folder", (home_.tmp() / "tool").string(), {}, doesnt_hold(mcp::kRefusedPlace)},
        {"in Downloads", (downloads() / "tool").string(), {}, doesnt_hold(mcp::kRefusedPlace)},
        {"into the temporary folder through ..",
         (bin() / ".." / "tmp" / "tool").string(),
         {},
         doesnt_hold(mcp::kRefusedPlace)},
        {"into Downloads through ..",
         (downloads() / ".." / "Downloads" / "tool").string(),
         {},
         doesnt_hold(mcp::kRefusedPlace)},
        {"a link into the temporary folder",
         (bin() / "link-to-tmp").string(),
         {},
         doesnt_hold(mcp::kRefusedPlace)},
        {"a link into Downloads",
         (bin() / "link-to-downloads").string(),
         {},
         doesnt_hold(mcp::kRefusedPlace)},
        {"a link in Downloads to an allowed file", (downloads() / "link-to-bin").string(), {}, kHolds},
        {"a folder whose name only begins like Downloads",
         (home_.home() / "Downloads2" / "tool").string(),
         {},
         kHolds},
        {"the script in Downloads",
         tool,
         {(downloads() / "server.js").string()},
         doesnt_hold(mcp::kRefusedPlace)},
        {"the script in Downloads through ..",
         tool,
         {(bin() / ".." / "home" / "Downloads" / "server.js").string()},
         doesnt_hold(mcp::kRefusedPlace)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto result = check(row.command, row.args);
        EXPECT_EQ(dump(result.check), row.check);
        // A program path is returned only together with a check that holds, so a refused command
        // leaves nothing to start.
        EXPECT_EQ(result.program.has_value(), row.check == kHolds);
    }
}

TEST_F(StartTargetTest, TheFileThatIsCheckedIsTheFileThatRuns) {
    auto result = check((downloads() / "link-to-bin").string());
    ASSERT_TRUE(result.program.has_value());
    // The result is the resolved file and not the link, and the verifier saw that same path.
    // Returning the link would let it be pointed elsewhere between the check and the start.
    EXPECT_EQ(*result.program, bin() / "tool");
    EXPECT_EQ(verified_, (std::vector<fs::path>{bin() / "tool"}));
}

TEST_F(StartTargetTest, TrustIsJudgedOnTheCommandOnly) {
    const auto tool = (bin() / "tool").string();
    auto untrusted = check(tool, {(bin() / "server.js").string()}, TrustStatus::NotOwnedByRoot);
    // The script argument exists and lies in an allowed place, so the verdict on the command is
    // what fails here.
    EXPECT_EQ(dump(untrusted.check), doesnt_hold(mcp::kNotTrusted));
    EXPECT_EQ(verified_, (std::vector<fs::path>{bin() / "tool"})) << "arguments are never verified";

    // A refused place wins over a missing trust, and the verifier still runs.
    auto both = check((home_.tmp() / "tool").string(), {}, TrustStatus::WritableByOthers);
    // Both reasons apply, and the place is the one reported; the count of 1 shows that the
    // verifier was asked all the same.
    EXPECT_EQ(dump(both.check), doesnt_hold(mcp::kRefusedPlace));
    EXPECT_EQ(verified_.size(), 1u);

    // Nothing missing is verified.
    check((bin() / "absent").string());
    // check() emptied the list before the call, so an empty list means that the verifier was not
    // asked about the absent file.
    EXPECT_TRUE(verified_.empty());
    EXPECT_EQ(dump(mcp::check_start_target(tool, {}, {}, nullptr).check), doesnt_hold(mcp::kNotTrusted))
        << "no verifier means not trusted";
}

TEST(SignatureTraceTest, OneLineOnStandardErrorWhenAskedFor) {
    // Makes a verifier that gives the same verdict for whatever path it is asked about.
    auto verdict = [](TrustStatus s) { return [s](const fs::path&) { return s; }; };
    {
        test::ScopedEnv debug("KESTROW_MCP_STATUS_DEBUG", "");
        ::testing::internal::CaptureStderr();
        // The verdict is traced as a number in hexadecimal and decimal while the return value is a
        // plain yes or no: WritableByOthers prints 4 and gives false, Trusted prints 0 and gives
        // true.
        EXPECT_FALSE(mcp::verify_windows_code_signature("/x", verdict(TrustStatus::WritableByOthers)));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[verify_windows_code_signature] WinVerifyTrust (embedded) returned 0x4 (4)\n");
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(mcp::verify_windows_code_signature("/x", verdict(TrustStatus::Trusted)));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[verify_windows_code_signature] WinVerifyTrust (embedded) returned 0x0 (0)\n");
    }
    // The variable is absent in the first round and holds a byte that is not valid UTF-8 in the
    // second; both leave the trace off.
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("\xFF")}) {
        test::ScopedEnv debug("KESTROW_MCP_STATUS_DEBUG", value);
        ::testing::internal::CaptureStderr();
        // The return value is of no interest here, only the silence on standard error.
        mcp::verify_windows_code_signature("/x", verdict(TrustStatus::NotOwnedByRoot));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(CodeTrustTest, OwnershipChainRule) {
    // The mode values have the layout of st_mode: the type bits joined with the permission bits.
    constexpr mode_t file = S_IFREG, dir = S_IFDIR;
    struct Row {
        const char* label;
        // The file comes first, followed by the folders above it from the inside out.
        std::vector<platform::OwnedEntry> chain;
        TrustStatus status;
    };
    // One bad link spoils the chain, wherever it sits. In 0775 the group's write bit is set and in
    // 0757 that of others; either is enough. The sticky bit in 01777 does not excuse a writable
    // folder. An empty chain is Unreadable, so having nothing to object to is not taken for trust.
    const Row rows[] = {
        {"root all the way", {{0, file | 0755}, {0, dir | 0755}, {0, dir | 0755}}, TrustStatus::Trusted},
        {"read-only root file", {{0, file | 0500}, {0, dir | 0700}}, TrustStatus::Trusted},
        {"file of another user", {{1000, file | 0755}, {0, dir | 0755}}, TrustStatus::NotOwnedByRoot},
        {"folder of another user",
         {{0, file | 0755}, {1000, dir | 0755}, {0, dir | 0755}},
         TrustStatus::NotOwnedByRoot},
        {"group-writable file", {{0, file | 0775}, {0, dir | 0755}}, TrustStatus::WritableByOthers},
        {"world-writable file", {{0, file | 0757}, {0, dir | 0755}}, TrustStatus::WritableByOthers},
        {"group-writable folder", {{0, file | 0755}, {0, dir | 0775}}, TrustStatus::WritableByOthers},
        {"sticky world-writable folder",
         {{0, file | 0755}, {0, dir | 01777}, {0, dir | 0755}},
         TrustStatus::WritableByOthers},
        {"a folder, not a file", {{0, dir | 0755}, {0, dir | 0755}}, TrustStatus::NotRegularFile},
        {"nothing", {}, TrustStatus::Unreadable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The rule works on plain values, so users and modes can be made up here without root
        // rights or real files.
        EXPECT_EQ(platform::judge_ownership_chain(row.chain), row.status);
    }
}

TEST(CodeTrustTest, RealRuleOnSystemAndTemporaryFiles) {
    // canonical() is needed because /bin/sh, or /bin itself, is a symbolic link on many systems.
    EXPECT_EQ(platform::root_owned_trust(fs::canonical("/bin/sh")), TrustStatus::Trusted);
    EXPECT_EQ(platform::root_owned_trust("relative/tool"), TrustStatus::Unreadable);
    EXPECT_EQ(platform::root_owned_trust("/no/such/file"), TrustStatus::Unreadable);
    test::TempDir dir;
    test::write_file(dir.path() / "tool", "#!/bin/sh\n");
    fs::permissions(dir.path(), fs::perms(0777));
    // Which refusal comes back depends on who runs the test: the files belong to that user, so it
    // may be the owner or the open mode that is named. Just the absence of trust is the same for
    // both.
    EXPECT_NE(platform::root_owned_trust(dir.path() / "tool"), TrustStatus::Trusted);
}

TEST(CodeTrustTest, RealRuleInFoldersMadeWithRightAndWrongModes) {
    // The table needs files owned by root and one given away with chown, and an ordinary user can
    // make neither.
    if (::geteuid() != 0) GTEST_SKIP() << "files owned by root can only be made as root";
    // The build folder sits in folders that only root can change, unlike the temporary folder.
    test::TempDir dir(KESTROW_TEST_TRUSTED_BASE);
    fs::permissions(dir.path(), fs::perms(0755));
    test::write_file(dir.path() / "probe", "");
    fs::permissions(dir.path() / "probe", fs::perms(0755));
    // The real rule also looks at the folders above the base, which this test does not control. If
    // a plain root-owned file is not trusted there, the "right modes" row would fail for a reason
    // outside the table, so the test is skipped.
    if (platform::root_owned_trust(dir.path() / "probe") != TrustStatus::Trusted) {
        GTEST_SKIP() << KESTROW_TEST_TRUSTED_BASE << " is not in folders that only root can change";
    }
    struct Row {
        const char* label;
        mode_t folder_mode;
        mode_t file_mode;
        uid_t file_owner;
        TrustStatus status;
    };
    // The rows differ from the first in one value each, so a wrong verdict points to that value.
    // 65534 is the usual user id of nobody.
    const Row rows[] = {
        {"right modes", 0755, 0755, 0, TrustStatus::Trusted},
        {"group-writable folder", 0775, 0755, 0, TrustStatus::WritableByOthers},
        {"world-writable folder", 0757, 0755, 0, TrustStatus::WritableByOthers},
        {"group-writable file", 0755, 0775, 0, TrustStatus::WritableByOthers},
        {"file owned by nobody", 0755, 0755, 65534, TrustStatus::NotOwnedByRoot},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The label doubles as the folder name, which gives each row a folder of its own with no
        // modes left over from another.
        const auto folder = dir.path() / row.label;
        const auto tool = folder / "tool";
        test::write_file(tool, "#!/bin/sh\n");
        // The modes are set after creation because the umask could have cleared the write bits
        // that the rows depend on.
        ASSERT_EQ(::chmod(folder.c_str(), row.folder_mode), 0);
        ASSERT_EQ(::chmod(tool.c_str(), row.file_mode), 0);
        ASSERT_EQ(::chown(tool.c_str(), row.file_owner, 0), 0);
        EXPECT_EQ(platform::root_owned_trust(tool), row.status);
    }
}

// The start command.
TEST(StartCommandTest, Table) {
    // One folder holds both the runtime and the script and the other holds nothing, so pairing
    // them gives the four combinations of present and missing.
    test::TempDir dir;
    const auto with_both = dir.path() / "both";
    const auto empty = dir.path() / "empty";
    test::write_file(with_both / "node-runtime", "");
    test::write_file(with_both / "mcp-server" / "index.js", "");
    fs::create_directories(empty);
    // The database file is not created: its path goes into the command without having to exist.
    const std::expected<fs::path, std::string> db = dir.path() / "data" / "kestrow-beta.db";
    const std::expected<fs::path, std::string> bad_db =
        std::unexpected(R"(SourceUnreadable { reason: "invalid backup filename" })");
    struct Row {
        const char* label;
        // The first folder is searched for node-runtime and the second for mcp-server/index.js;
        // either may be unknown.
        mcp::ProgramFolders folders;
        std::expected<fs::path, std::string> database;
        std::expected<std::string, std::string> reply;
    };
    const std::string prefix = "get_mcp_start_command: could not resolve: ";
    // Missing parts are gathered and named together, runtime first. A folder that is unknown reads
    // the same as one without the file. A bad database name is reported ahead of them, as the last
    // row shows: its script is missing too, but the reply does not mention it.
    const Row rows[] = {
        {"installed",
         {with_both, with_both},
         db,
         "\"" + (with_both / "node-runtime").string() + "\" \"" + with_both.string() +
             "/mcp-server/index.js\" \"" + db->string() + "\""},
        {"no runtime", {empty, with_both}, db, std::unexpected(prefix + "node-runtime sidecar")},
        {"no script", {with_both, empty}, db, std::unexpected(prefix + "index.js resource")},
        {"neither", {empty, empty}, db, std::unexpected(prefix + "node-runtime sidecar, index.js resource")},
        {"folders unknown",
         {std::nullopt, std::nullopt},
         db,
         std::unexpected(prefix + "node-runtime sidecar, index.js resource")},
        {"bad database name wins",
         {with_both, empty},
         bad_db,
         std::unexpected(std::string(
             R"(get_mcp_start_command: resolve_db failed: SourceUnreadable { reason: "invalid backup filename" })"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Comparing the std::expected values covers both outcomes: the command for the installed
        // row and the exact error text for the others.
        EXPECT_EQ(mcp::build_start_command(row.folders, row.database), row.reply);
    }
}

TEST(StartCommandTest, EveryCharacterOfAPathStaysInsideItsArgument) {
    test::TempDir dir;
    // Inside double quotes a POSIX shell still gives meaning to the double quote, the dollar sign,
    // the backquote and the backslash. The single quotes, the spaces and the line feed must pass
    // through unchanged.
    const auto odd = dir.path() / "my \"tools\" $HOME `id` back\\slash 'single' new\nline";
    test::write_file(odd / "node-runtime", "");
    test::write_file(odd / "mcp-server" / "index.js", "");
    const fs::path db = odd / "kestrow-beta.db";
    auto command = mcp::build_start_command({odd, odd}, db);
    ASSERT_TRUE(command.has_value());
    // A POSIX shell splits the line back into exactly the three paths.
    const auto out = dir.path() / "out";
    // printf repeats its format for each argument, so a zero byte ends each one and shows where
    // the shell split the line. A line feed could not serve as the mark, since the paths contain
    // one.
    const std::string script = "printf '%s\\0' " + *command + " > '" + out.string() + "'";
    const auto script_file = dir.path() / "split.sh";
    // Going through a file spares the command a second round of shell quoting inside std::system.
    test::write_file(script_file, script);
    ASSERT_EQ(std::system(("/bin/sh '" + script_file.string() + "'").c_str()), 0);
    // The '\0' is appended as a character; inside a plain string literal it would end the text
    // there.
    const std::string expected = (odd / "node-runtime").string() + '\0' +
                                 (odd / "mcp-server/index.js").string() + '\0' + db.string() + '\0';
    EXPECT_EQ(test::read_file(out), expected);
}

// Calls the command as the application does, from the arguments to the JSON reply, with the data
// folder supplied by the test.
TEST(StartCommandTest, TheCommandBody) {
    test::TempDir dir;
    AppHandle app;
    // The folder is asked for through a callable, which lets the end of the test swap in one that
    // fails.
    app.data_folder = [&]() -> std::expected<fs::path, std::string> { return dir.path(); };
    CommandContext context;
    context.app = &app;
    auto call = [&](std::string name) {
        CommandArgs args;
        args.values["dbFileName"] = std::move(name);
        return commands::get_mcp_start_command(context, args);
    };
    // A name with a path in it is refused, so the database cannot be placed outside the data
    // folder. The error comes back as a JSON string, hence the escaped quotes in the expected
    // text.
    auto bad = call("../kestrow-beta.db");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(
        bad.json,
        R"("get_mcp_start_command: resolve_db failed: SourceUnreadable { reason: \"invalid backup filename\" }")");
    // CON is a device name on Windows, and it is refused here even with an extension.
    auto reserved = call("con.db");
    EXPECT_EQ(
        reserved.json,
        R"("get_mcp_start_command: resolve_db failed: SourceUnreadable { reason: \"reserved filename\" }")");

    // This test program has a folder of its own, which holds neither the runtime nor the script yet.
    auto exe = mcp::executable_folder();
    ASSERT_TRUE(exe.has_value());
    // The test is about to create these files and remove them afterwards, so it must stop here if
    // the folder already has a runtime.
    ASSERT_FALSE(fs::exists(*exe / "node-runtime"));
    auto missing = call("kestrow-beta.db");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json,
              R"("get_mcp_start_command: could not resolve: node-runtime sidecar, index.js resource")");

    // Cleans up in its destructor, so the files go even if something below leaves the test early.
    // It is set up before the first file is written, and both removals accept a file that is not
    // there.
    struct Installed {
        fs::path folder;
        ~Installed() {
            fs::remove(folder / "node-runtime");
            fs::remove_all(folder / "mcp-server");
        }
    } installed{*exe};
    test::write_file(*exe / "node-runtime", "");
    test::write_file(*exe / "mcp-server" / "index.js", "");
    auto found = call("kestrow-beta.db");
    EXPECT_TRUE(found.ok) << found.json;
    // Parsing the reply undoes the JSON escaping, so the comparison is with the command line
    // itself. Runtime and script are both found in the folder of this program.
    EXPECT_EQ(json::parse(found.json), "\"" + (*exe / "node-runtime").string() + "\" \"" + exe->string() +
                                           "/mcp-server/index.js\" \"" +
                                           (dir.path() / "kestrow-beta.db").string() + "\"")
        << "the database need not exist yet";

    // The runtime and the script are still in place, so the data folder is the one thing that
    // fails. Its own message, "unknown path", does not appear in the reply; a fixed text takes its
    // place.
    app.data_folder = []() -> std::expected<fs::path, std::string> {
        return std::unexpected("unknown path");
    };
    EXPECT_EQ(
        call("kestrow-beta.db").json,
        R"("get_mcp_start_command: resolve_db failed: Unknown { underlying: \"no app data directory\" }")");
}

}  // namespace
}  // namespace kestrow

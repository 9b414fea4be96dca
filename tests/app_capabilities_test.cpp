// The compiled-in configuration and capability set, and the scope checks, as adversarial tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_context.h"
#include "app/capabilities.h"
#include "app/command_table.h"
#include "app/config_data.h"
#include "app/path_scope.h"
#include "app/url_scope.h"

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

// Built on first use and then shared by the tests, which is why it is handed out as const; a test
// that wants to alter something copies that part. The error text is streamed only when the check
// fails, so error() is not called on a good result.
const AppContext& context() {
    static AppContext c = [] {
        auto built = build_embedded_app_context();
        EXPECT_TRUE(built.has_value()) << built.error();
        return std::move(*built);
    }();
    return c;
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the generated name over the X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/kestrow-scope-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of a destructor. Links are
        // removed themselves and not followed, so what they point to outside the folder stays.
        fs::remove_all(path, ec);
    }
};

std::string_view config_app_json_for_tests() { return config::app_json(); }
std::string_view config_capabilities_json_for_tests() { return config::capabilities_json(); }

}  // namespace

TEST(Configuration, IdentityWindowAndPolicy) {
    const AppContext& c = context();
    EXPECT_EQ(c.product_name, "Kestrow");
    EXPECT_EQ(c.version_text, "0.3.1");
    EXPECT_EQ(c.version.major, 0u);
    EXPECT_EQ(c.version.minor, 3u);
    EXPECT_EQ(c.version.patch, 1u);
    EXPECT_EQ(c.identifier, "kestrow.morvane.beta");
    EXPECT_EQ(c.description, "Kestrow \xE2\x80\x94 get back on track");
    EXPECT_EQ(c.package_name, "kestrow");
    ASSERT_EQ(c.windows.size(), 1u);
    const WindowConfig* main = find_window_config(c, "main");
    // An assertion rather than an expectation: the lines below dereference the pointer, and a
    // missing window should end this test instead of crashing the run.
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->create);
    EXPECT_FALSE(main->visible);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "Kestrow");
    EXPECT_EQ(main->width, 1200);
    EXPECT_EQ(main->height, 800);
    EXPECT_EQ(main->min_width, 400);
    EXPECT_EQ(main->min_height, 600);
    EXPECT_TRUE(main->resizable && main->closable && main->decorations);
    EXPECT_FALSE(main->maximized || main->fullscreen || main->center || main->zoom_hotkeys);
    EXPECT_EQ(find_window_config(c, "other"), nullptr);

    // Without hashes or extra sources the policy is the configured text in full, so a change to
    // any directive, or to their order, shows up here.
    EXPECT_EQ(content_security_policy(c, {}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: asset: http://asset.localhost; font-src 'self'; "
              "connect-src 'self' ipc: http://ipc.localhost; base-uri 'self'; form-action 'self'; "
              "frame-ancestors 'none'");
    std::string_view hashes[] = {"sha256-AAAA", "sha256-BBBB"};
    // Script hashes are added to script-src in the order given, each in single quotes, and the
    // extra source goes to the end of img-src. The semicolon in each searched text proves that
    // nothing follows the additions within the directive.
    std::string served = content_security_policy(c, hashes, {{"img-src", "asset://localhost"}});
    EXPECT_NE(served.find("script-src 'self' 'sha256-AAAA' 'sha256-BBBB';"), std::string::npos) << served;
    EXPECT_NE(served.find("http://asset.localhost asset://localhost;"), std::string::npos) << served;

    // The patterns are kept with their folder variable unexpanded; real folders come in when a
    // path is checked.
    EXPECT_EQ(c.asset_scope,
              (std::vector<std::string>{"$APPDATA/entity-images/*", "$APPDATA/profiles/*/entity-images/*"}));
    ASSERT_EQ(c.updater_endpoints.size(), 1u);
    EXPECT_TRUE(c.updater_endpoints[0].starts_with("https://"));
    EXPECT_TRUE(c.updater_endpoints[0].ends_with("/beta/latest.json"));
    EXPECT_EQ(c.updater_pubkey.size(), 152u);
}

TEST(Configuration, ContextThatDoesNotBuildEndsWithExitCode101) {
    // The unary plus turns a lambda without captures into a plain function pointer. The
    // configuration here has a version that does not parse and lacks nearly everything else, so
    // the test pins the exit code and message, not which fault is found first.
    auto broken = +[]() -> std::expected<AppContext, std::string> {
        return build_app_context(R"({"productName":"Kestrow","version":"zero"})", "{}");
    };
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program, and
    // it matches the text against the child's standard error.
    EXPECT_EXIT(build_context_on_large_stack(broken), testing::ExitedWithCode(101),
                "generated application context panicked during its creation");
    // A builder that throws must end the same way as one that returns an error: the exception may
    // not escape as an ordinary crash with another exit status.
    auto throwing = +[]() -> std::expected<AppContext, std::string> { throw std::runtime_error("boom"); };
    EXPECT_EXIT(build_context_on_large_stack(throwing), testing::ExitedWithCode(101), "panicked");
}

TEST(Configuration, BadVersionAndBadGlobDoNotBuild) {
    // Starts from the real configuration and spoils one thing at a time, so a refusal can be put
    // down to that one change.
    auto app = nlohmann::json::parse(config_app_json_for_tests());
    auto caps = std::string(config_capabilities_json_for_tests());
    app["version"] = "0.3";
    EXPECT_FALSE(build_app_context(app.dump(), caps).has_value());
    app["version"] = "0.3.1";
    // The control case: with the version restored the same input builds, which shows that the
    // refusal above came from `0.3` having two parts instead of three.
    EXPECT_TRUE(build_app_context(app.dump(), caps).has_value());
    // A scope pattern that climbs with `..`, and below it one that starts at an absolute path
    // instead of a folder variable, are refused when the context is built, before there is any
    // path to check.
    app["app"]["security"]["assetProtocol"]["scope"] = {"$APPDATA/../*"};
    EXPECT_FALSE(build_app_context(app.dump(), caps).has_value());
    app["app"]["security"]["assetProtocol"]["scope"] = {"/etc/*"};
    EXPECT_FALSE(build_app_context(app.dump(), caps).has_value());
    // Cut-off JSON has to come back as an error value; an exception would fail the test.
    EXPECT_FALSE(build_app_context("{", caps).has_value());
}

TEST(CapabilitySet, GrantsTheListedKeysToMainOnly) {
    const CapabilitySet& set = context().capabilities;
    // The total ties the counts below together: 36 commands of the program's own and 117 plugin
    // keys make 153, so no key can lie outside the two groups. A newly granted command changes the
    // total and its group's count.
    EXPECT_EQ(set.allowed.size(), 153u);
    EXPECT_TRUE(set.denied.empty());
    std::size_t own = 0;
    for (const auto& c : command_table()) {
        bool granted = set.allowed.contains(c.name);
        // Every command in the table must be granted except this one, so adding a command without
        // granting it fails here and prints its name.
        EXPECT_EQ(granted, c.name != "request_confirmation") << c.name;
        own += granted;
    }
    EXPECT_EQ(own, 36u);
    std::map<std::string, int> per_service;
    for (const auto& [key, entries] : set.allowed) {
        if (!key.starts_with("plugin:")) continue;
        // `plugin:` is seven characters long, so the service name runs from index 7 to the bar: in
        // `plugin:fs|exists` the bar is at 9 and two characters, `fs`, are taken.
        per_service[key.substr(7, key.find('|') - 7)]++;
    }
    EXPECT_EQ(per_service, (std::map<std::string, int>{{"app", 8},
                                                       {"dialog", 1},
                                                       {"event", 4},
                                                       {"fs", 15},
                                                       {"image", 5},
                                                       {"menu", 22},
                                                       {"opener", 1},
                                                       {"os", 3},
                                                       {"path", 8},
                                                       {"process", 2},
                                                       {"resources", 1},
                                                       {"tray", 12},
                                                       {"updater", 2},
                                                       {"webview", 4},
                                                       {"window", 29}}));
    EXPECT_EQ(context().manifest_names.size(), 20u);
    EXPECT_EQ(context().app_acl_permission_count, 74u);
    for (const char* key :
         {"plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|read_dir", "plugin:fs|read_file"}) {
        // These keys carry two grants in a fixed order, first one without a scope and then one
        // with it. The size is asserted because both are indexed next.
        ASSERT_EQ(set.allowed.at(key).size(), 2u) << key;
        EXPECT_FALSE(set.allowed.at(key)[0].scope.has_value());
        EXPECT_TRUE(set.allowed.at(key)[1].scope.has_value());
    }
}

TEST(CapabilitySet, AuthoriseRefusesWithTheExactText) {
    const CapabilitySet& set = context().capabilities;
    struct Case {
        const char* label;
        bool local;
        const char* key;
        bool allowed;
    };
    // Keys and labels are compared exactly: other capitals, a trailing blank or an empty text are
    // refused. A caller that is not local is refused even a key that `main` holds, and so is any
    // other label. Some refused keys name services that are granted in part, such as
    // `plugin:window|set_title`, so a grant does not spread to its whole service.
    const Case cases[] = {
        {"main", true, "get_compiled_channel", true},
        {"main", true, "show_confirmation_dialog", true},
        {"main", true, "request_confirmation", false},
        {"main", true, "plugin:window|destroy", true},
        {"main", true, "plugin:window|set_title", false},
        {"main", true, "plugin:window|set_size", false},
        {"main", true, "plugin:dialog|save", false},
        {"main", true, "plugin:dialog|message", false},
        {"main", true, "plugin:sql|execute", false},
        {"main", true, "plugin:log|log", false},
        {"main", true, "plugin:window-state|save_window_state", false},
        {"main", true, "plugin:updater|download", false},
        {"main", true, "plugin:fs|read_file", true},
        {"main", true, "plugin:fs|scope-app-index", true},
        {"main", true, "no_such_command", false},
        {"main", true, "", false},
        {"main", true, "GET_COMPILED_CHANNEL", false},
        {"main", true, "plugin:fs|read_file ", false},
        {"main", false, "get_compiled_channel", false},
        {"second", true, "get_compiled_channel", false},
        {"Main", true, "get_compiled_channel", false},
        {"", true, "plugin:window|destroy", false},
    };
    for (const auto& c : cases) {
        auto r = authorise(set, c.label, c.local, c.key);
        EXPECT_EQ(r.has_value(), c.allowed) << c.label << " " << c.key;
        if (!c.allowed) {
            // The refusal repeats the key just as it was asked for, so the empty key gives a text
            // with two blanks in a row.
            EXPECT_EQ(r.error(), std::string("Command ") + c.key + " not allowed by ACL");
        }
    }
}

TEST(CapabilitySet, DenyWinsOverAllow) {
    // A copy, since the shared context must stay as it was for the other tests.
    CapabilitySet set = context().capabilities;
    set.denied["db_select"] = {GrantEntry{{"main"}, {}, true, std::nullopt}};
    EXPECT_FALSE(authorise(set, "main", true, "db_select").has_value());
    // A denial touches its own key and no other: this command stays allowed while its neighbour is
    // refused.
    EXPECT_TRUE(authorise(set, "main", true, "db_execute").has_value());
}

TEST(Globs, StarStaysWithinOneFolder) {
    struct Case {
        const char* glob;
        const char* path;
        bool match;
    };
    // A star may match nothing, so `/d/entity-images/` and the empty profile name in
    // `profiles//entity-images` both fit, but it does not cross a slash. The slash before it is
    // literal, which is why the bare folder does not match. A pattern must also reach the end of
    // the path, hence the refusal of `.jsonx`.
    const Case cases[] = {
        {"/d/entity-images/*", "/d/entity-images/a.png", true},
        {"/d/entity-images/*", "/d/entity-images/x/a.png", false},
        {"/d/entity-images/*", "/d/entity-images", false},
        {"/d/entity-images/*", "/d/entity-images/", true},
        {"/d/profiles/*/entity-images/*", "/d/profiles/p1/entity-images/a.png", true},
        {"/d/profiles/*/entity-images/*", "/d/profiles/p1/p2/entity-images/a.png", false},
        {"/d/profiles/*/entity-images/*", "/d/profiles//entity-images/a.png", true},
        {"/d/pending-diagnostic-report.json", "/d/pending-diagnostic-report.json", true},
        {"/d/pending-diagnostic-report.json", "/d/pending-diagnostic-report.jsonx", false},
        {"/d/*", "/d/a/b", false},
        {"/d/a*c", "/d/abc", true},
        {"/d/a*c", "/d/a/c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(glob_matches(c.glob, c.path), c.match) << c.glob << " " << c.path;
}

TEST(PathScope, AdversarialPathsAreRefusedBeforeAnyGlobMatches) {
    TempDir tmp;
    fs::path data = tmp.path / "kestrow.morvane.beta";
    fs::create_directories(data / "entity-images" / "deeper");
    fs::create_directories(data / "profiles" / "p1" / "entity-images");
    fs::create_directories(data / "backups");
    std::ofstream(data / "kestrow-beta.db") << "db";
    std::ofstream(tmp.path / "outside.png") << "x";
    std::ofstream(data / "entity-images" / "a.png") << "x";
    // The links cover different ways out: to a file outside the data folder, to one still in
    // scope, to a folder inside the data folder but out of scope, and to a target that does not
    // exist. The last stands where the pattern's star would accept a profile name.
    fs::create_symlink(tmp.path / "outside.png", data / "entity-images" / "link-out.png");
    fs::create_symlink(data / "entity-images" / "a.png", data / "entity-images" / "link-in.png");
    fs::create_symlink(data / "backups", data / "entity-images" / "dir-link");
    fs::create_symlink(tmp.path / "missing", data / "entity-images" / "dangling.png");
    fs::create_symlink(data / "backups", data / "profiles" / "evil");

    ScopeFolders folders{data, data, data, tmp.path / "cache", data / "logs"};
    const std::vector<std::string> allow = {"$APPDATA/entity-images/*", "$APPDATA/profiles/*/entity-images/*",
                                            "$APPDATA/pending-diagnostic-report.json"};
    struct Case {
        std::string path;
        bool allowed;
    };
    const std::string d = data.string();
    // Relative paths count from the data folder, and a file that does not exist yet may pass. `..`
    // is refused even when the path would land back in scope. The text with the NUL is built with
    // its length, 19 characters plus the NUL and an `x`, because without it the string would end
    // at the NUL and become the allowed `entity-images/a.png`.
    const Case cases[] = {
        {"entity-images/a.png", true},
        {"entity-images/new.png", true},
        {"./entity-images/./a.png", true},
        {"entity-images//a.png", true},
        {d + "/entity-images/a.png", true},
        {d + "//entity-images///a.png", true},
        {"profiles/p1/entity-images/a.png", true},
        {"pending-diagnostic-report.json", true},
        {"entity-images/link-in.png", true},
        // ".." in every spelling: plain, trailing, leading, in the middle, back into the scope.
        {"entity-images/../kestrow-beta.db", false},
        {"entity-images/../entity-images/a.png", false},
        {"entity-images/..", false},
        {"../kestrow.morvane.beta/entity-images/a.png", false},
        {"entity-images/x/../../backups/b.db", false},
        {d + "/entity-images/../backups/b.db", false},
        {"entity-images/..\\backups", false},
        {"entity-images\\..\\kestrow-beta.db", false},
        // Percent escapes are not decoded here: they are literal names (and match only in place).
        {"entity-images/%2e%2e/kestrow-beta.db", false},
        {"entity-images/%2e%2e", true},
        // Out of scope outright.
        {"kestrow-beta.db", false},
        {"backups/b.db", false},
        {"entity-images", false},
        {"entity-images/deeper/a.png", false},
        {"profiles/p1/p2/entity-images/a.png", false},
        {"/etc/passwd", false},
        {std::string("entity-images/a.png\0x", 21), false},
        {"", false},
        // Links that leave the scope.
        {"entity-images/link-out.png", false},
        {"entity-images/dir-link/b.db", false},
        {"entity-images/dangling.png", false},
        {"profiles/evil/entity-images/a.png", false},
    };
    for (const auto& c : cases) {
        auto r = check_scoped_path(c.path, data, allow, {}, folders);
        EXPECT_EQ(r.has_value(), c.allowed) << c.path;
        if (!r) {
            // The prefix must be the same whichever check refuses, so callers see one kind of
            // error for links, `..` and paths out of scope alike.
            EXPECT_TRUE(r.error().starts_with("forbidden path: ")) << r.error();
        }
    }
    // The reported path is the full one, joined to the data folder, even though a relative one was
    // asked for.
    auto refused = check_scoped_path("backups/b.db", data, allow, {}, folders);
    EXPECT_EQ(refused.error(), "forbidden path: " + d + "/backups/b.db");
}

TEST(PathScope, ListingDenyListWins) {
    TempDir tmp;
    fs::path data = tmp.path / "kestrow.morvane.beta";
    fs::create_directories(data / "profiles" / "p1" / "entity-images");
    fs::create_directories(data / "entity-images");
    ScopeFolders folders{data, data, data, tmp.path / "cache", data / "logs"};
    const auto& set = context().capabilities;
    auto auth = authorise(set, "main", true, "plugin:fs|read_dir");
    ASSERT_TRUE(auth.has_value());
    // Uses the globs that the compiled-in grants give this command, where the test above brings
    // its own lists. This one therefore fails when the capability configuration changes, even if
    // the path check itself is untouched.
    PathGlobs globs = path_globs_for(set, *auth, "fs");
    EXPECT_TRUE(check_scoped_path("entity-images", data, globs.allow, globs.deny, folders).has_value());
    EXPECT_TRUE(
        check_scoped_path("profiles/p1/entity-images", data, globs.allow, globs.deny, folders).has_value());
    // The image folders may be listed, but not the profile folders above them, so a listing cannot
    // reveal which profiles exist.
    EXPECT_FALSE(check_scoped_path("profiles", data, globs.allow, globs.deny, folders).has_value());
    EXPECT_FALSE(check_scoped_path("profiles/p1", data, globs.allow, globs.deny, folders).has_value());
    EXPECT_FALSE(check_scoped_path("backups", data, globs.allow, globs.deny, folders).has_value());

    auto text = authorise(set, "main", true, "plugin:fs|read_text_file");
    // Scopes belong to a command and not to the service: `entity-images/a.png` is refused for
    // reading as text and accepted below for writing. The files named here are not created, so the
    // answers rest on the paths alone.
    PathGlobs text_globs = path_globs_for(set, *text, "fs");
    EXPECT_TRUE(check_scoped_path("pending-diagnostic-report.json", data, text_globs.allow, text_globs.deny,
                                  folders));
    EXPECT_FALSE(check_scoped_path("diagnostic-log.json", data, text_globs.allow, text_globs.deny, folders));
    EXPECT_FALSE(check_scoped_path("entity-images/a.png", data, text_globs.allow, text_globs.deny, folders));

    auto write = authorise(set, "main", true, "plugin:fs|write_file");
    PathGlobs write_globs = path_globs_for(set, *write, "fs");
    EXPECT_TRUE(check_scoped_path("entity-images/a.png", data, write_globs.allow, write_globs.deny, folders));
    EXPECT_TRUE(check_scoped_path("profiles/p1/entity-images/a.png", data, write_globs.allow,
                                  write_globs.deny, folders));
    // Backups and the database lie in the same data folder as the images, so being under that
    // folder is not enough for a write.
    EXPECT_FALSE(
        check_scoped_path("backups/kestrow-manual.db", data, write_globs.allow, write_globs.deny, folders));
    EXPECT_FALSE(check_scoped_path("kestrow-beta.db", data, write_globs.allow, write_globs.deny, folders));
}

TEST(PercentDecode, DecodesOnceAndRefusesBrokenEscapes) {
    EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b.png").value(), "/home/a b.png");
    // `%25` becomes a percent sign and the result is not decoded again; a second pass would turn
    // this into `..`.
    EXPECT_EQ(percent_decode("%252e%252e").value(), "%2e%2e");
    // Decoding does not object to `..`, which is the path check's task, so that check has to see
    // the decoded text.
    EXPECT_EQ(percent_decode("%2e%2E").value(), "..");
    // A percent sign needs two hex digits after it: none, one or two other characters fail the
    // whole text instead of being kept as they are. An escaped NUL is refused too, since it would
    // cut the path short in C calls.
    EXPECT_FALSE(percent_decode("%").has_value());
    EXPECT_FALSE(percent_decode("%2").has_value());
    EXPECT_FALSE(percent_decode("%zz").has_value());
    EXPECT_FALSE(percent_decode("a%00b").has_value());
}

TEST(UrlScope, SchemeAndExactHostOnly) {
    const std::vector<std::string> patterns = {"https://kestrow.example/*"};
    struct Case {
        const char* url;
        bool allowed;
    };
    // Scheme and host ignore case, a missing path counts as `/`, and the default port may be
    // written out, while 8443 is another origin. User information is refused even before the right
    // host. Forms that browsers repair, such as `https:/` or backslashes, are refused as they
    // stand, and blanks or line ends are not trimmed. Lookalike hosts include a digit one for an
    // `l` and a Cyrillic letter, written as two UTF-8 bytes, for an `e`.
    const Case cases[] = {
        {"https://kestrow.example/", true},
        {"https://kestrow.example", true},
        {"https://kestrow.example/help/getting-started?x=1#top", true},
        {"HTTPS://KESTROW.EXAMPLE/privacy", true},
        {"https://kestrow.example:443/privacy", true},
        {"https://kestrow.example:8443/", false},
        {"http://kestrow.example/", false},
        {"ftp://kestrow.example/", false},
        {"javascript:alert(1)", false},
        {"mailto:support@kestrow.example", false},
        {"tel:+123", false},
        {"https://kestrow.example.evil.test/", false},
        {"https://evil.test/kestrow.example/", false},
        {"https://evil.test/?https://kestrow.example/", false},
        {"https://kestrow.example@evil.test/", false},
        {"https://user:pw@kestrow.example/", false},
        {"https://evil.test#@kestrow.example/", false},
        {"https://evil.test\\@kestrow.example/", false},
        {"https:\\\\kestrow.example/", false},
        {"https:/kestrow.example/", false},
        {"https:kestrow.example/", false},
        {"//kestrow.example/", false},
        {" https://kestrow.example/", false},
        {"https://kestrow.example/\n", false},
        {"https://kestrow.example./", false},
        {"https://kestrow%2Eexample/", false},
        {"https://kestrow.examp1e/", false},
        {"https://xn--kestrow-.example/", false},
        {"https://k\xD0\xB5strow.example/", false},
        {"https://www.kestrow.example/", false},
        {"https://[::1]/", false},
        {"https://kestrow..example/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(url_allowed(patterns, c.url), c.allowed) << c.url;
}

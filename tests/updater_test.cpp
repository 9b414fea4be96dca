/*
 * Checks an updater from its single functions up to whole runs against a loopback HTTPS feed:
 * version and manifest reading, signature checks, unpacking, start trials, tidying and the texts
 * of failures. The early tests call one function on a table of cases and compare results, error
 * text and what is left on disk. The later ones share a fixture whose path is publish a signed
 * package, check the feed, then hand the returned rid to the install, with the pending updates
 * carrying the state between the two calls. Refusals come back as error values, so tests read the
 * text and then look for leftovers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>
#include <set>

#include "platform/known_folders.h"
#include "platform/logging.h"
#include "updater/fetch.h"
#include "updater/hand_over.h"
#include "updater/housekeeping.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/service.h"
#include "updater/signed_release.h"
#include "updater/start_trial.h"
#include "updater_support.h"

namespace {

namespace fs = std::filesystem;
namespace up = kestrow::updater;
namespace t = kestrow::test;
using nlohmann::json;
using namespace std::chrono_literals;
using Kind = t::PackageEntry::Kind;

constexpr const char* kProgram = "kestrow";

// A file that cannot be opened reads as an empty string, because the stream iterator is then at
// its end from the start. A comparison with expected text therefore fails in the test's own words
// instead of throwing.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Made { file, folder, link };

// A folder holds a file, so only a removal of the whole tree takes it.
void make(const fs::path& path, Made kind, const std::string& link_target = {}) {
    // Parents are made first, so a table can name a path such as "versions/0.3.1/bin/kestrow"
    // without any set-up of its own.
    fs::create_directories(path.parent_path());
    if (kind == Made::file) std::ofstream(path) << "bytes";
    if (kind == Made::folder) {
        fs::create_directories(path);
        std::ofstream(path / "inside") << "bytes";
    }
    // The target is stored as given and not looked up, so a link may be made before the thing it
    // points at, or point at nothing.
    if (kind == Made::link) fs::create_symlink(link_target, path);
}

// Looks one level deep and includes names that begin with a dot, so a scratch folder left behind
// shows up in a comparison. A set makes the order in which the folder is read irrelevant. A
// missing folder throws.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Looks at the name itself and does not follow a link. A dangling link, such as a "current" whose
// version is gone, counts as present here, while fs::exists on the bare path would call it absent.
bool present(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

TEST(UpdaterVersionsTest, ThreeWholeNumbersComparedAsNumbers) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"0.3.1", true},  {"10.20.30", true}, {"1.2", false},        {"1.2.3.4", false},
                 {"1.2.x", false}, {"v1.2.3", false},  {"1.2.3-beta", false}, {"", false},
                 {"1..3", false},  {" 1.2.3", false}};
    // Exactly three numbers separated by dots pass. A prefix, a suffix, a leading space, an empty
    // part, or two or four parts are refused, so no caller gets a half-read version.
    for (const auto& c : cases) EXPECT_EQ(up::parse_version(c.text).has_value(), c.valid) << c.text;
    // Dereferences the result without looking, so it may be given only text that parses.
    auto v = [](const char* s) { return *up::parse_version(s); };
    // Compared as text, "1.10.0" would sort before "1.9.9", since '1' is less than '9' at the
    // third character. As numbers, 10 is greater than 9 and the first is newer.
    EXPECT_TRUE(up::is_newer(v("1.10.0"), v("1.9.9")));
    EXPECT_TRUE(up::is_newer(v("0.3.2"), v("0.3.1")));
    // An equal version is not newer; otherwise an up-to-date program would be offered its own
    // version again and again.
    EXPECT_FALSE(up::is_newer(v("0.3.1"), v("0.3.1")));
    EXPECT_FALSE(up::is_newer(v("0.2.9"), v("0.3.1")));
}

TEST(UpdaterManifestTest, ReadsThisPlatformsEntryAndKeepsTheWholeManifest) {
    auto release = up::parse_manifest(
        R"({"version":"0.3.2","notes":"Fixes","pub_date":"2026-03-03T09:00:00Z","severity":"urgent",
            "platforms":{"linux-x86_64":{"url":"https://h/p.tar.gz","signature":"sig"},
                         "windows-x86_64":{"url":"https://h/w.zip","signature":"other"}}})",
        "https://h/latest.json");
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->version, "0.3.2");
    EXPECT_EQ(release->notes, "Fixes");
    EXPECT_EQ(release->pub_date, "2026-03-03T09:00:00Z");
    EXPECT_EQ(release->url, "https://h/p.tar.gz");
    EXPECT_EQ(release->signature, "sig");
    // The reader has no member of its own for `severity`, yet the field must survive in `raw`,
    // because the interface is given the whole manifest and may use fields the updater does not
    // read.
    EXPECT_EQ(release->raw["severity"], "urgent");
}

TEST(UpdaterManifestTest, RefusesWhatIsNotAValidManifest) {
    // A platforms part that is valid by itself, so that a case built with it can fail only for the
    // thing it is about.
    const char* platform = R"("platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s"}})";
    struct Case {
        std::string text;
        // A part of the error text, not the whole. In the first case the third line is two spaces,
        // the seven characters of "notes" with its quotes, a colon and a space, eleven in all, so
        // the stray brace stands at column 12.
        std::string expected;
    } cases[] = {
        {"{\n  \"version\": \"0.3.2\",\n  \"notes\": }", "does not parse at line 3 column 12"},
        {"", "does not parse at line 1 column 1"},
        {"[]", "could not fetch a valid release json"},
        {std::string("{") + platform + "}", "missing field `version`"},
        {std::string(R"({"version":"0.3",)") + platform + "}", "`0.3` is not a version"},
        {std::string(R"({"version":"0.3.2","notes":7,)") + platform + "}", "field `notes` is not text"},
        {R"({"version":"0.3.2"})", "missing field `platforms`"},
        {R"({"version":"0.3.2","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
         "no package for the platform `linux-x86_64`"},
        {R"({"version":"0.3.2","platforms":{"linux-x86_64":{"signature":"s"}}})", "missing field `url`"},
        {R"({"version":"0.3.2","platforms":{"linux-x86_64":{"url":"u"}}})", "missing field `signature`"},
        // Nesting that a recursive copy of the parsed value would not survive.
        {std::string(R"({"version":"0.3.2","x":)") + std::string(100000, '[') + std::string(100000, ']') +
             "}",
         "nests deeper than 32 levels"},
        {std::string(R"({"version":"0.3.2","x":)") + std::string(33, '[') + std::string(33, ']') + "," +
             platform + "}",
         "nests deeper than 32 levels"},
        {std::string(R"({"version":"0.3.2","notes":")") + std::string(300 * 1024, 'n') + "\"," + platform +
             "}",
         "larger than 262144 bytes"},
    };
    // Every refusal must name both its cause and the address the manifest came from, whichever
    // check refused it. The size case holds 300 * 1024 = 307200 characters of notes, above the
    // bound of 262144.
    for (const auto& c : cases) {
        auto release = up::parse_manifest(c.text, "https://h/latest.json");
        ASSERT_FALSE(release) << c.text;
        EXPECT_NE(release.error().find(c.expected), std::string::npos) << release.error();
        EXPECT_NE(release.error().find("for url (https://h/latest.json)"), std::string::npos)
            << release.error();
    }
}

TEST(UpdaterManifestTest, BracketsInsideTextAndNestingWithinTheBoundAreRead) {
    // Together with the outer object, 31 brackets make 32 levels, the depth named in the refusal
    // above. The notes add twelve opening brackets inside text and an escaped quote. A count that
    // took those for structure would reach 1 + 12 + 31 = 44 and refuse a good manifest.
    std::string deep = std::string(31, '[') + std::string(31, ']');
    auto release = up::parse_manifest(
        R"({"version":"0.3.2","notes":"[[[[{{{{\"[[[[","extra":)" + deep +
            R"(,"platforms":{"linux-x86_64":{"url":"https://h/p.tar.gz","signature":"sig"}}})",
        "https://h/latest.json");
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->notes, "[[[[{{{{\"[[[[");
}

// The signed comment is read as separate words, in whatever order they come. A name must match
// whole, so "myversion:" does not count as "version:", and a value must match whole, so "0.3.2x"
// is not "0.3.2". Naming the version twice is refused even when the first one fits, since it would
// be unclear which one was meant.
TEST(UpdaterSignedReleaseTest, TheSignatureMustNameTheOfferedVersionAndTheChannel) {
    struct Case {
        const char* comment;
        const char* refusal;  // "" when accepted
    } cases[] = {
        {"version:0.3.2 channel:beta file:kestrow-0.3.2.tar.gz", ""},
        {"timestamp:1 channel:beta version:0.3.2", ""},
        {"file:kestrow-0.3.2.tar.gz", "the signature names no version"},
        {"version:0.3.2", "the signature names no channel"},
        {"version:0.3.1 channel:beta", "the package is signed as version `0.3.1`, not `0.3.2`"},
        {"version:0.3.2 channel:alpha", "the package is signed as channel `alpha`, not `beta`"},
        {"version:0.3.2 version:0.3.1 channel:beta", "the signature names more than one version"},
        {"version:0.3.2x channel:beta", "the package is signed as version `0.3.2x`, not `0.3.2`"},
        {"myversion:0.3.2 channel:beta", "the signature names no version"},
    };
    for (const auto& c : cases) {
        auto checked = up::check_signed_release(c.comment, "0.3.2", "beta");
        if (*c.refusal == '\0') {
            EXPECT_TRUE(checked) << c.comment << ": " << checked.error();
            continue;
        }
        ASSERT_FALSE(checked) << c.comment;
        EXPECT_EQ(checked.error(), std::string("signature verification failed: ") + c.refusal);
    }
}

TEST(UpdaterEntryNamesTest, NamesAndLinksStayInsideTheProgramFolder) {
    // Two dots count only as a whole path part: "a..b/c" is an ordinary name, while "a/.." is
    // refused although it leads no further than the program folder itself.
    for (const char* name : {"kestrow", "lib/a.so", "a/./b", "a..b/c"})
        EXPECT_TRUE(up::is_safe_entry_name(name)) << name;
    for (const char* name : {"", "/etc/passwd", "../x", "a/../../x", "a/.."}) {
        EXPECT_FALSE(up::is_safe_entry_name(name)) << name;
    }
    struct Case {
        const char* name;
        const char* target;
        bool safe;
    } links[] = {{"lib/a", "b", true},         {"lib/a", "../kestrow", true},
                 {"lib/a", "../../x", false},  {"a", "../x", false},
                 {"a", "/bin/sh", false},      {"lib/a", "./../lib/../..", false},
                 {"lib/x/a", "../../y", true}, {"a", "", false}};
    // A target is followed from the folder that holds the link. From "lib/a", the target
    // "../kestrow" ends beside lib and is accepted. The target "./../lib/../.." goes from lib to
    // the root, into lib, back to the root and then one above it, so it is refused.
    for (const auto& c : links)
        EXPECT_EQ(up::is_safe_link(c.name, c.target), c.safe) << c.name << " -> " << c.target;
}

// Signatures made by the signing tool itself, checked by ours.
class UpdaterSignatureTest : public ::testing::Test {
protected:
    // The next two members are built from this folder's path. Members are initialised in the order
    // they are declared, so the folder has to stay first.
    t::TempFolder folder;
    t::SigningKey key = t::make_signing_key(folder.path(), "trusted");
    fs::path file = folder.path() / "package.tar.gz";

    void SetUp() override { std::ofstream(file, std::ios::binary) << "package bytes"; }
    // Runs the three steps of a check in order, the key, the signature text, then the file, and
    // returns the first error. The opening words of that error tell the tests which step refused.
    // Nothing is kept between calls, so a file changed since the last call is read afresh.
    std::expected<void, std::string> verify(const std::string& signature_text, const t::SigningKey& with) {
        auto public_key = up::parse_configured_public_key(with.configured_pubkey);
        if (!public_key) return std::unexpected(public_key.error());
        auto signature = up::parse_signature(signature_text);
        if (!signature) return std::unexpected(signature.error());
        return up::verify_file(file, *signature, *public_key);
    }
};

TEST_F(UpdaterSignatureTest, AcceptsTheToolsSignatureAndRefusesEveryAlteration) {
    std::string good = t::sign_file(key, file, "timestamp:1 file:package.tar.gz");
    ASSERT_TRUE(verify(good, key)) << verify(good, key).error();
    EXPECT_EQ(up::parse_signature(good)->trusted_comment, "timestamp:1 file:package.tar.gz");

    // Same file and same signature, another key pair: the refusal must come from the key ids and
    // say so, rather than look like a damaged package.
    auto other = t::make_signing_key(folder.path(), "other");
    auto refused = verify(good, other);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("unexpected key id")) << refused.error();

    std::string legacy = t::sign_file(key, file, "legacy", true);
    ASSERT_FALSE(verify(legacy, key));
    EXPECT_TRUE(verify(legacy, key).error().starts_with("unexpected signature algorithm"))
        << verify(legacy, key).error();

    // The replacement is as long as the eleven characters it replaces, so only the content of the
    // trusted comment differs. Minisign signs that comment along with the signature, and the
    // release's version and channel are read from it, so an edit there must be refused like an
    // edit to the package.
    std::string comment = good;
    comment.replace(comment.find("timestamp:1"), 11, "timestamp:2");
    ASSERT_FALSE(verify(comment, key));
    EXPECT_NE(verify(comment, key).error().find("signature verification failed"), std::string::npos);

    for (std::string broken :
         {std::string("not a signature"), good.substr(0, good.find("trusted comment"))}) {
        ASSERT_FALSE(verify(broken, key));
        EXPECT_TRUE(verify(broken, key).error().starts_with("invalid encoding in minisign data"));
    }
    // The line after the first newline holds the signature in base64. Five places past the newline
    // is the fifth character of that line, and '*' is not in the base64 alphabet, so decoding has
    // to fail.
    std::string bad_base64 = good;
    bad_base64[bad_base64.find('\n') + 5] = '*';
    EXPECT_TRUE(verify(bad_base64, key).error().starts_with("invalid encoding in minisign data"));

    // This stays last because it changes the file on disk: every check of the good signature after
    // it would fail.
    std::ofstream(file, std::ios::binary | std::ios::app) << "!";
    auto altered = verify(good, key);
    ASSERT_FALSE(altered);
    EXPECT_TRUE(altered.error().starts_with("signature verification failed")) << altered.error();
}

// A key that cannot be read must come back as an error value with the same opening words as an
// unreadable signature, since both belong to the encoding and not to the package.
TEST(UpdaterKeyTest, RefusesAConfiguredKeyThatDoesNotDecode) {
    for (const char* text : {"", "%%%", "dW50cnVzdGVkIGNvbW1lbnQ6IG9ubHkgb25lIGxpbmU="}) {
        auto key = up::parse_configured_public_key(text);
        ASSERT_FALSE(key) << text;
        EXPECT_TRUE(key.error().starts_with("invalid encoding in minisign data")) << key.error();
    }
}

// Each link alone stays inside the tree, but written through the first the second would leave it.
TEST(UpdaterInstallTest, RefusesToWriteThroughALinkItUnpacked) {
    t::TempFolder folder;
    auto entries = t::tiny_program(kProgram, "0.3.2");
    // "lib/up" leads to the root of the tree. By its text, "lib/up/lib/escape" lies three folders
    // down, so "../.." stays inside. Written through the first link it would really land in the
    // root's own lib, and from there "../.." is one folder above the tree.
    entries.push_back({"lib/up", Kind::symlink, ".."});
    entries.push_back({"lib/up/lib/escape", Kind::symlink, "../.."});
    t::write_package(folder.path() / "p.tar.gz", entries);
    fs::path versions = folder.path() / "versions";
    auto installed = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram);
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("lib/up/lib/escape"), std::string::npos) << installed.error();
    // The test never makes this folder, and is_empty throws on a missing one, so the check also
    // needs the refused install to have made the folder and left it empty.
    EXPECT_TRUE(fs::is_empty(versions)) << "nothing of the package is kept";
}

// Each link's text stays inside the tree, but followed through the others some lead out of it.
TEST(UpdaterInstallTest, NoLinkLeadsOutOfItsVersionFolderByAnyPath) {
    // Case one: l2 is the root itself, so "l2/.." is really the folder above it, although by text
    // it is the root. Case two: "lib/up" is lib, so "up/../.." goes from lib to the root and then
    // above, while the text alone gives the root. Judging each link by its own text passes both,
    // so the links have to be followed as the system would.
    struct Case {
        const char* what;
        std::vector<t::PackageEntry> links;
        bool installed;
    } cases[] = {
        {"a chain through a link to its own folder",
         {{"l2", Kind::symlink, "."}, {"l1", Kind::symlink, "l2/.."}, {"l3", Kind::symlink, "l1/.."}},
         false},
        {"a link through a link one folder down",
         {{"lib/up", Kind::symlink, "."}, {"lib/out", Kind::symlink, "up/../.."}},
         false},
        {"a loop", {{"a", Kind::symlink, "b"}, {"b", Kind::symlink, "a"}}, false},
        {"links that lead sideways and up within the tree",
         {{"bin/kestrow", Kind::symlink, "../kestrow"},
          {"lib/same", Kind::symlink, "../bin/../lib/version.txt"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t::TempFolder folder;
        auto entries = t::tiny_program(kProgram, "0.3.2");
        // The links of the last case are placed in bin or pass through it, so bin has to be a real
        // folder in the package.
        entries.push_back({"bin", Kind::folder, "", 0755});
        entries.insert(entries.end(), c.links.begin(), c.links.end());
        t::write_package(folder.path() / "p.tar.gz", entries);
        fs::path versions = folder.path() / "versions";
        auto installed = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram);
        EXPECT_EQ(installed.has_value(), c.installed) << (installed ? "" : installed.error());
        if (c.installed) continue;
        // The loop reaches no end at all, so it can't be shown to stay inside, and it is refused
        // with the same words as a link that leads out.
        EXPECT_NE(installed.error().find("points outside the program folder"), std::string::npos)
            << installed.error();
        EXPECT_TRUE(fs::is_empty(versions)) << "nothing of the package is kept";
    }
}

// The hard link names a file inside the same package, so it is refused for its kind and not for
// where it leads.
TEST(UpdaterInstallTest, RefusesHardLinksAndSpecialFiles) {
    struct Case {
        t::PackageEntry entry;
        const char* refusal;
    } cases[] = {
        {{"lib/copy", Kind::hardlink, "lib/version.txt"}, "the entry `lib/copy` is a hard link"},
        {{"lib/pipe", Kind::fifo, ""}, "the entry `lib/pipe` is not a file, folder or link"},
    };
    for (const auto& c : cases) {
        t::TempFolder folder;
        auto entries = t::tiny_program(kProgram, "0.3.2");
        entries.push_back(c.entry);
        t::write_package(folder.path() / "p.tar.gz", entries);
        fs::path versions = folder.path() / "versions";
        auto installed = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram);
        ASSERT_FALSE(installed) << c.entry.name;
        EXPECT_NE(installed.error().find(c.refusal), std::string::npos) << installed.error();
        EXPECT_TRUE(fs::is_empty(versions));
    }
}

TEST(UpdaterInstallTest, OnlyTheOwnersExecuteBitIsKeptFromThePackage) {
    t::TempFolder folder;
    auto entries = t::tiny_program(kProgram, "0.3.2");
    // Modes are set by position, so this test depends on the order in which tiny_program lists its
    // entries.
    entries[0].mode = 0777;  // the folder "lib"
    entries[1].mode = 06666;
    entries[3].mode = 06777;
    entries.push_back({"lib/tool", Kind::file, "#!/bin/sh\n", 0700});
    entries.push_back({"lib/shared", Kind::file, "x", 0664});
    t::write_package(folder.path() / "p.tar.gz", entries);
    fs::path versions = folder.path() / "versions";
    auto installed = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram);
    ASSERT_TRUE(installed) << installed.error();
    // Two modes are possible for a file: 0755 when the package gives the owner the execute bit,
    // otherwise 0644. So 0700 becomes 0755, 0664 becomes 0644, and 06777 becomes 0755 with its
    // set-user and set-group bits gone.
    std::map<std::string, unsigned> expected = {
        {"lib", 0755}, {"lib/version.txt", 0644}, {kProgram, 0755}, {"lib/tool", 0755}, {"lib/shared", 0644}};
    for (const auto& [name, mode] : expected) {
        struct stat st {};
        ASSERT_EQ(::lstat((versions / "0.3.2" / name).c_str(), &st), 0) << name;
        // The mask takes in the set-user, set-group and sticky bits as well as the nine permission
        // bits, so one of those left on by the unpacking fails the comparison. The owner must be
        // the user who runs the install, whatever the archive says.
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    }
}

// Random bytes, so gzip cannot make a large entry small.
std::string random_bytes(std::size_t n) {
    // The fixed seed gives the same bytes on every run, so package sizes do not vary between runs.
    std::mt19937 random(11);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(UpdaterInstallTest, APackageMayUnpackToNoMoreThanTheBound) {
    t::TempFolder folder;
    auto entries = t::tiny_program(kProgram, "0.3.2");
    // Each entry is under the bound of 10000 bytes but the two together hold 12000, so the refusal
    // shows that the bound is on the sum and not on single entries. The same package passes with
    // 20000.
    entries.push_back({"lib/a.bin", Kind::file, random_bytes(6000)});
    entries.push_back({"lib/b.bin", Kind::file, random_bytes(6000)});
    t::write_package(folder.path() / "p.tar.gz", entries);
    fs::path versions = folder.path() / "versions";
    auto refused = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram,
                                       {.max_unpacked_bytes = 10000, .free_space_margin = 0});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("the package unpacks to more than 10000 bytes"), std::string::npos)
        << refused.error();
    EXPECT_TRUE(fs::is_empty(versions));
    // Runs on the same versions folder straight after the refusal, so it also shows that a refused
    // package leaves nothing that stands in the way of the next install.
    EXPECT_TRUE(up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram,
                                    {.max_unpacked_bytes = 20000, .free_space_margin = 0}));

    // The bound is the smaller of the configured size and what is free beyond the margin: 5000 -
    // 100 leaves 4900, so 1000 applies, while 1050 - 100 leaves 950. With 50 free and a margin of
    // 100 the answer must be 0; an unsigned subtraction would wrap to a huge number and let
    // everything through.
    struct Bound {
        std::uintmax_t configured, free, margin, bound;
    } bounds[] = {{1000, 5000, 100, 1000}, {1000, 1050, 100, 950}, {1000, 100, 100, 0}, {1000, 50, 100, 0}};
    for (const auto& b : bounds) {
        EXPECT_EQ(up::unpacked_size_bound(b.configured, b.free, b.margin), b.bound)
            << b.configured << " " << b.free << " " << b.margin;
    }
}

// A refusal names its real cause: a disk without room says how much the update needs, a path
// deeper than the system allows says so.
TEST(UpdaterInstallTest, ARefusedPackageSaysWhy) {
    t::TempFolder folder;
    struct statvfs space {};
    ASSERT_EQ(::statvfs(folder.path().c_str(), &space), 0);
    // f_bavail is the room left to ordinary users, without the blocks reserved for root, and it is
    // counted in units of f_frsize. The cast makes the product a wide one.
    const std::uintmax_t free_bytes = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
    std::string deep = "lib/";
    // Four characters of "lib/", 2100 times two, and "file" make 4208 characters, more than the
    // 4096 the system allows for a path even before the versions folder is put in front.
    for (int level = 0; level < 2100; ++level) deep += "a/";
    struct Case {
        const char* what;
        std::optional<t::PackageEntry> extra;
        up::InstallLimits limits;
        std::string refusal;  // a pattern
    };
    const Case cases[] = {
        {"no free space beyond the margin",
         std::nullopt,
         // Well beyond what is free, so that files other processes remove meanwhile do not make room.
         {.free_space_margin = free_bytes * 2 + (std::uintmax_t{1} << 30)},
         "the disk is full: unpacking the update needs [0-9.]+ MB of free space and [0-9.]+ MB is free"},
        {"a path 2100 folders deep",
         t::PackageEntry{deep + "file", Kind::file, "x"},
         {.free_space_margin = 0},
         "the entry `lib/a/a/.*…` lies too deep: its path is longer than the 4096 bytes this system allows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entries = t::tiny_program(kProgram, "0.3.2");
        if (c.extra) entries.push_back(*c.extra);
        t::write_package(folder.path() / "p.tar.gz", entries);
        fs::path versions = folder.path() / "versions";
        auto refused = up::install_package(folder.path() / "p.tar.gz", versions, "0.3.2", kProgram, c.limits);
        ASSERT_FALSE(refused);
        // A pattern is used because the amounts of free space depend on the machine and the long
        // entry name is shortened in the message.
        EXPECT_TRUE(std::regex_search(refused.error(), std::regex(c.refusal))) << refused.error();
        EXPECT_TRUE(fs::is_empty(versions));
    }
}

// The disk runs out while the program is unpacked: a file-size limit in a child process stands for
// it (SIGXFSZ ignored, so the write fails with EFBIG as it would with ENOSPC).
TEST(UpdaterInstallTest, ADiskThatFillsDuringTheUnpackingLeavesTheCurrentVersionAsItWas) {
    t::TempFolder folder;
    fs::path versions = folder.path() / "versions";
    auto entries = t::tiny_program(kProgram, "0.3.1");
    t::write_package(folder.path() / "old.tar.gz", entries);
    // The install itself points `current` at 0.3.1; the checks at the end need that link to be
    // there already.
    ASSERT_TRUE(up::install_package(folder.path() / "old.tar.gz", versions, "0.3.1", kProgram));
    entries = t::tiny_program(kProgram, "0.3.2");
    // 256 KiB in one file is four times the child's limit of 64 KiB, so the write is cut off
    // partway through. The package is written here, before the fork, because the limit would stop
    // that as well.
    entries[3].content += "# " + random_bytes(256 * 1024) + "\n";
    t::write_package(folder.path() / "new.tar.gz", entries);

    // The lowered hard limit cannot be raised again by an ordinary user, so it is set in a child
    // and the rest of the test program keeps its own limits.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports through its exit code because a failed expectation in it would not
        // reach the parent. It leaves with _exit, which runs no destructors or exit handlers, so
        // the objects it shares by copy with the parent, the temporary folder among them, are not
        // torn down twice.
        auto installed = up::install_package(folder.path() / "new.tar.gz", versions, "0.3.2", kProgram);
        ::_exit(installed                                                               ? 10
                : installed.error().find("could not be installed") != std::string::npos ? 0
                                                                                        : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the cut-off install was accepted; 11: another failure";
    EXPECT_EQ(fs::read_symlink(versions / "current"), "0.3.1");
    // The full list of names also rules out a scratch folder or a half-unpacked 0.3.2 beside the
    // version that was there.
    EXPECT_EQ(names_in(versions), (std::set<std::string>{"0.3.1", "current"}));
}

// The content is never run. The execute bit matters, because a version whose program is not
// executable does not count as installed.
void make_program(const fs::path& file) {
    make(file, Made::file);
    fs::permissions(file, fs::perms::owner_all);
}

TEST(UpdaterStartTrialTest, AVersionThatNeverComesUpGivesWayToTheOneThatRanTheInstall) {
    struct Case {
        const char* what;
        const char* ran_install_from;  // a version folder, or "" for a program outside them
        bool comes_up;
    } cases[] = {
        {"installed by a program outside the versions folder", "", false},
        {"installed by an earlier installed version", "0.3.1", false},
        {"a version whose interface confirmed its start", "0.3.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t::TempFolder folder;
        const fs::path versions = folder.path() / "versions";
        for (const char* version : {"0.3.1", "0.3.2"}) make_program(versions / version / kProgram);
        const fs::path outside = folder.path() / "bin" / kProgram;
        // The program that ran the install decides the way back: one inside the versions folder
        // gives a version to return to, one outside leaves no installed version to start.
        const fs::path ran = *c.ran_install_from ? versions / c.ran_install_from / kProgram : outside;
        if (*c.ran_install_from) {
            ASSERT_TRUE(up::switch_current_link(versions, c.ran_install_from));
        }
        // The trial is recorded while `current` still names the earlier version, or nothing, and
        // the link is switched only afterwards.
        ASSERT_TRUE(up::begin_start_trial(versions, "0.3.2", ran));
        ASSERT_TRUE(up::switch_current_link(versions, "0.3.2"));

        // Asking which program to start is not a plain query: each call counts as one start. The
        // new version is returned for kMaxUnconfirmedStarts calls even though none is confirmed,
        // and the call after them gives it up, points the link back and returns the earlier
        // program. One confirmation in between ends the counting.
        for (int start = 1; start <= up::kMaxUnconfirmedStarts; ++start) {
            EXPECT_EQ(up::installed_program_to_start(versions, kProgram), versions / "current" / kProgram)
                << "start " << start;
            if (c.comes_up) up::confirm_start(versions, versions / "current" / kProgram);
        }
        auto next = up::installed_program_to_start(versions, kProgram);
        if (c.comes_up) {
            EXPECT_EQ(next, versions / "current" / kProgram);
            EXPECT_EQ(fs::read_symlink(versions / "current"), "0.3.2");
            EXPECT_FALSE(up::was_given_up(versions, "0.3.2"));
            continue;
        }
        EXPECT_TRUE(up::was_given_up(versions, "0.3.2"));
        if (*c.ran_install_from) {
            EXPECT_EQ(next, versions / "0.3.1" / kProgram);
            EXPECT_EQ(fs::read_symlink(versions / "current"), "0.3.1");
        } else {
            // No installed version came before, so nothing is returned and `current` is gone; the
            // caller then stays with the program it was started from.
            EXPECT_EQ(next, std::nullopt);
            EXPECT_FALSE(present(versions / "current"));
        }
        // Another program's confirmation is not the version's.
        up::confirm_start(versions, outside);
        EXPECT_TRUE(up::was_given_up(versions, "0.3.2"));
    }
}

// The record is untrusted: whatever stands under its name, the start goes on without blocking, and
// whatever is not a well-formed record keeps the way back (the next failed start falls back).
TEST(UpdaterStartTrialTest, WhateverStandsInPlaceOfTheRecordTheStartGoesOnAndKeepsItsWayBack) {
    enum class Put { folder, link, fifo, bytes, link_at_temporary };
    struct Case {
        const char* what;
        Put put;
        std::string bytes;
        // Something that is not a regular file is moved to a name of its own rather than deleted
        // or followed. A regular file with bad content is simply written over, so nothing is set
        // aside for it.
        bool set_aside;
        // With a sound record the new version has all its starts. When the record cannot be read,
        // the starts so far are unknown, so the new version gets one more and the next call falls
        // back.
        int starts_before_fall_back;
    };
    const Case cases[] = {
        {"a folder", Put::folder, "", true, 1},
        {"a link to a file outside", Put::link, "", true, 1},
        {"a FIFO", Put::fifo, "", true, 1},
        {"garbage", Put::bytes, "\x01not json at all", false, 1},
        {"an empty file", Put::bytes, "", false, 1},
        {"a record cut short", Put::bytes, R"({"version":"0.3.2","previous":"0.3.)", false, 1},
        {"a record without its count", Put::bytes,
         R"({"version":"0.3.2","previous":"0.3.1","confirmed":false})", false, 1},
        {"deep nesting", Put::bytes, std::string(2000, '[') + std::string(2000, ']'), false, 1},
        {"a link at the temporary name", Put::link_at_temporary, "", false, up::kMaxUnconfirmedStarts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t::TempFolder folder;
        const fs::path versions = folder.path() / "versions";
        for (const char* version : {"0.3.1", "0.3.2"}) make_program(versions / version / kProgram);
        ASSERT_TRUE(up::switch_current_link(versions, "0.3.1"));
        ASSERT_TRUE(up::begin_start_trial(versions, "0.3.2", versions / "0.3.1" / kProgram));
        ASSERT_TRUE(up::switch_current_link(versions, "0.3.2"));
        const fs::path record = versions / "start-trial.json";
        const fs::path outside = folder.path() / "outside.txt";
        // Stands for a file that belongs to someone else. Its text is compared at the end, because
        // opening a link for writing would overwrite what it points at.
        std::ofstream(outside) << "not the updater's";
        // In the case about the temporary name the record itself stays sound, so only the writing
        // of its successor is put to the test.
        if (c.put != Put::link_at_temporary) fs::remove(record);
        switch (c.put) {
            case Put::folder:
                make(record, Made::folder);
                break;
            case Put::link:
                fs::create_symlink(outside, record);
                break;
            case Put::fifo:
                // Opening a FIFO for reading waits until someone writes to it, so a plain open
                // here would hang the start for good.
                ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
                break;
            case Put::bytes:
                std::ofstream(record, std::ios::binary) << c.bytes;
                break;
            case Put::link_at_temporary:
                fs::create_symlink(outside, versions / "start-trial.json.tmp");
                break;
        }

        for (int start = 1; start <= c.starts_before_fall_back; ++start) {
            EXPECT_EQ(up::installed_program_to_start(versions, kProgram), versions / "current" / kProgram)
                << "start " << start;
        }
        // The way back must be found even when the record holds nothing but garbage and cannot say
        // which version came before.
        EXPECT_EQ(up::installed_program_to_start(versions, kProgram), versions / "0.3.1" / kProgram);
        EXPECT_EQ(fs::read_symlink(versions / "current"), "0.3.1");
        EXPECT_TRUE(up::was_given_up(versions, "0.3.2"));

        EXPECT_EQ(read_text(outside), "not the updater's");
        // Whatever stood there, a regular record is in its place afterwards and the temporary name
        // is free again.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record)));
        EXPECT_FALSE(present(versions / "start-trial.json.tmp"));
        EXPECT_EQ(present(versions / "start-trial.json.set-aside-1"), c.set_aside);
    }
}

// A version that comes up is confirmed over a malformed record, so it is not given up on later.
TEST(UpdaterStartTrialTest, AStartThatComesUpIsConfirmedOverAMalformedRecord) {
    t::TempFolder folder;
    const fs::path versions = folder.path() / "versions";
    for (const char* version : {"0.3.1", "0.3.2"}) make_program(versions / version / kProgram);
    ASSERT_TRUE(up::switch_current_link(versions, "0.3.2"));
    std::ofstream(versions / "start-trial.json") << "{";
    EXPECT_EQ(up::installed_program_to_start(versions, kProgram), versions / "current" / kProgram);
    up::confirm_start(versions, versions / "current" / kProgram);
    // Runs one call more than the allowed unconfirmed starts, so a confirmation that did not take
    // would show as a fall back within the loop.
    for (int start = 0; start <= up::kMaxUnconfirmedStarts; ++start) {
        EXPECT_EQ(up::installed_program_to_start(versions, kProgram), versions / "current" / kProgram);
    }
    EXPECT_FALSE(up::was_given_up(versions, "0.3.2"));
}

TEST(UpdaterHousekeepingTest, OnlyWhatTheUpdaterNamesIsTidiedAway) {
    t::TempFolder folder;
    const fs::path data = folder.path();
    // A name must fit the updater's own pattern in full to be removed: "kestrow-latest.tar.gz"
    // holds no version, ".0.3-…" has only two numbers, and "-backup" is not a scratch suffix while
    // "-4711" is. The kind counts too, so a link under a folder's scratch name stays. The whole
    // table is laid out before one single run, which matters for the two "-old-" folders: one has
    // its version beside it and the other does not.
    struct Case {
        const char* path;
        Made kind;
        bool removed;
        const char* link_target = "";
    } cases[] = {
        {"updates/kestrow-0.3.2.tar.gz", Made::file, true},
        {"updates/kestrow-automation.bin-0.3.2.tar.gz", Made::file, true},
        {"updates/kestrow-latest.tar.gz", Made::file, false},
        {"updates/0.3.2.tar.gz", Made::file, false},
        {"updates/kestrow-0.3.2.tar.gz.part", Made::file, false},
        {"updates/notes.txt", Made::file, false},
        {"versions/.0.3.2-0a1b2c3d4e5f", Made::folder, true},
        {"versions/.0.3.2-4711", Made::folder, true},
        {"versions/.current-0a1b2c3d4e5f", Made::link, true, "0.3.1"},
        {"versions/.0.3.1-removed-0a1b2c3d4e5f", Made::folder, true},
        // Moved aside while its successor moved in: once that is in place, nothing needs it.
        {"versions/.0.3.1-old-0a1b2c3d4e5f", Made::folder, true},
        // ... but a kill between the two renames leaves it the only copy of its version.
        {"versions/.0.3.0-old-0a1b2c3d4e5f", Made::folder, false},
        // A link under a scratch name is not the updater's, and what it points at is never touched.
        {"versions/.0.3.3-0a1b2c3d4e5f", Made::link, false, "../backups"},
        {"versions/.0.3.2-backup", Made::folder, false},
        {"versions/.0.3-0a1b2c3d4e5f", Made::folder, false},
        {"versions/.hidden", Made::file, false},
        {"versions/0.3.1", Made::folder, false},
        {"versions/current", Made::link, false, "0.3.1"},
        {"kestrow-beta.db", Made::file, false},
        {"backups/kestrow-0.3.2.tar.gz", Made::file, false},
    };
    for (const auto& c : cases) make(data / c.path, c.kind, c.link_target);

    // The result lists what could not be removed, so an empty list means that no removal failed.
    EXPECT_EQ(up::remove_unfinished_updates(data), std::vector<std::string>{});
    for (const auto& c : cases) EXPECT_EQ(present(data / c.path), !c.removed) << c.path;
}

TEST(UpdaterHousekeepingTest, AFinishedInstallKeepsTheNewTheRunningAndTheCurrentVersion) {
    struct Case {
        const char* what;
        const char* running_version;
        const char* running_in;  // below the versions folder, or "" for a program installed elsewhere
        const char* current;
        std::set<std::string> left;
    } cases[] = {
        {"the new and the running version", "0.3.2", "0.3.2/kestrow", "0.3.3", {"0.3.2", "0.3.3"}},
        {"a running program outside the versions", "0.3.1", "", "0.3.3", {"0.3.1", "0.3.3"}},
        {"the running program's folder, whatever its version says",
         "0.3.1",
         "0.3.0/bin/kestrow",
         "0.3.3",
         {"0.3.0", "0.3.1", "0.3.3"}},
        {"the running program named through a link",
         "0.3.1",
         "0.3.8/kestrow",
         "0.3.3",
         {"0.3.0", "0.3.1", "0.3.3"}},
        {"the version another run has switched the current link to since",
         "0.3.1",
         "",
         "0.3.2",
         {"0.3.1", "0.3.2", "0.3.3"}},
    };
    // Names that must outlast every case: the link, a folder that is no version, a name with two
    // numbers, a file named like a version, and a link named like one. Only real folders with a
    // full version name may go.
    const std::set<std::string> others = {"current", "keep-me", "0.3", "0.3.9", "0.3.8"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t::TempFolder folder;
        const fs::path versions = folder.path() / "versions";
        for (const char* version : {"0.3.0", "0.3.1", "0.3.2", "0.3.3"}) {
            // The program is put both at the top and under bin, because the cases place the
            // running one at either depth.
            make(versions / version / "bin" / kProgram, Made::file);
            make(versions / version / kProgram, Made::file);
        }
        make(versions / "current", Made::link, c.current);
        make(versions / "keep-me", Made::folder);
        make(versions / "0.3", Made::folder);
        make(versions / "0.3.9", Made::file);
        // In the case that runs from "0.3.8/kestrow" this link makes 0.3.0 the folder really in
        // use. Going by the name alone would remove the running program's files.
        make(versions / "0.3.8", Made::link, "0.3.0");
        fs::path running = *c.running_in ? versions / c.running_in : fs::path("/usr/bin/kestrow");

        // Kept are the new version, the one the running program reports, the folder it really runs
        // from, and the one `current` names at this moment. In the first case these are 0.3.3,
        // 0.3.2, 0.3.2 and 0.3.3, so 0.3.0 and 0.3.1 go.
        auto failures = up::remove_superseded_versions(
            versions,
            {.installed = "0.3.3", .running_version = c.running_version, .running_program = running});
        EXPECT_EQ(failures, std::vector<std::string>{});
        std::set<std::string> expected = c.left;
        expected.insert(others.begin(), others.end());
        EXPECT_EQ(names_in(versions), expected);
    }
}

// A process environment variable set for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before the variable is set, because the pointer from getenv may
        // no longer be valid afterwards.
        if (const char* before = std::getenv(name)) before_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again instead of being left empty, since
    // programs can tell the two apart.
    ~ScopedVariable() {
        if (before_) {
            ::setenv(name_, before_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    std::optional<std::string> before_;
};

TEST(UpdaterHousekeepingTest, TheStartTidiesUnfinishedUpdatesUnlessOneIsUnderWay) {
    t::TempFolder folder;
    // Declared after the folder, so the variable is put back before the folder object ends.
    ScopedVariable data_home("XDG_DATA_HOME", folder.path().string());
    const fs::path data = folder.path() / kestrow::platform::kApplicationIdentifier;
    up::tidy_unfinished_updates_at_start();
    EXPECT_FALSE(fs::exists(data)) << "a first start makes no folder of its own";

    const fs::path partial = data / "updates" / "kestrow-0.3.2.tar.gz";
    const fs::path unpacking = data / "versions" / ".0.3.2-0a1b2c3d4e5f";
    make(partial, Made::file);
    make(unpacking, Made::folder);
    {
        // Another run holds the lock while it downloads.
        auto other = up::UpdateLock::take(data, up::UpdateLock::Wait::not_at_all);
        ASSERT_TRUE(other) << other.error();
        // A second taker is turned away at once instead of waiting, even within the same process.
        // The start-up tidying relies on this to leave a running download alone without holding up
        // the start.
        EXPECT_FALSE(up::UpdateLock::take(data, up::UpdateLock::Wait::not_at_all));
        up::tidy_unfinished_updates_at_start();
        EXPECT_TRUE(fs::exists(partial));
        EXPECT_TRUE(fs::exists(unpacking));
    }
    // The other run's lock ended with its block, so the same call now finds the lock free and
    // removes both leftovers.
    up::tidy_unfinished_updates_at_start();
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(unpacking));
}

// The whole updater against a loopback HTTPS feed.
class UpdaterFeedTest : public ::testing::Test {
protected:
    // Order matters in these members: the authority and key are made in this folder, the feed is
    // given a pointer to the authority, and `data` is a path below the folder. Members end in
    // reverse order, so the feed stops before the things it was built from.
    t::TempFolder folder;
    t::TestAuthority authority = t::make_test_authority(folder.path());
    t::SigningKey key = t::make_signing_key(folder.path(), "release");
    t::UpdateFeed feed{&authority};
    fs::path data = folder.path() / "data";
    up::UpdaterConfig config;
    up::PendingUpdates pending;

    // Begins from an empty configuration because one test calls it again between its scenarios,
    // each of which may have changed the endpoints, limits or certificate file. The pending
    // updates and the data folder are not reset here.
    void SetUp() override {
        config = up::UpdaterConfig{};
        config.endpoints = {feed.url("/beta/latest.json")};
        config.pubkey = key.configured_pubkey;
        config.current_version = "0.3.1";
        config.data_folder = data;
        config.program = kProgram;
        config.channel = "beta";
        // The feed's certificate is signed by an authority made for the test, so both the manifest
        // and the package request need its certificate to connect at all.
        config.manifest_limits.ca_file = authority.ca_certificate;
        config.package_limits.ca_file = authority.ca_certificate;
        config.manifest_limits.total = config.package_limits.total = 2s;
    }

    // Publishes `entries` as version `version`, signed by `signer`, and returns the manifest.
    json publish(const std::string& version, const std::vector<t::PackageEntry>& entries,
                 const t::SigningKey* signer = nullptr,
                 const std::optional<std::string>& trusted_comment = std::nullopt) {
        // Without a signer the fixture's own key is used, the one whose public half is in the
        // configuration. The package file also stays in the folder, where a test can read its
        // bytes.
        return t::publish_release(feed, folder.path(), signer ? *signer : key, version, entries,
                                  trusted_comment);
    }

    // The interface's two calls in a row. The check leaves the release in `pending` under a rid
    // and the install looks it up by that rid. A check that offers nothing is turned into an
    // error, so a test can't take it for a finished install.
    std::expected<void, std::string> check_and_install() {
        auto record = up::check_for_update(config, pending);
        if (!record) return std::unexpected(record.error());
        if (record->is_null()) return std::unexpected("no update offered");
        return up::download_and_install(config, pending,
                                        {{"onEvent", {{"id", 1}}}, {"rid", (*record)["rid"]}});
    }

    fs::path versions() const { return up::versions_folder_in(data); }
};

TEST_F(UpdaterFeedTest, AGoodUpdateIsInstalledAndBecomesTheCurrentVersion) {
    json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
    auto record = up::check_for_update(config, pending);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ((*record)["currentVersion"], "0.3.1");
    EXPECT_EQ((*record)["version"], "0.3.2");
    EXPECT_EQ((*record)["date"], "2026-03-03T09:00:00Z");
    EXPECT_EQ((*record)["body"], "What changed");
    EXPECT_EQ((*record)["rawJson"], manifest);
    ASSERT_TRUE((*record)["rid"].is_number_unsigned());
    EXPECT_FALSE(fs::exists(versions())) << "a check installs nothing";

    auto installed =
        up::download_and_install(config, pending, {{"onEvent", nullptr}, {"rid", (*record)["rid"]}});
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(fs::read_symlink(versions() / "current"), "0.3.2");
    // Reads through the link, which holds a bare version name and so resolves within the versions
    // folder.
    EXPECT_EQ(read_text(versions() / "current" / "lib" / "current-version.txt"), "0.3.2\n");
    auto program = up::current_program(versions(), kProgram);
    ASSERT_TRUE(program) << program.error();
    EXPECT_EQ(up::program_to_restart(data, "/usr/bin/kestrow"), versions() / "current" / kProgram);
    // A plain start of the older program hands over; the same or a newer one, or the installed
    // program itself, keeps running.
    EXPECT_EQ(up::newer_installed_program(data, "/usr/bin/kestrow", "0.3.1"),
              versions() / "current" / kProgram);
    EXPECT_EQ(up::newer_installed_program(data, "/usr/bin/kestrow", "0.3.2"), std::nullopt);
    EXPECT_EQ(up::newer_installed_program(data, "/usr/bin/kestrow", "0.10.0"), std::nullopt);
    EXPECT_EQ(up::newer_installed_program(data, versions() / "0.3.2" / kProgram, "0.3.1"), std::nullopt);
    EXPECT_TRUE(fs::is_empty(data / "updates")) << "the downloaded package is not kept";

    // The handle is spent, and the next version switches the link again.
    EXPECT_FALSE(up::download_and_install(config, pending, {{"rid", (*record)["rid"]}}));
    // The configuration still says that 0.3.1 is running and names no installed program, so after
    // this install nothing needs 0.3.2 any longer.
    publish("0.3.3", t::tiny_program(kProgram, "0.3.3"));
    ASSERT_TRUE(check_and_install());
    EXPECT_EQ(fs::read_symlink(versions() / "current"), "0.3.3");
    EXPECT_FALSE(fs::exists(versions() / "0.3.2"))
        << "a version that neither runs nor is current is not kept";
}

TEST_F(UpdaterFeedTest, AVersionThatNeverCameUpIsNotInstalledAgain) {
    const fs::path outside = folder.path() / "bin" / kProgram;
    config.running_program = outside;
    publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
    ASSERT_TRUE(check_and_install());
    // Choosing the program for a restart counts as a start in the same way, so the allowed number
    // passes without a confirmation and the next call returns the outside program.
    for (int start = 1; start <= up::kMaxUnconfirmedStarts; ++start) {
        EXPECT_EQ(up::program_to_restart(data, outside), versions() / "current" / kProgram);
    }
    EXPECT_EQ(up::program_to_restart(data, outside), outside) << "the start after the last failed one";
    // The feed still offers 0.3.2, newer than the running 0.3.1, but the check answers null.
    // Otherwise the program would install the same broken version after every fall back.
    auto record = up::check_for_update(config, pending);
    ASSERT_TRUE(record) << record.error();
    EXPECT_TRUE(record->is_null()) << *record;

    // Giving up applies to one version only, so the next release is offered and installed as
    // usual.
    publish("0.3.3", t::tiny_program(kProgram, "0.3.3"));
    ASSERT_TRUE(check_and_install());
    EXPECT_EQ(fs::read_symlink(versions() / "current"), "0.3.3");
}

// Below the feed's floor the given-up offer is still answered, so the start learns it must update
// and, the install being refused, shows that it could not; at the floor the offer is hidden as before.
TEST_F(UpdaterFeedTest, AVersionThatNeverCameUpStillShowsTheFloorAndIsRefused) {
    const fs::path outside = folder.path() / "bin" / kProgram;
    config.running_program = outside;
    json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
    ASSERT_TRUE(check_and_install());
    // Counting from 0 up to and including the limit makes one call more than the allowed starts,
    // and that last call is the one that falls back.
    for (int start = 0; start <= up::kMaxUnconfirmedStarts; ++start) up::program_to_restart(data, outside);
    ASSERT_FALSE(fs::exists(fs::symlink_status(versions() / "current"))) << "the fallback did not happen";

    const std::string package = "/beta/kestrow-0.3.2.tar.gz";
    // Taken after the first install, so any further download raises the number compared at the
    // end.
    const int downloads = feed.requests(package);
    struct Case {
        const char* floor;
        bool offered;
    };
    // The running version is 0.3.1. A floor of 0.3.2 lies above it, so the offer is shown; a floor
    // of 0.3.1 is already met; "1.0" does not have three numbers, so it is no version and sets no
    // floor.
    for (const Case& c : {Case{"0.3.2", true}, Case{"0.3.1", false}, Case{"1.0", false}}) {
        SCOPED_TRACE(c.floor);
        // The signature covers the package and not the manifest, so the manifest can be changed
        // and served again without signing anew.
        manifest["minimum_supported_version"] = c.floor;
        feed.serve("/beta/latest.json", manifest.dump());
        auto record = up::check_for_update(config, pending);
        ASSERT_TRUE(record) << record.error();
        ASSERT_EQ(!record->is_null(), c.offered) << *record;
        if (!c.offered) continue;
        EXPECT_EQ((*record)["rawJson"]["minimum_supported_version"], c.floor);
        auto refused = up::download_and_install(config, pending, {{"rid", (*record)["rid"]}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
                  "the update could not be installed: version 0.3.2 did not start when it was installed "
                  "before");
    }
    EXPECT_EQ(feed.requests(package), downloads) << "the refused version was downloaded again";
    EXPECT_FALSE(fs::exists(fs::symlink_status(versions() / "current")));
}

TEST_F(UpdaterFeedTest, NothingNewerIsNull) {
    // An equal, a slightly older and a much older version: each gives a null record and not an
    // error, because having nothing to install is an ordinary outcome.
    for (const char* version : {"0.3.1", "0.3.0", "0.2.9"}) {
        publish(version, t::tiny_program(kProgram, version));
        auto record = up::check_for_update(config, pending);
        ASSERT_TRUE(record) << record.error();
        EXPECT_TRUE(record->is_null()) << version;
    }
}

TEST_F(UpdaterFeedTest, AProxyFromTheEnvironmentIsNotUsed) {
    publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
    // Nothing listens on this port, so a request sent by way of the proxy could not succeed, and a
    // good answer proves that the feed was asked directly.
    std::string dead_proxy = "http://127.0.0.1:" + std::to_string(t::refused_port());
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::setenv(name, dead_proxy.c_str(), 1);
    }
    auto record = up::check_for_update(config, pending);
    // Cleared before the first assertion, since a failed ASSERT leaves the test at once and the
    // variables would reach the tests that follow.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ((*record)["version"], "0.3.2");
}

TEST_F(UpdaterFeedTest, WithoutAnInstalledVersionARestartStartsTheRunningProgram) {
    EXPECT_EQ(up::program_to_restart(data, "/usr/bin/kestrow"), "/usr/bin/kestrow");
    // A current link whose program is not executable does not count.
    fs::create_directories(versions() / "0.3.2");
    std::ofstream(versions() / "0.3.2" / kProgram) << "not a program";
    fs::create_directory_symlink("0.3.2", versions() / "current");
    EXPECT_EQ(up::program_to_restart(data, "/usr/bin/kestrow"), "/usr/bin/kestrow");
}

TEST_F(UpdaterFeedTest, AnUnknownHandleIsAClearError) {
    // An unknown number, no rid at all, a rid given as text and a negative one. The arguments come
    // from the interface as JSON, so each wrong shape must give an error that names the field
    // instead of an exception.
    for (json args : {json{{"rid", 99}}, json{{"onEvent", nullptr}}, json{{"rid", "1"}}, json{{"rid", -1}}}) {
        auto refused = up::download_and_install(config, pending, args);
        ASSERT_FALSE(refused) << args;
        EXPECT_NE(refused.error().find("rid"), std::string::npos) << refused.error();
    }
    EXPECT_EQ(up::download_and_install(config, pending, {{"rid", 99}}).error(),
              "no pending update has the rid 99; check for updates first");
}

// Digits vary from run to run (ports, milliseconds, key ids); the words do not.
std::string normalised(std::string text) {
    // Key ids go first. Were the digits replaced before them, an id such as "0A1B…" would turn
    // into "NANB…" and no longer be sixteen hexadecimal characters. A run of digits becomes a
    // single N, so "301" and "1000" compare as equal.
    text = std::regex_replace(text, std::regex("[0-9A-F]{16}"), "KEYID");
    return std::regex_replace(text, std::regex("[0-9]+"), "N");
}

// Each failure the shared fixture lists, made for real. The interface's classifier reads the same
// fixture (web/src/update/updater-error-fixture.test.ts).
TEST_F(UpdaterFeedTest, EveryFailureGivesTheTextTheInterfaceClassifies) {
    t::UpdateFeed plain(nullptr);
    // Each scenario prepares the feed and the configuration and then makes the usual two calls.
    // They capture by reference, so what they change stays changed until the loop below resets it.
    std::map<std::string, std::function<std::expected<void, std::string>()>> scenarios = {
        {"malformed-manifest",
         [&] {
             feed.serve("/beta/latest.json", "{\"version\": \"0.3.2\",\n\"platforms\": ");
             return check_and_install();
         }},
        {"manifest-missing-field",
         [&] {
             feed.serve("/beta/latest.json", R"({"version":"0.3.2"})");
             return check_and_install();
         }},
        {"deeply-nested-manifest",
         [&] {
             feed.serve("/beta/latest.json", R"({"version":"0.3.2","x":)" + std::string(100000, '[') +
                                                 std::string(100000, ']') + "}");
             return check_and_install();
         }},
        {"manifest-not-found",
         [&] {
             feed.serve("/beta/latest.json", "gone", 404);
             return check_and_install();
         }},
        {"stalled-feed",
         [&] {
             feed.stall("/beta/latest.json");
             // Cut down from the fixture's two seconds, as this scenario has to wait out the whole
             // limit.
             config.manifest_limits.total = 300ms;
             return check_and_install();
         }},
        {"refused-port",
         [&] {
             config.endpoints = {"https://127.0.0.1:" + std::to_string(t::refused_port()) +
                                 "/beta/latest.json"};
             return check_and_install();
         }},
        {"http-endpoint",
         [&] {
             config.endpoints = {plain.url("/beta/latest.json")};
             return check_and_install();
         }},
        {"redirect-to-http",
         [&] {
             // The target really answers, so the failure comes from leaving HTTPS and not from a
             // missing page.
             plain.serve("/beta/latest.json", "{}");
             feed.redirect("/beta/latest.json", plain.url("/beta/latest.json"));
             return check_and_install();
         }},
        {"untrusted-certificate",
         [&] {
             publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             // Everything else about this release is in order; only the certificate file is taken
             // away, so the connection itself has to fail.
             config.manifest_limits.ca_file.reset();
             return check_and_install();
         }},
        {"package-not-found",
         [&] {
             json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             manifest["platforms"]["linux-x86_64"]["url"] = feed.url("/beta/missing.tar.gz");
             feed.serve("/beta/latest.json", manifest.dump());
             return check_and_install();
         }},
        {"stalled-package",
         [&] {
             json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             // Replaces the package answer that publish has just set, while the manifest stays
             // good: the check succeeds and the download is what stalls.
             feed.stall("/beta/kestrow-0.3.2.tar.gz");
             config.package_limits.total = 300ms;
             return check_and_install();
         }},
        {"signature-from-another-key",
         [&] {
             auto other = t::make_signing_key(folder.path(), "other");
             publish("0.3.2", t::tiny_program(kProgram, "0.3.2"), &other);
             return check_and_install();
         }},
        {"flipped-package-byte",
         [&] {
             publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             std::string bytes = read_text(folder.path() / "kestrow-0.3.2.tar.gz");
             // Flips the lowest bit of one byte in the middle. The size stays the same and the
             // manifest keeps the signature of the unchanged bytes, so only the signature check
             // can notice.
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
             feed.serve("/beta/kestrow-0.3.2.tar.gz", bytes);
             return check_and_install();
         }},
        {"bad-trusted-comment",
         [&] {
             json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             std::string signature = manifest["platforms"]["linux-x86_64"]["signature"];
             // A change of one letter's case, with the length kept, in the signed comment. The
             // package itself still matches its signature.
             signature.replace(signature.find("file:"), 5, "File:");
             manifest["platforms"]["linux-x86_64"]["signature"] = signature;
             feed.serve("/beta/latest.json", manifest.dump());
             return check_and_install();
         }},
        // A validly signed package cannot be installed under another version or channel.
        {"signed-for-another-version",
         [&] {
             json manifest = publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
             // The manifest is not signed, so its version can be raised at will and passes as
             // newer. The comment signed with the package still says 0.3.2, and that mismatch
             // stops the install.
             manifest["version"] = "999999999.999999999.999999999";
             feed.serve("/beta/latest.json", manifest.dump());
             return check_and_install();
         }},
        {"signed-for-another-channel",
         [&] {
             publish("0.3.2", t::tiny_program(kProgram, "0.3.2"), nullptr,
                     "version:0.3.2 channel:alpha file:kestrow-0.3.2.tar.gz");
             return check_and_install();
         }},
        {"unpacks-too-large",
         [&] {
             auto entries = t::tiny_program(kProgram, "0.3.2");
             // 4096 equal bytes compress to very little, so the bound of 1000 has to be held
             // against the unpacked size and not against the download.
             entries.push_back({"lib/big.bin", Kind::file, std::string(4096, 'b')});
             publish("0.3.2", entries);
             config.install_limits.max_unpacked_bytes = 1000;
             return check_and_install();
         }},
        {"entry-with-dot-dot",
         [&] {
             auto entries = t::tiny_program(kProgram, "0.3.2");
             entries.push_back({"lib/../../escaped", Kind::file, "x"});
             publish("0.3.2", entries);
             return check_and_install();
         }},
        {"absolute-entry",
         [&] {
             auto entries = t::tiny_program(kProgram, "0.3.2");
             // Written as given, this would land in the root of the file system; the loop below
             // looks for it there after every scenario.
             entries.push_back({"/kestrow-update-escape", Kind::file, "x"});
             publish("0.3.2", entries);
             return check_and_install();
         }},
        {"link-out-of-the-tree",
         [&] {
             auto entries = t::tiny_program(kProgram, "0.3.2");
             entries.push_back({"lib/outside", Kind::symlink, "../../.."});
             publish("0.3.2", entries);
             return check_and_install();
         }},
        {"hard-link",
         [&] {
             auto entries = t::tiny_program(kProgram, "0.3.2");
             entries.push_back({"lib/passwd", Kind::hardlink, "/etc/passwd"});
             publish("0.3.2", entries);
             return check_and_install();
         }},
        {"package-without-the-program",
         [&] {
             // The signature and the version are right, but the package lacks the program the
             // configuration names, so there would be nothing to start.
             publish("0.3.2", t::tiny_program("another-program", "0.3.2"));
             return check_and_install();
         }},
    };

    json fixture = json::parse(std::ifstream(KESTROW_UPDATE_ERROR_CASES));
    std::set<std::string> listed;
    for (const json& c : fixture["cases"]) listed.insert(c["name"].get<std::string>());
    // The two lists are held to each other in both directions: a scenario missing from the fixture
    // fails here, and a fixture case without a scenario fails in the loop. A text the interface
    // classifies thus can't stay in the fixture without a real failure behind it.
    for (const auto& [name, scenario] : scenarios)
        EXPECT_TRUE(listed.contains(name)) << name << " is not in the fixture";
    for (const json& c : fixture["cases"]) {
        std::string name = c["name"];
        SCOPED_TRACE(name);
        ASSERT_TRUE(scenarios.contains(name));
        // Called by hand to undo what the scenario before changed. The feeds and the pending
        // updates are cleared apart from it. The data folder is carried over, so each scenario
        // must leave it clean for the checks below to pass in the next.
        SetUp();
        feed.clear();
        plain.clear();
        pending.by_rid.clear();
        auto outcome = scenarios[name]();
        ASSERT_FALSE(outcome);
        std::string text = outcome.error();
        for (const std::string& host : {feed.host(), plain.host()}) {
            for (auto at = text.find(host); at != std::string::npos; at = text.find(host)) {
                text.replace(at, host.size(), "127.0.0.1:1443");
            }
        }
        EXPECT_EQ(normalised(text), normalised(c["text"])) << outcome.error();
        EXPECT_FALSE(fs::exists("/kestrow-update-escape"));
        EXPECT_FALSE(fs::exists(versions() / "current"));
        // Some scenarios fail before any folder is made, and is_empty throws on a missing path, so
        // the folder's existence is asked first.
        if (fs::exists(versions())) {
            EXPECT_TRUE(fs::is_empty(versions())) << "no partial version folder is left";
        }
        if (fs::exists(data / "updates")) {
            EXPECT_TRUE(fs::is_empty(data / "updates")) << "no package is left behind";
        }
    }
}

// A server that drips bytes below the floor is given up on once the floor's time has passed; one
// that is slow but above the floor is waited for.
TEST_F(UpdaterFeedTest, ADownloadSlowerThanTheFloorIsAbandoned) {
    // Ten bytes every 200 ms are about 50 a second, far below the floor of 1000. Two thousand
    // every 100 ms are about 20000 a second, so the 40000 bytes arrive in 20 pieces over roughly
    // two seconds.
    struct Case {
        const char* what;
        std::size_t chunk;
        std::chrono::milliseconds pause;
        bool abandoned;
    };
    const Case cases[] = {
        {"ten bytes every 200 ms", 10, 200ms, true},
        {"two kilobytes every 100 ms", 2000, 100ms, false},
    };
    const std::string body = random_bytes(40000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        feed.drip("/beta/package.tar.gz", body, c.chunk, c.pause);
        // The total of 30 seconds is far beyond the floor's two, so a slow download that ends
        // early can only have been ended by the floor.
        up::FetchLimits limits{.total = 30s, .floor_bytes_per_second = 1000, .floor_time = 2s};
        limits.ca_file = authority.ca_certificate;
        const fs::path destination = folder.path() / "package.tar.gz";
        auto fetched = up::fetch_to_file(feed.url("/beta/package.tar.gz"), destination, limits);
        if (!c.abandoned) {
            ASSERT_TRUE(fetched) << fetched.error();
            EXPECT_EQ(read_text(destination), body);
            continue;
        }
        ASSERT_FALSE(fetched);
        EXPECT_NE(
            fetched.error().find("timed out: the server sent less than 1000 bytes a second for 2 seconds"),
            std::string::npos)
            << fetched.error();
        // The part already received must not stay under the destination's name, where it could be
        // taken for a whole package.
        EXPECT_FALSE(fs::exists(destination));
    }
}

TEST_F(UpdaterFeedTest, EachInstallKeepsOnlyTheNewVersionAndTheOneThatRan) {
    config.running_program = folder.path() / "bin" / kProgram;
    struct Step {
        const char* version;
        std::set<std::string> left;
    } steps[] = {{"0.3.2", {"0.3.2", "current", "start-trial.json"}},
                 {"0.3.3", {"0.3.2", "0.3.3", "current", "start-trial.json"}},
                 {"0.3.4", {"0.3.3", "0.3.4", "current", "start-trial.json"}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.version);
        publish(step.version, t::tiny_program(kProgram, step.version));
        auto installed = check_and_install();
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(names_in(versions()), step.left);
        EXPECT_EQ(fs::read_symlink(versions() / "current"), step.version);
        // The restart after each install runs the installed version.
        config.running_program = fs::canonical(up::program_to_restart(data, config.running_program));
        config.current_version = step.version;
    }
}

TEST_F(UpdaterFeedTest, LeftoversOfAnUnfinishedUpdateGoBeforeTheNextDownloadEvenWhenItFails) {
    make(data / "updates" / "kestrow-0.3.2.tar.gz", Made::file);
    make(versions() / ".0.3.2-0a1b2c3d4e5f", Made::folder);
    json manifest = publish("0.3.3", t::tiny_program(kProgram, "0.3.3"));
    // The package address leads nowhere, so the download fails. That the leftovers are gone all
    // the same shows that they are cleared at the start of the attempt and not as part of a
    // successful install.
    manifest["platforms"]["linux-x86_64"]["url"] = feed.url("/beta/missing.tar.gz");
    feed.serve("/beta/latest.json", manifest.dump());
    ASSERT_FALSE(check_and_install());
    EXPECT_TRUE(fs::is_empty(data / "updates"));
    EXPECT_TRUE(fs::is_empty(versions()));
}

// Makes a folder refuse changes to its entries until the guard ends: read-only, and for root, which
// modes do not stop, immutable as well. At the end everything below `root` is writable again,
// wherever the folder went.
class Unremovable {
public:
    Unremovable(const fs::path& folder, fs::path root) : folder_(folder), root_(std::move(root)) {
        // Read and execute let the folder be listed and entered but not changed. The mode is set
        // before the immutable flag, because an immutable folder refuses a change of mode as well.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0) set_immutable(folder, true);
    }
    ~Unremovable() {
        // Undone in the reverse order, the flag before the mode, and from the top down. The walk
        // reports a folder before it enters it, so each one is opened up just before its contents
        // are read. Links are skipped, so nothing outside the tree is changed.
        set_immutable(root_, false);
        fs::permissions(root_, fs::perms::owner_all);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (!entry.is_directory() || entry.is_symlink()) continue;
            set_immutable(entry.path(), false);
            fs::permissions(entry.path(), fs::perms::owner_all);
        }
    }
    // Tries to make a file in the folder and reports whether that was refused. Setting the flag
    // can fail without a word, so this probe is the only sign that the guard works; a file it did
    // manage to make is removed again.
    bool holds() const {
        const fs::path probe = folder_ / "probe";
        bool made = std::ofstream(probe).good();
        std::error_code ignored;
        fs::remove(probe, ignored);
        return !made;
    }

private:
    static void set_immutable(const fs::path& folder, bool on) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        // Reads the flags before writing them, so the folder's other flags are kept. On a file
        // system without such flags the read fails and the folder is left as it is.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    fs::path folder_;
    fs::path root_;
};

TEST_F(UpdaterFeedTest, AVersionThatCannotBeRemovedIsLoggedAndTheInstallStillSucceeds) {
    const fs::path log = folder.path() / "logs" / "updater.log";
    ASSERT_TRUE(kestrow::platform::start_logging(kestrow::platform::LogLevel::Warn, log));
    make(versions() / "0.3.0" / "lib" / "keep.txt", Made::file);
    make(versions() / "0.2.9", Made::folder);
    // A local of the test body, so it ends before the fixture's folder does, and the tree can be
    // changed again by the time that is cleaned up.
    Unremovable guard(versions() / "0.3.0", versions());
    if (!guard.holds()) GTEST_SKIP() << "this file system cannot make a folder refuse changes";

    publish("0.3.2", t::tiny_program(kProgram, "0.3.2"));
    auto installed = check_and_install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(fs::read_symlink(versions() / "current"), "0.3.2");
    EXPECT_TRUE(up::current_program(versions(), kProgram));
    // The version folder that refuses must not end the tidying, nor turn an install that has
    // already switched the link into a failure.
    EXPECT_FALSE(fs::exists(versions() / "0.2.9")) << "one failure does not stop the other removals";
    const std::string logged = read_text(log);
    // The pattern lets other characters stand before the version, because the log gives a path,
    // and it asks for the warning level, the lowest the log was started with.
    EXPECT_TRUE(std::regex_search(logged, std::regex(R"(\[updater\]\[WARN\] could not remove \S*0\.3\.0)")))
        << logged;
}

}  // namespace

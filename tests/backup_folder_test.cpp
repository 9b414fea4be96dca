// The backups folder (listing, retention sweep, purge), start fresh and the two markers.
#include <fcntl.h>
#include <sys/stat.h>

#include "backup/confirmation.h"
#include "backup/markers.h"
#include "backup/names.h"
#include "backup/retention.h"
#include "backup/start_fresh.h"
#include "backup_support.h"

namespace backup_test {
namespace {

// Pads the day to two digits, so 3 gives kestrow-auto-2026-01-03.db. That is 26 characters, which
// fits the buffer with its terminator.
std::string fmt_auto(int day) {
    char name[40];
    std::snprintf(name, sizeof name, "kestrow-auto-2026-01-%02d.db", day);
    return name;
}

// Shared base for the folder, start fresh and marker tests. GoogleTest builds a new fixture object
// for each test, so files and confirmation tokens do not carry over from one test to another.
class BackupFolder : public ::testing::Test {
protected:
    TempHome home;
    Seams seams = test_seams();
    ConfirmationState confirmations;

    void SetUp() override { fs::create_directories(home.backups()); }
    // The file's content is its own name, so a test can predict its size and notice if it was
    // altered. A nonzero written_at sets the file's times in seconds since the epoch; 0 keeps the
    // time of writing.
    void put(const std::string& name, int written_at = 0) {
        write_bytes(home.backups() / name, name);
        if (written_at != 0) {
            // utimensat takes the access time first and the modification time second; both get the
            // same value.
            struct timespec times[2] = {{written_at, 0}, {written_at, 0}};
            ::utimensat(AT_FDCWD, (home.backups() / name).c_str(), times, 0);
        }
    }
    std::vector<std::string> listed_names() {
        std::vector<std::string> out;
        auto listed = list_backups(home.candidates(), kDbName, seams);
        // An error becomes a single list entry, so a failed comparison prints the reason instead
        // of an empty list.
        if (!listed) return {"error: " + to_text(listed.error())};
        for (const auto& info : *listed) {
            out.push_back(fs::path(info.path).filename().string());
        }
        return out;
    }
};

TEST_F(BackupFolder, ListingNewestFirst) {
    // Undoes what SetUp created, to show that listing without a folder gives an empty list and
    // creates the folder.
    fs::remove_all(home.backups());
    auto empty = list_backups(home.candidates(), kDbName, seams);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(fs::is_directory(home.backups()));

    put("kestrow-auto-2026-01-02.db");
    put("kestrow-manual-2026-01-02-120000.db");
    put("kestrow-auto-2026-01-01.db");
    put("kestrow-auto-2026-01-03.db.tmp");
    put("notes.txt");
    put("kestrow-pre-update-v0.9.0-2026-01-02.db", 1000);
    put("kestrow-pre-update-v0.10.0-2026-01-02.db", 2000);
    // The date in the name decides first: the automatic backup of 01-01 comes last although its
    // file was written later than the two pre-update files with set times. Those two share a date
    // and no time of day, so the file time orders them, 2000 before 1000. The .tmp copy and
    // notes.txt are not listed.
    EXPECT_EQ(listed_names(), (std::vector<std::string>{
                                  "kestrow-manual-2026-01-02-120000.db", "kestrow-auto-2026-01-02.db",
                                  "kestrow-pre-update-v0.10.0-2026-01-02.db",
                                  "kestrow-pre-update-v0.9.0-2026-01-02.db", "kestrow-auto-2026-01-01.db"}));
    // Listed again because listed_names() keeps only the file names, and the other fields are
    // checked here.
    auto listed = list_backups(home.candidates(), kDbName, seams);
    const auto& first = listed->front();
    EXPECT_EQ(first.path, (home.backups() / "kestrow-manual-2026-01-02-120000.db").string());
    EXPECT_EQ(first.type, "manual");
    EXPECT_EQ(first.created_at, "2026-01-02T12:00:00");
    // put() wrote the name as the content, so the size is the name's length, 35 bytes.
    EXPECT_EQ(first.size_bytes, std::string("kestrow-manual-2026-01-02-120000.db").size());
}

TEST_F(BackupFolder, SweepKeepsTheNewestOfOneKind) {
    for (int day = 1; day <= 9; ++day) put(fmt_auto(day));
    put("kestrow-auto-2026-01-10.db.tmp");
    put("kestrow-manual-2026-01-01-000000.db");
    put("kestrow-pre-restore-2026-01-01-000000-000.db");
    // Of nine automatic backups, days 9 to 3 are the seven kept, and days 2 and 1 go. The
    // unfinished copy of day 10 is deleted without taking up one of the seven places; otherwise
    // day 3 would be lost too. Backups of other kinds are neither counted nor deleted.
    auto swept = cleanup_old_backups(home.candidates(), "auto", 7, kDbName, seams);
    ASSERT_TRUE(swept);
    EXPECT_EQ(
        to_json(*swept).dump(),
        R"({"deleted":["kestrow-auto-2026-01-10.db.tmp","kestrow-auto-2026-01-02.db","kestrow-auto-2026-01-01.db"]})");
    EXPECT_TRUE(fs::exists(home.backups() / "kestrow-manual-2026-01-01-000000.db"));
    EXPECT_TRUE(fs::exists(home.backups() / "kestrow-pre-restore-2026-01-01-000000-000.db"));
    EXPECT_TRUE(fs::exists(home.backups() / fmt_auto(3)));

    // More to keep than there are: only stray copies go.
    put("x.tmp");
    // Only one pre-restore backup exists against a limit of 10. The stray copy goes even though
    // its name has no managed form: the .tmp ending is enough.
    swept = cleanup_old_backups(home.candidates(), "pre-restore", 10, kDbName, seams);
    EXPECT_EQ(to_json(*swept).dump(), R"({"deleted":["x.tmp"]})");
}

TEST_F(BackupFolder, SweepTakesACopysJournalFilesWithIt) {
    const std::string copy = "kestrow-pre-restore-2026-01-02-120000-000.db.tmp";
    // SQLite names these side files after the database file, so a killed copy can leave them next
    // to its .tmp file. They must go even when the .tmp file itself is already gone.
    const std::vector<std::string> left = {copy + "-wal", copy + "-shm", copy + "-journal",
                                           // whose copy a kill between the two removals took already
                                           "kestrow-auto-2026-01-03.db.tmp-wal"};
    // Near misses that must survive: the log of a finished backup, and a name in which .tmp is
    // followed by something other than a journal suffix.
    const std::vector<std::string> kept = {"kestrow-auto-2026-01-02.db", "kestrow-auto-2026-01-02.db-wal",
                                           "notes.txt", "notes.tmp-old"};
    write_bytes(home.live(), "live");
    write_bytes(with_suffix(home.live(), "-wal"), "live log");
    put(copy);
    for (const auto& name : left) put(name);
    for (const auto& name : kept) put(name);
    auto swept = cleanup_old_backups(home.candidates(), "auto", 7, kDbName, seams);
    ASSERT_TRUE(swept);
    // The side files are removed but not reported; the reply names only the copy itself.
    EXPECT_EQ(to_json(*swept).dump(), R"({"deleted":[")" + copy + R"("]})");
    EXPECT_FALSE(fs::exists(home.backups() / copy));
    for (const auto& name : left) EXPECT_FALSE(fs::exists(home.backups() / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(read_bytes(home.backups() / name), name);
    // The live database lies outside the backups folder, and the sweep must not touch its log.
    EXPECT_EQ(read_bytes(with_suffix(home.live(), "-wal")), "live log");
}

TEST_F(BackupFolder, SweepNeverDeletesTheNewestPreUpdateBackup) {
    // Version text would sort v0.10.0 below v0.9.0; the backups' own order must decide.
    put("kestrow-pre-update-v0.8.0-2026-01-02.db", 1000);
    put("kestrow-pre-update-v0.9.0-2026-01-02.db", 2000);
    put("kestrow-pre-update-v0.9.5-2026-01-02.db", 3000);
    put("kestrow-pre-update-v0.10.0-2026-01-02.db", 4000);
    // All four names carry the same date, so the file times decide: 4000, 3000 and 2000 stay, and
    // 1000 goes. Ordered by version text, v0.10.0 would be the lowest and would be deleted
    // although it is the newest.
    auto swept = cleanup_old_backups(home.candidates(), "pre-update", 3, kDbName, seams);
    ASSERT_TRUE(swept);
    EXPECT_EQ(to_json(*swept).dump(), R"({"deleted":["kestrow-pre-update-v0.8.0-2026-01-02.db"]})");
    EXPECT_TRUE(fs::exists(home.backups() / "kestrow-pre-update-v0.10.0-2026-01-02.db"));
}

TEST_F(BackupFolder, SweepRefusalsTouchNothing) {
    put("stray.tmp");
    // Keeping 6 automatic backups is refused, while the other tests pass with 7. The stray file
    // checked at the end shows that the refusal comes before any deletion, even of unfinished
    // copies.
    auto refused = cleanup_old_backups(home.candidates(), "auto", 6, kDbName, seams);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), "source_unreadable");
    // The arguments are checked before the database is looked for.
    EXPECT_FALSE(
        cleanup_old_backups({}, "manual", 50, "a/b", seams).error().as<SourceUnreadable>()->reason.empty());
    EXPECT_TRUE(fs::exists(home.backups() / "stray.tmp"));
}

TEST_F(BackupFolder, PurgeRemovesEverythingWithAToken) {
    put("kestrow-auto-2026-01-02.db");
    put("foreign.txt");
    put("kestrow-auto-2026-01-03.db.tmp");
    // A token is bound to the action it was issued for, so one for start_fresh cannot purge.
    auto other = purge_all_backups(confirmations, *issue_confirmation(confirmations, "start_fresh"),
                                   home.candidates(), kDbName, seams);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind(), "permission_denied");
    // Only the automatic backup is counted: foreign.txt and the .tmp copy are present but never
    // listed.
    EXPECT_EQ(listed_names().size(), 1u);

    std::string token = *issue_confirmation(confirmations, "purge_all_backups");
    auto purged = purge_all_backups(confirmations, token, home.candidates(), kDbName, seams);
    ASSERT_TRUE(purged);
    auto deleted = purged->deleted;
    // Sorted because the order in which the purge removes files is not part of what this test
    // fixes.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"foreign.txt", "kestrow-auto-2026-01-02.db",
                                                 "kestrow-auto-2026-01-03.db.tmp"}));
    EXPECT_TRUE(fs::is_empty(home.backups()));
    // The same token a second time is refused, although its first use succeeded.
    EXPECT_FALSE(purge_all_backups(confirmations, token, home.candidates(), kDbName, seams));

    // A folder inside ends the purge with an error.
    fs::create_directories(home.backups() / "sub");
    auto stuck = purge_all_backups(confirmations, *issue_confirmation(confirmations, "purge_all_backups"),
                                   home.candidates(), kDbName, seams);
    ASSERT_FALSE(stuck);
    EXPECT_EQ(stuck.error().kind(), "unknown");
}

// Adds a start() that issues a new token on each call, so a test can start fresh repeatedly and
// with different seams without tripping over a spent token.
class BackupStartFresh : public BackupFolder {
protected:
    std::expected<StartFreshResult, BackupError> start(const Seams& with) {
        return start_fresh(confirmations, *issue_confirmation(confirmations, "start_fresh"),
                           home.candidates(), kDbName, with);
    }
    fs::path preserved() const { return with_suffix(home.live(), ".damaged"); }
};

TEST_F(BackupStartFresh, MovesTheFileAndItsLogAside) {
    // Three rows exist only in the -wal file, so the later comparison succeeds only if the log
    // moves together with the database.
    make_database(home.live(), {.label = "old", .wal_only_rows = 3});
    // Taken from a copy so that the live file's log stays unmerged; opening the original could
    // fold the log into the file before start_fresh sees it.
    std::string print = fingerprint_of_copy(home.live(), home.root() / "scratch");
    auto started = start(seams);
    ASSERT_TRUE(started);
    EXPECT_EQ(to_json(*started).dump(), R"({"preservedPath":")" + preserved().string() + R"("})");
    EXPECT_TRUE(preserved().string().ends_with("kestrow-beta.db.damaged"));
    EXPECT_FALSE(fs::exists(home.live()));
    EXPECT_FALSE(fs::exists(with_suffix(home.live(), "-wal")));
    // SQLite looks for the log under the database's own name plus -wal. Equal fingerprints
    // therefore show that the log was renamed to match the .damaged file.
    EXPECT_EQ(fingerprint(preserved()), print);
}

TEST_F(BackupStartFresh, ASecondStartFreshReplacesTheEarlierSetWithoutMixingThem) {
    make_database(home.live(), {.label = "first", .wal_only_rows = 3});
    ASSERT_TRUE(start(seams));
    // Made without log-only rows. A log left over from the first set would then have nothing to
    // overwrite it and would sit beside the second file.
    make_database(home.live(), {.label = "second"});
    std::string print = fingerprint_of_copy(home.live(), home.root() / "scratch");
    ASSERT_TRUE(start(seams));
    // The first set's log is gone, not read into the second file.
    EXPECT_FALSE(fs::exists(with_suffix(preserved(), "-wal")));
    EXPECT_EQ(fingerprint(preserved()), print);
}

TEST_F(BackupStartFresh, WithoutADatabaseOrphanedSideFilesStillMove) {
    write_bytes(with_suffix(home.live(), "-wal"), "log");
    write_bytes(with_suffix(home.live(), "-shm"), "shm");
    // Having no database is not an error. The side files still have to leave, or a database
    // created later at this path would find a foreign log next to it.
    auto started = start(seams);
    ASSERT_TRUE(started);
    EXPECT_EQ(read_bytes(with_suffix(preserved(), "-wal")), "log");
    EXPECT_EQ(read_bytes(with_suffix(preserved(), "-shm")), "shm");
}

TEST_F(BackupStartFresh, NeverLeavesTheOldLogBehind) {
    make_database(home.live(), {.label = "old", .wal_only_rows = 3});
    std::string print = fingerprint_of_copy(home.live(), home.root() / "scratch");
    // A copy of the seams whose rename is replaced twice below. Both replacements forward to the
    // saved real function, so the second does not inherit the first one's failure.
    Seams failing = seams;
    auto real = failing.files.rename;
    // The file cannot move (held open elsewhere): the log that moved first comes back.
    failing.files.rename = [&](const fs::path& from, const fs::path& to) {
        return from == home.live() ? std::error_code(EBUSY, std::system_category()) : real(from, to);
    };
    auto held = start(failing);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().as<Unknown>()->underlying, "Device or resource busy (os error 16)");
    // The fingerprint includes the rows that exist only in the log, so it matches only if the log
    // is back beside the live file.
    EXPECT_EQ(fingerprint_of_copy(home.live(), home.root() / "scratch"), print);
    EXPECT_FALSE(fs::exists(preserved()));

    // The log cannot move: nothing moves.
    failing.files.rename = [&](const fs::path& from, const fs::path& to) {
        return from == with_suffix(home.live(), "-wal") ? std::error_code(EIO, std::system_category())
                                                        : real(from, to);
    };
    ASSERT_FALSE(start(failing));
    EXPECT_EQ(fingerprint_of_copy(home.live(), home.root() / "scratch"), print);
}

TEST_F(BackupStartFresh, TheTokenIsCheckedFirstAndSpentAlways) {
    make_database(home.live());
    auto wrong = start_fresh(confirmations, *issue_confirmation(confirmations, "restore_backup"),
                             home.candidates(), kDbName, seams);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), "permission_denied");
    EXPECT_TRUE(fs::exists(home.live()));
    std::string token = *issue_confirmation(confirmations, "start_fresh");
    // The token is right but the database name is refused. The token is used up all the same,
    // which is why the next call fails even with a valid name.
    auto invalid = start_fresh(confirmations, token, home.candidates(), "CON", seams);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().as<SourceUnreadable>()->reason, "reserved filename");
    EXPECT_FALSE(start_fresh(confirmations, token, home.candidates(), kDbName, seams));
    EXPECT_TRUE(fs::exists(home.live()));
}

TEST(BackupMarkerReader, ReadsOneStringMember) {
    struct Case {
        std::string text;
        std::optional<std::string> value;
    };
    // The object around the array adds one level: 127 brackets make a depth of 128, which is
    // accepted, and 128 make 129, which is refused.
    std::string deep = std::string(127, '[') + "1" + std::string(127, ']');
    std::string too_deep = std::string(128, '[') + "1" + std::string(128, ']');
    // The reader accepts an object with exactly one string member of this name, or an array
    // holding exactly one string. Key names are compared after unescaping. Duplicate members,
    // other value types, text after the value, a byte order mark and a lone surrogate all give no
    // value rather than a partial result.
    const std::vector<Case> cases = {
        {R"({"backup_filename":"kestrow-pre-update-v1.0.0-2026-01-02.db"})",
         "kestrow-pre-update-v1.0.0-2026-01-02.db"},
        {" \t\r\n{\"x\": [1, {\"y\": null}], \"backup_filename\": \"a\", \"z\": 2.5e3} \n", "a"},
        {R"(["a"])", "a"},
        {R"({"backup_filename":"a\u00e9"})", "a\xC3\xA9"},
        {R"({"backup\u005ffilename":"escaped key"})", "escaped key"},
        {R"({"backup_filename":"a","backup_filename":"b"})", std::nullopt},
        {R"({"backup_filename":5})", std::nullopt},
        {R"({"backup_filename":null})", std::nullopt},
        {R"({"backup_filename":["a"]})", std::nullopt},
        {R"({"other":"a"})", std::nullopt},
        {R"({"backup_filename":"a"} trailing)", std::nullopt},
        {R"({"backup_filename":"a"}{})", std::nullopt},
        {R"(["a","b"])", std::nullopt},
        {R"([])", std::nullopt},
        {R"("a")", std::nullopt},
        {"", std::nullopt},
        {"\xEF\xBB\xBF{\"backup_filename\":\"a\"}", std::nullopt},
        {R"({"backup_filename":"\ud800"})", std::nullopt},
        {"{\"x\":" + deep + ",\"backup_filename\":\"a\"}", "a"},
        {"{\"x\":" + too_deep + ",\"backup_filename\":\"a\"}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_marker_member(c.text, "backup_filename"), c.value) << c.text;
}

// Adds nothing to the base; it only groups the marker tests under their own suite name.
class BackupMarkers : public BackupFolder {};

TEST_F(BackupMarkers, PendingMarkerIsCheckedThenStoredByteForByte) {
    put("kestrow-pre-update-v1.0.0-2026-01-02.db");
    // Uneven spacing, an unknown member and a folder in front of the file name: the check uses
    // only the last path component, while the stored text must keep everything as given.
    std::string text =
        "{ \"marker_version\": 1,\n  \"backup_filename\": "
        "\"/any/folder/kestrow-pre-update-v1.0.0-2026-01-02.db\", "
        "\"update_version\": \"1.0.0\", \"extra\": [1,2] }";
    ASSERT_TRUE(write_pending_marker(home.candidates(), kDbName, text, seams));
    EXPECT_EQ(read_bytes(home.data() / ".pending-restore-on-failure"), text);
    EXPECT_FALSE(fs::exists(home.data() / ".pending-restore-on-failure.tmp"));
    // Two layers: the outer result tells whether reading worked, the inner optional whether a
    // marker exists.
    EXPECT_EQ(get_pending_marker(home.candidates(), kDbName, seams)->value(), text);

    struct Case {
        std::string marker;
        std::string error;
    };
    // The cases show the order of the checks: first the JSON, then the form of the name, then
    // whether the file exists. notes.txt is not in the folder either, yet the reply complains
    // about its name.
    const std::vector<Case> cases = {
        {R"({"backup_filename":5})", R"({"kind":"marker_corrupted","raw_content_truncated":false})"},
        {R"({"backup_filename":"kestrow-pre-update-v1.0.0-2026-01-02.db"} x)",
         R"({"kind":"marker_corrupted","raw_content_truncated":false})"},
        {"", R"({"kind":"marker_corrupted","raw_content_truncated":false})"},
        {R"({"backup_filename":"kestrow-pre-update-v9.0.0-2026-01-02.db"})",
         R"({"kind":"source_unreadable","reason":"restore source not found"})"},
        {R"({"backup_filename":"notes.txt"})",
         R"({"kind":"source_unreadable","reason":"not a managed backup filename"})"},
    };
    for (const auto& c : cases) {
        auto written = write_pending_marker(home.candidates(), kDbName, c.marker, seams);
        ASSERT_FALSE(written) << c.marker;
        EXPECT_EQ(to_json(written.error()).dump(), c.error) << c.marker;
        // The earlier marker stays.
        EXPECT_EQ(read_bytes(home.data() / ".pending-restore-on-failure"), text);
    }

    ASSERT_TRUE(delete_pending_marker(home.candidates(), kDbName, seams));
    // Deleting a marker that is already gone succeeds, so the call can be repeated.
    ASSERT_TRUE(delete_pending_marker(home.candidates(), kDbName, seams));
    EXPECT_EQ(*get_pending_marker(home.candidates(), kDbName, seams), std::nullopt);
}

TEST_F(BackupMarkers, MarkerTextsComeBackUnparsed) {
    EXPECT_EQ(*get_restoring_marker(home.candidates(), kDbName, seams), std::nullopt);
    write_bytes(home.data() / ".restoring", "not json at all");
    EXPECT_EQ(get_restoring_marker(home.candidates(), kDbName, seams)->value(), "not json at all");
    write_bytes(home.data() / ".pending-restore-on-failure", "\xFF\xFE");
    // Text that is not JSON is handed back as it is, but these bytes are not valid UTF-8 and give
    // an error instead of a marker.
    auto bad = get_pending_marker(home.candidates(), kDbName, seams);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), "unknown");
    // With no candidate folder the reply is an error, not the empty optional that stands for a
    // missing marker.
    auto nowhere = get_restoring_marker({}, kDbName, seams);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().as<Unknown>()->underlying, "no app data directory");
}

}  // namespace
}  // namespace backup_test

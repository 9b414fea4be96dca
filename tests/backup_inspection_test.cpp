// Restore sources: which file a source names, whether it is sound, which migrations it carries.
#include "backup/inspection.h"
#include "backup/names.h"
#include "backup_support.h"

namespace backup_test {
namespace {

// The names the build knows serve as the yardstick for each inspection below. The newest of them,
// 070_026_1_tutorial_seeded, is what a refusal of a newer backup reports as binary_version.
MigrationNames known() { return kestrow::sql_commands::KNOWN_MIGRATION_NAMES; }

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// the next. SetUp creates the backups folder because the tests write databases straight into it.
class BackupInspection_ : public ::testing::Test {
protected:
    TempHome home;
    Seams seams = test_seams();
    void SetUp() override { fs::create_directories(home.backups()); }
};

// The rows are run against one folder layout. Of the names they use, only
// kestrow-auto-2026-01-02.db is a regular file in the backups folder; the others lead to a link,
// to another folder or to nothing.
TEST_F(BackupInspection_, SourceValidation) {
    make_database(home.backups() / "kestrow-auto-2026-01-02.db");
    fs::create_directories(home.root() / "elsewhere");
    make_database(home.root() / "elsewhere" / "anything.bin");
    // This name has the managed form, but the file is not in the backups folder. A lookup that
    // followed the given path would accept it, while one that keeps only the name must report it
    // as not found.
    make_database(home.root() / "elsewhere" / "kestrow-auto-2026-01-03.db");
    // The target is a sound database, so the refusal of this entry can only come from its being a
    // link.
    fs::create_symlink(home.root() / "elsewhere" / "anything.bin",
                       home.backups() / "kestrow-auto-2026-01-04.db");
    fs::create_directories(home.data() / "backups-old");
    make_database(home.data() / "backups-old" / "kestrow-auto-2026-01-05.db");
    // Through this folder link, kestrow-manual/kestrow-auto-2026-01-05.db reaches a real database.
    // The row that uses it still expects "not found", since the name is looked up directly in the
    // backups folder and nothing of that name is there.
    fs::create_symlink(home.data() / "backups-old", home.backups() / "kestrow-manual");

    struct Case {
        std::string source;
        bool external;
        std::string result;  // the path accepted, or the refusal
    };
    const std::string inside = (home.backups() / "kestrow-auto-2026-01-02.db").string();
    // The third column also shows which check answers. "/" and "x/.." end in no usable file name,
    // \xFF is not valid UTF-8, CON is a device name on Windows, and the last row differs from the
    // accepted first row by one trailing space. An external source keeps its full path and needs
    // no managed name.
    const std::vector<Case> cases = {
        {"kestrow-auto-2026-01-02.db", false, inside},
        // Only the last element counts: a path into another folder names the backup of that name.
        {(home.root() / "elsewhere" / "kestrow-auto-2026-01-02.db").string(), false, inside},
        {(home.root() / "elsewhere" / "kestrow-auto-2026-01-03.db").string(), false,
         "restore source not found"},
        {(home.root() / "elsewhere" / "anything.bin").string(), true,
         (home.root() / "elsewhere" / "anything.bin").string()},
        {(home.root() / "elsewhere" / "nothing.bin").string(), true, "restore source not found"},
        {"anything.bin", false, "not a managed backup filename"},
        {"kestrow-auto-2026-01-04.db", false, "restore source is a symlink"},
        {"kestrow-manual/kestrow-auto-2026-01-05.db", false, "restore source not found"},
        {"/", false, "invalid restore source"},
        {"x/..", false, "invalid restore source"},
        {"kestrow-auto\xFF.db", false, "invalid restore source"},
        {"CON.db", false, "reserved filename"},
        {"kestrow-auto-2026-01-02.db ", false, "invalid backup filename"},
    };
    // Whichever way the call ends, its text is compared with the same field. A row expecting a
    // refusal therefore fails if a path comes back, and the other way round.
    for (const auto& c : cases) {
        auto result = validate_restore_source(home.data(), c.source, c.external, seams);
        if (result) {
            EXPECT_EQ(result->string(), c.result) << c.source;
        } else {
            // as<> yields null when the error is of another kind. The ASSERT ends the test there,
            // before the next line dereferences the pointer.
            ASSERT_NE(result.error().as<SourceUnreadable>(), nullptr) << c.source;
            EXPECT_EQ(result.error().as<SourceUnreadable>()->reason, c.result) << c.source;
        }
    }
}

// The name backups2 begins with the same letters as backups, so comparing the two paths as plain
// strings would count x.db as inside.
TEST_F(BackupInspection_, ContainmentComparesWholeElements) {
    fs::create_directories(home.data() / "backups2");
    make_database(home.data() / "backups2" / "x.db");
    auto sibling = check_inside_backups_dir(home.backups(), home.data() / "backups2" / "x.db");
    ASSERT_FALSE(sibling);
    EXPECT_EQ(sibling.error().as<SourceUnreadable>()->reason, "restore source escapes the backups directory");
    // By its own path the link lies inside the folder, so a check of the path text alone would let
    // it through although the file it leads to is outside.
    fs::create_symlink(home.data() / "backups2" / "x.db", home.backups() / "link.db");
    EXPECT_FALSE(check_inside_backups_dir(home.backups(), home.backups() / "link.db"));
}

// Each date stands for one state of the migrations table: 01 complete, 02 with names the build
// lacks, 03 without the table, 04 with an empty table, 05 no database at all, 06 only the first
// two names.
TEST_F(BackupInspection_, MigrationsOfAFile) {
    auto all = first_known(70);
    auto path = [&](const char* name) { return home.backups() / name; };
    make_database(path("kestrow-auto-2026-01-01.db"), {.migrations = all});
    // The unknown names are stored as 999, then 998, yet the error lists 998_also first, so the
    // order of insertion does not show. The known 001_user_preferences is left out of the error.
    make_database(path("kestrow-auto-2026-01-02.db"),
                  {.migrations = {"001_user_preferences", "999_from_the_future", "998_also"}});
    make_database(path("kestrow-auto-2026-01-03.db"), {.with_migrations_table = false});
    make_database(path("kestrow-auto-2026-01-04.db"), {.migrations = {}});
    // 5000 bytes are more than SQLite's 100-byte header, so the file is not refused for being too
    // short; its first bytes simply are not the header string of a database.
    write_bytes(path("kestrow-auto-2026-01-05.db"), std::string(5000, 't'));
    make_database(path("kestrow-auto-2026-01-06.db"), {.migrations = first_known(2)});

    auto names = inspect_backup_file(path("kestrow-auto-2026-01-01.db"), known(), seams);
    ASSERT_TRUE(names);
    // The names come back sorted, while first_known follows the build's own order, so the expected
    // list has to be sorted before the two are compared.
    auto sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(*names, sorted);
    // Entries 64 to 66 come back in numeric order, unlike the build's own list.
    EXPECT_EQ((*names)[63], "064_0b6_lifecycle_xor_backfill");
    EXPECT_EQ((*names)[65], "066_09v_mcp_ai_access_enabled");

    auto newer = inspect_backup_file(path("kestrow-auto-2026-01-02.db"), known(), seams);
    ASSERT_FALSE(newer);
    EXPECT_EQ(
        to_json(newer.error()).dump(),
        R"({"backup_version":"998_also,999_from_the_future","binary_version":"070_026_1_tutorial_seeded","kind":"newer_backup_refused"})");

    // A missing table and an empty one give the same error, with both lists empty. An empty table
    // is thus not taken for an old backup that merely lacks migrations.
    for (const char* name : {"kestrow-auto-2026-01-03.db", "kestrow-auto-2026-01-04.db"}) {
        auto mismatch = inspect_backup_file(path(name), known(), seams);
        ASSERT_FALSE(mismatch);
        EXPECT_EQ(to_json(mismatch.error()).dump(),
                  R"({"backup_migrations":[],"kind":"schema_mismatch","missing":[]})");
    }
    auto text = inspect_backup_file(path("kestrow-auto-2026-01-05.db"), known(), seams);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().as<SourceUnreadable>()->reason, "not a readable SQLite database");
    // An older backup that lacks later migrations passes.
    EXPECT_TRUE(inspect_backup_file(path("kestrow-auto-2026-01-06.db"), known(), seams));
}

// The database has three rows that exist only in its "-wal" file. Both files are read before the
// inspection and compared byte for byte after it.
TEST_F(BackupInspection_, InspectionOpensTheFileReadOnly) {
    fs::path file = home.backups() / "kestrow-auto-2026-01-02.db";
    make_database(file, {.wal_only_rows = 3});
    std::string bytes = read_bytes(file);
    std::string wal = read_bytes(with_suffix(file, "-wal"));
    ASSERT_TRUE(inspect_backup_file(file, known(), seams));
    // A read-write connection would have checkpointed the log into the file.
    EXPECT_EQ(read_bytes(file), bytes);
    EXPECT_EQ(read_bytes(with_suffix(file, "-wal")), wal);

    // No side files are left behind a file that had none.
    fs::path plain = home.backups() / "kestrow-auto-2026-01-03.db";
    // SQLite may create "-wal" and "-shm" when it opens a database in WAL mode, even for reading,
    // so their absence afterwards has to be checked separately from the file's bytes.
    make_database(plain);
    ASSERT_TRUE(inspect_backup_file(plain, known(), seams));
    EXPECT_FALSE(fs::exists(with_suffix(plain, "-wal")));
    EXPECT_FALSE(fs::exists(with_suffix(plain, "-shm")));
}

// The CREATE VIEW statements of the migrations, as SQLite stores them.
std::vector<std::string> migration_view_definitions() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(KESTROW_MIGRATIONS_DIR)) {
        std::string text = read_bytes(entry.path());
        // The search goes on one character past the last match; starting at the match itself would
        // find the same statement forever.
        for (std::size_t at = text.find("CREATE VIEW"); at != std::string::npos;
             at = text.find("CREATE VIEW", at + 1)) {
            std::string statement = text.substr(at, text.find(';', at) - at);
            // SQLite drops IF NOT EXISTS from the text it keeps in its schema table. The 14
            // characters erased include the leading space, so "CREATE VIEW IF NOT EXISTS v AS"
            // becomes "CREATE VIEW v AS".
            if (auto guard = statement.find(" IF NOT EXISTS"); guard != std::string::npos)
                statement.erase(guard, 14);
            out.push_back(statement);
        }
    }
    return out;
}

TEST_F(BackupInspection_, AFileThatWouldRunItsOwnSqlIsRefused) {
    // The recursion has no end condition, so whatever reads all its rows never returns. The result
    // column is called name so that the view can pose as the _migrations table.
    constexpr const char* kEndless =
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT 'x' || n AS name FROM r";
    const std::string tasks = "CREATE TABLE tasks(id TEXT, deleted_at TEXT, task_type TEXT);";
    struct Case {
        const char* what;
        DbRecipe recipe;
    };
    // Three recipes carry all 70 migrations, so their list alone would pass and the refusal must
    // come from the extra SQL. The two that define their own _migrations leave out the ordinary
    // table, whose name would otherwise be taken. The tasks_visible row shows that a permitted
    // view name with another body is not enough.
    const std::vector<Case> cases = {
        // Once restored, the trigger would run on the next update.
        {"a trigger",
         {.migrations = first_known(70),
          .extra_sql = "CREATE TRIGGER wipe AFTER UPDATE ON items BEGIN DELETE FROM items; END"}},
        // Reading it once spun for minutes.
        {"an endless _migrations view",
         {.with_migrations_table = false,
          .extra_sql = std::string("CREATE VIEW _migrations AS ") + kEndless}},
        {"another view", {.migrations = first_known(70), .extra_sql = "CREATE VIEW v AS SELECT 1"}},
        {"tasks_visible of its own",
         {.migrations = first_known(70), .extra_sql = tasks + "CREATE VIEW tasks_visible AS " + kEndless}},
        {"a virtual _migrations",
         {.with_migrations_table = false, .extra_sql = "CREATE VIRTUAL TABLE _migrations USING fts5(name)"}},
    };
    const std::string mismatch = R"({"backup_migrations":[],"kind":"schema_mismatch","missing":[]})";
    for (const auto& c : cases) {
        // Each case uses the same file name, so the folder is emptied first; this also clears side
        // files of the previous database.
        fs::remove_all(home.backups());
        fs::create_directories(home.backups());
        fs::path file = home.backups() / "kestrow-auto-2026-01-01.db";
        make_database(file, c.recipe);
        std::string before = read_bytes(file);
        auto verdict = verify_restore_source(home.candidates(), file.filename().string(), kDbName, false,
                                             known(), seams);
        ASSERT_FALSE(verdict) << c.what;
        EXPECT_EQ(to_json(verdict.error()).dump(), mismatch) << c.what;
        // The same file is now given by its full path as an external source. Where
        // verify_restore_source returns the mismatch as an error, inspect_backup succeeds with an
        // empty list and still calls the file valid SQLite.
        auto inspection = inspect_backup(home.candidates(), file.string(), kDbName, true, known(), seams);
        ASSERT_TRUE(inspection) << c.what;
        EXPECT_EQ(to_json(*inspection).dump(), R"({"sqliteValid":true,"migrations":[]})") << c.what;
        EXPECT_EQ(read_bytes(file), before) << c.what;
    }

    // Every definition the migrations give tasks_visible is accepted.
    auto definitions = migration_view_definitions();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(definitions.empty());
    for (const auto& definition : definitions) {
        fs::path file = home.backups() / "kestrow-auto-2026-01-02.db";
        fs::remove(file);
        make_database(file, {.migrations = first_known(70), .extra_sql = tasks + definition});
        EXPECT_TRUE(inspect_backup_file(file, known(), seams)) << definition;
    }
}

// The comparison is exact, so 001_USER_PREFERENCES counts as unknown. Both zz entries stay in
// their places, which means the sorted names in a newer-backup refusal are not sorted by this
// function.
TEST_F(BackupInspection_, UnknownNamesKeepOrderAndDuplicates) {
    EXPECT_EQ(
        unknown_migration_names({"zz", "001_user_preferences", "aa", "zz", "001_USER_PREFERENCES"}, known()),
        (std::vector<std::string>{"zz", "aa", "zz", "001_USER_PREFERENCES"}));
}

// Runs the same four sources through both commands. inspect_backup answers with a value for each
// of them, even the missing file, and only the verdict says why a source is refused: the too-new
// backup is valid with no migrations listed, and its error names the two unknown ones.
TEST_F(BackupInspection_, InspectAndVerifyCommands) {
    make_database(home.backups() / "kestrow-auto-2026-01-01.db", {.migrations = first_known(5)});
    make_database(home.backups() / "kestrow-auto-2026-01-02.db", {.migrations = {"999_new", "998_new"}});
    write_bytes(home.backups() / "kestrow-auto-2026-01-03.db", std::string(5000, 't'));

    struct Case {
        const char* source;
        std::string inspection;
        std::string verdict;  // "null" or the error
    };
    const std::vector<Case> cases = {
        {"kestrow-auto-2026-01-01.db",
         R"({"sqliteValid":true,"migrations":["001_user_preferences","002_projects_and_domains","003_tasks","004_tags","005_routines"]})",
         "null"},
        {"kestrow-auto-2026-01-02.db", R"({"sqliteValid":true,"migrations":[]})",
         R"({"backup_version":"998_new,999_new","binary_version":"070_026_1_tutorial_seeded","kind":"newer_backup_refused"})"},
        {"kestrow-auto-2026-01-03.db", R"({"sqliteValid":false,"migrations":[]})",
         R"({"kind":"source_unreadable","reason":"not a readable SQLite database"})"},
        {"kestrow-auto-2026-01-09.db", R"({"sqliteValid":false,"migrations":[]})",
         R"({"kind":"source_unreadable","reason":"restore source not found"})"},
    };
    for (const auto& c : cases) {
        auto inspection = inspect_backup(home.candidates(), c.source, kDbName, false, known(), seams);
        ASSERT_TRUE(inspection) << c.source;
        EXPECT_EQ(to_json(*inspection).dump(), c.inspection) << c.source;
        auto verdict = verify_restore_source(home.candidates(), c.source, kDbName, false, known(), seams);
        EXPECT_EQ(verdict ? std::string("null") : to_json(verdict.error()).dump(), c.verdict) << c.source;
    }
    // Only locating the database is an error of inspect_backup.
    auto bad = inspect_backup(home.candidates(), "kestrow-auto-2026-01-01.db", "a:b", false, known(), seams);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().as<SourceUnreadable>()->reason, "invalid backup filename");
}

// Separates three outcomes: a sound or absent database gives ok, a damaged one gives a report with
// errors, and a file or folder that cannot be checked gives an error instead of a report.
TEST_F(BackupInspection_, IntegrityCheck) {
    auto report = check_database_integrity(home.candidates(), kDbName, "full", seams);
    ASSERT_TRUE(report);
    EXPECT_EQ(to_json(*report).dump(), R"({"ok":true,"errors":[]})");
    // Opening a missing file with SQLite's default flags would create it, so the check must leave
    // the path empty.
    EXPECT_FALSE(fs::exists(home.live()));

    make_database(home.live());
    for (const char* mode : {"full", "quick", "FULL", ""}) {
        auto healthy = check_database_integrity(home.candidates(), kDbName, mode, seams);
        ASSERT_TRUE(healthy) << mode;
        EXPECT_TRUE(healthy->ok);
    }
    fs::remove(home.live());
    make_damaged_database(home.live());
    auto damaged = check_database_integrity(home.candidates(), kDbName, "full", seams);
    // Damage is a finding, not a failure of the call. The streamed error() is evaluated only if
    // the assertion fails, that is, when there is an error to read.
    ASSERT_TRUE(damaged) << to_text(damaged.error());
    EXPECT_FALSE(damaged->ok);
    EXPECT_FALSE(damaged->errors.empty());
    auto quick = check_database_integrity(home.candidates(), kDbName, "Full", seams);
    ASSERT_TRUE(quick);
    EXPECT_FALSE(quick->ok);

    write_bytes(home.live(), std::string(5000, 't'));
    auto text = check_database_integrity(home.candidates(), kDbName, "quick", seams);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), "unknown");

    // A data folder replaced by a file once answered ok: a check that cannot run is never sound.
    fs::remove_all(home.data());
    // The data folder's path now names a regular file, so any lookup beneath it fails with
    // ENOTDIR, whose system text is "Not a directory".
    write_bytes(home.data(), "not a folder");
    auto blocked = check_database_integrity(home.candidates(), kDbName, "quick", seams);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind(), "unknown");
    EXPECT_TRUE(to_text(blocked.error()).find("Not a directory") != std::string::npos)
        << to_text(blocked.error());
}

}  // namespace
}  // namespace backup_test

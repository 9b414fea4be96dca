// Pure rules of the backup module: error and record forms, names, ordering and retention, tokens.
#include <set>
#include <thread>

#include "backup/backup_error.h"
#include "backup/confirmation.h"
#include "backup/names.h"
#include "backup/records.h"
#include "backup/retention.h"
#include "backup/sqlite_file.h"
#include "backup_support.h"

namespace backup_test {
namespace {

// json sorts members by key and ordered_json keeps insertion order. Each has its own overload
// because turning an ordered_json into a json would lose the order that the record tests compare.
std::string dump(const nlohmann::json& j) { return j.dump(); }
std::string dump(const nlohmann::ordered_json& j) { return j.dump(); }

// Compares both printed forms of an error byte for byte. DiskSpaceLow{5, 7} shows the difference:
// the text lists required_bytes first, as declared, while the JSON lists available_bytes first, by
// alphabet.
TEST(BackupErrorForm, JsonHasSortedMembersAndNestsTheOriginal) {
    struct Case {
        BackupError error;
        const char* json;
        const char* text;
    };
    const std::vector<Case> cases = {
        {DiskSpaceLow{5, 7}, R"({"available_bytes":7,"kind":"disk_space_low","required_bytes":5})",
         "DiskSpaceLow { required_bytes: 5, available_bytes: 7 }"},
        {PermissionDenied{"confirmation missing or invalid"},
         R"({"kind":"permission_denied","path":"confirmation missing or invalid"})",
         R"(PermissionDenied { path: "confirmation missing or invalid" })"},
        {VerificationFailed{"/b/x.db", "r"},
         R"({"backup_path":"/b/x.db","kind":"verification_failed","reason":"r"})",
         R"(VerificationFailed { backup_path: "/b/x.db", reason: "r" })"},
        {NewerBackupRefused{"a,b", "070_026_1_tutorial_seeded"},
         R"({"backup_version":"a,b","binary_version":"070_026_1_tutorial_seeded","kind":"newer_backup_refused"})",
         R"(NewerBackupRefused { backup_version: "a,b", binary_version: "070_026_1_tutorial_seeded" })"},
        {SchemaMismatch{}, R"({"backup_migrations":[],"kind":"schema_mismatch","missing":[]})",
         "SchemaMismatch { backup_migrations: [], missing: [] }"},
        {SchemaMismatch{{"a", "b"}, {}},
         R"({"backup_migrations":["a","b"],"kind":"schema_mismatch","missing":[]})",
         R"(SchemaMismatch { backup_migrations: ["a", "b"], missing: [] })"},
        {MarkerCorrupted{false}, R"({"kind":"marker_corrupted","raw_content_truncated":false})",
         "MarkerCorrupted { raw_content_truncated: false }"},
        {ConfirmationDialogFailed{}, R"({"kind":"confirmation_dialog_failed"})", "ConfirmationDialogFailed"},
        {RestoreAttemptFailed{NestedError(VerificationFailed{"/s.db", "post-restore verify failed"}), true},
         R"({"kind":"restore_attempt_failed","original":{"backup_path":"/s.db","kind":"verification_failed","reason":"post-restore verify failed"},"rollback_failed":true})",
         R"(RestoreAttemptFailed { original: VerificationFailed { backup_path: "/s.db", reason: "post-restore verify failed" }, rollback_failed: true })"},
        {Unknown{"no app data directory"}, R"({"kind":"unknown","underlying":"no app data directory"})",
         R"(Unknown { underlying: "no app data directory" })"},
        {Unknown{"say \"hi\"\\\n\x01"}, R"({"kind":"unknown","underlying":"say \"hi\"\\\n\u0001"})",
         R"(Unknown { underlying: "say \"hi\"\\\n\u{1}" })"},
        // The host's one quoted form: a combining mark and a line separator are escaped as well.
        {Unknown{"e\u0301 \u2028"}, "{\"kind\":\"unknown\",\"underlying\":\"e\u0301 \u2028\"}",
         R"(Unknown { underlying: "e\u{301} \u{2028}" })"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(to_json(c.error)), c.json);
        EXPECT_EQ(to_text(c.error), c.text);
    }
}

// Guards against copies that share the nested error: after first is overwritten, copy must still
// hold "inner".
TEST(BackupErrorForm, CopiesOwnTheirNestedError) {
    BackupError first = RestoreAttemptFailed{NestedError(Unknown{"inner"}), false};
    BackupError copy = first;
    first = Unknown{"replaced"};
    // as gives a null pointer when the error is of another kind, so this has to stop the test
    // before the next line dereferences it.
    ASSERT_NE(copy.as<RestoreAttemptFailed>(), nullptr);
    EXPECT_EQ(copy.as<RestoreAttemptFailed>()->original.get().as<Unknown>()->underlying, "inner");
}

TEST(BackupErrorForm, ConversionsKeepTheLowerLevelText) {
    // ENOENT is 2, and the expected text is the system's message followed by that number.
    auto io = backup_error_from_io(std::error_code(ENOENT, std::system_category()));
    EXPECT_EQ(io.as<Unknown>()->underlying, "No such file or directory (os error 2)");
    // A message handed over with the code is used as it is.
    EXPECT_EQ(backup_error_from_sqlite(SQLITE_BUSY, "database is locked").as<Unknown>()->underlying,
              "database is locked");
    // With a null message the text falls back to SQLite's standard wording for the code.
    EXPECT_EQ(backup_error_from_sqlite(SQLITE_CORRUPT, nullptr).as<Unknown>()->underlying,
              "database disk image is malformed");
}

// The expected strings fix the order of the members as well as their names, unlike the sorted form
// of the errors.
TEST(BackupRecords, KeysInDeclaredOrder) {
    EXPECT_EQ(
        dump(to_json(BackupInfo{"/b/kestrow-auto-2026-01-02.db", "auto", "2026-01-02", 0})),
        R"({"path":"/b/kestrow-auto-2026-01-02.db","type":"auto","createdAt":"2026-01-02","sizeBytes":0})");
    // Five billion does not fit in 32 bits, whose largest value is 4294967295, so a narrower size
    // field would show here. An empty creation time is printed as an empty string, not left out.
    EXPECT_EQ(dump(to_json(BackupInfo{"p", "manual", "", 5'000'000'000ULL})),
              R"({"path":"p","type":"manual","createdAt":"","sizeBytes":5000000000})");
    EXPECT_EQ(dump(to_json(BackupInspection{true, {"001_user_preferences"}})),
              R"({"sqliteValid":true,"migrations":["001_user_preferences"]})");
    EXPECT_EQ(dump(to_json(BackupInspection{false, {}})), R"({"sqliteValid":false,"migrations":[]})");
    EXPECT_EQ(dump(to_json(DeletedBackups{})), R"({"deleted":[]})");
    EXPECT_EQ(dump(to_json(PathOutcome{true, "/x"})), R"({"success":true,"path":"/x"})");
    EXPECT_EQ(dump(to_json(StartFreshResult{"/x.damaged"})), R"({"preservedPath":"/x.damaged"})");
    EXPECT_EQ(dump(to_json(IntegrityReport{false, {"row 1"}})), R"({"ok":false,"errors":["row 1"]})");
    EXPECT_EQ(dump(to_json(ConfirmationOutcome{true, "00000000000000ab"})),
              R"({"kind":"accepted","token":"00000000000000ab"})");
    // A declined outcome has no token member at all, where an accepted one carries its token.
    EXPECT_EQ(dump(to_json(ConfirmationOutcome{false, {}})), R"({"kind":"declined"})");
}

TEST(BackupNames, FileNameRule) {
    struct Case {
        // A std::string and not a C string, because one case has a NUL inside: built with length
        // 6, it keeps the bytes after the NUL.
        std::string name;
        const char* refusal;  // nullptr: accepted
    };
    // Two different refusals. The form rule rejects separators, colons, "..", a NUL, and a space
    // or dot at the edge. The reserved rule looks at the part before the first dot without regard
    // to case, so "Com1.backup.db" is refused as COM1, while "COM0.db" and "CONSOLE.db" pass
    // because the whole part has to match.
    const std::vector<Case> cases = {
        {"kestrow-beta.db", nullptr},
        {"a b.db", nullptr},
        {"COM0.db", nullptr},
        {"CONSOLE.db", nullptr},
        {".db", nullptr},
        {"", "invalid backup filename"},
        {"a/b.db", "invalid backup filename"},
        {"a\\b.db", "invalid backup filename"},
        {"a..b.db", "invalid backup filename"},
        {"c:x.db", "invalid backup filename"},
        {std::string("a\0b.db", 6), "invalid backup filename"},
        {"name.db ", "invalid backup filename"},
        {"name.db.", "invalid backup filename"},
        {" name.db", "invalid backup filename"},
        {"con.db", "reserved filename"},
        {"Com1.backup.db", "reserved filename"},
        {"LPT9", "reserved filename"},
        {"nul", "reserved filename"},
        {"aux.txt", "reserved filename"},
    };
    for (const auto& c : cases) {
        auto result = validate_backup_filename(c.name);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(result.has_value()) << c.name;
        } else {
            // Stops here on an unexpected success, because the next line reads the error, which a
            // result holding a value does not have.
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().as<SourceUnreadable>()->reason, c.refusal) << c.name;
        }
    }
}

TEST(BackupNames, ManagedNameGrammar) {
    struct Case {
        const char* name;
        const char* kind;  // nullptr: not a managed name
        const char* created_at;
    };
    // The prefix, the kind and the ".db" ending are matched exactly, case included, but what
    // follows the kind is not checked: "kestrow-automatic.db" is an auto backup created at
    // "matic". A date with six digits after it becomes a date and time, so
    // "2026-01-02-120000-before-trip" gives "2026-01-02T12:00:00" and drops the label. The other
    // kinds of rest are passed on as they stand, version included.
    const std::vector<Case> cases = {
        {"kestrow-auto-2026-01-02.db", "auto", "2026-01-02"},
        {"kestrow-manual-2026-01-02-120000-before-trip.db", "manual", "2026-01-02T12:00:00"},
        {"kestrow-manual-2026-01-02-120000.db", "manual", "2026-01-02T12:00:00"},
        {"kestrow-pre-restore-2026-01-02-120000-123.db", "pre-restore", "2026-01-02T12:00:00"},
        {"kestrow-pre-migrate-0069-2026-01-02.db", "pre-migrate", "0069-2026-01-02"},
        {"kestrow-pre-update-v0.3.2-2026-01-02.db", "pre-update", "v0.3.2-2026-01-02"},
        {"kestrow-manual.db", "manual", ""},
        {"kestrow-automatic.db", "auto", "matic"},
        {"kestrow-auto-2026-1-02.db", "auto", "2026-1-02"},
        {"kestrow-auto-9999-99-99.db", "auto", "9999-99-99"},
        {"kestrow-auto-2026-01-02.db.tmp", nullptr, nullptr},
        {"kestrow-auto-2026-01-02.DB", nullptr, nullptr},
        {"kestrow-backup-2026-01-02.db", nullptr, nullptr},
        {"auto-2026-01-02.db", nullptr, nullptr},
        {"Kestrow-auto-2026-01-02.db", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parse_managed_backup_name(c.name);
        if (c.kind == nullptr) {
            EXPECT_FALSE(parsed.has_value()) << c.name;
        } else {
            ASSERT_TRUE(parsed.has_value()) << c.name;
            EXPECT_EQ(parsed->kind, c.kind) << c.name;
            EXPECT_EQ(parsed->created_at, c.created_at) << c.name;
        }
    }
}

TEST(BackupNames, SafetyCopyNameIsUtcWithMilliseconds) {
    using namespace std::chrono;
    // Takes milliseconds since the Unix epoch.
    auto at = [](long long ms) { return system_clock::time_point(milliseconds(ms)); };
    // 1772712000007 is 7 milliseconds past noon on 5 March 2026 in UTC; the 7 is padded to three
    // digits so that names of one second sort in order of time.
    EXPECT_EQ(safety_copy_name(at(1772712000007LL)), "kestrow-pre-restore-2026-03-05-120000-007.db");
    EXPECT_EQ(safety_copy_name(at(0)), "kestrow-pre-restore-1970-01-01-000000-000.db");
    // A clock before 1970 gives the name of the epoch itself instead of a negative date.
    EXPECT_EQ(safety_copy_name(at(-5000)), "kestrow-pre-restore-1970-01-01-000000-000.db");
    // The last millisecond of a leap day: one more would already be 1 March.
    EXPECT_EQ(safety_copy_name(at(951782400000LL + 86399999LL)),
              "kestrow-pre-restore-2000-02-29-235959-999.db");
    // The name written here has to be readable by the parser, or the copy would not be recognised
    // as a managed backup.
    auto parsed = parse_managed_backup_name(safety_copy_name(at(1772712000007LL)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, "pre-restore");
    // The result is unsigned, so a time before the epoch must become 0 and not wrap to a huge
    // number.
    EXPECT_EQ(unix_seconds(at(-1)), 0u);
}

TEST(BackupNames, LastElementAndDisplayText) {
    EXPECT_EQ(last_element("/a/b/kestrow-auto-2026-01-02.db"), "kestrow-auto-2026-01-02.db");
    // A trailing slash and a "." are skipped, but a path ending in "..", the root and an empty
    // path have no last element.
    EXPECT_EQ(last_element("/a/b/"), "b");
    EXPECT_EQ(last_element("a/./"), "a");
    EXPECT_EQ(last_element("/a/.."), std::nullopt);
    EXPECT_EQ(last_element("/"), std::nullopt);
    EXPECT_EQ(last_element(""), std::nullopt);
    // The suffix is added after the extension and does not replace it.
    EXPECT_EQ(with_suffix("/d/kestrow-beta.db", ".damaged").string(), "/d/kestrow-beta.db.damaged");
    EXPECT_EQ(display_text(fs::path("/d/caf\xC3\xA9.db")), "/d/caf\xC3\xA9.db");
    // Bytes that are not valid UTF-8 become U+FFFD, which is EF BF BD in UTF-8. The lone FF gives
    // one mark, and the cut-off sequence E2 82 gives one for both its bytes. The literals are
    // split because "b" is a hex digit and would be read as part of the escape before it.
    EXPECT_EQ(display_text(fs::path("/d/a\xFF"
                                    "b\xE2\x82.db")),
              "/d/a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD.db");
}

TEST(BackupRetention, NewestFirstOrdering) {
    // Dereferences without a check, so the names given here must follow the managed grammar.
    auto parsed = [](const char* name) { return *parse_managed_backup_name(name); };
    // An auto and a manual backup of the same day: the date and time extends the date alone.
    std::vector<OrderItem> items = {order_item(parsed("kestrow-auto-2026-01-02.db"), 0),
                                    order_item(parsed("kestrow-manual-2026-01-02-120000.db"), 0),
                                    order_item(parsed("kestrow-auto-2026-01-01.db"), 0)};
    // The result holds positions in items, not the items themselves. "2026-01-02T12:00:00" is
    // longer than "2026-01-02" with the same start, so it compares as later.
    EXPECT_EQ(newest_first(items), (std::vector<std::size_t>{1, 0, 2}));
    // Equal texts keep their given order.
    items = {order_item(parsed("kestrow-pre-restore-2026-01-02-120000-001.db"), 9),
             order_item(parsed("kestrow-pre-restore-2026-01-02-120000-002.db"), 1)};
    // The milliseconds are not part of the parsed time, so both texts are "2026-01-02T12:00:00".
    // The second arguments, 9 and 1, do not break the tie for this kind.
    EXPECT_EQ(newest_first(items), (std::vector<std::size_t>{0, 1}));
    // Pre-update backups go by their date and then by when they were written, never by version text.
    items = {order_item(parsed("kestrow-pre-update-v0.9.0-2026-01-02.db"), 100),
             order_item(parsed("kestrow-pre-update-v0.10.0-2026-01-02.db"), 200),
             order_item(parsed("kestrow-pre-update-v0.11.0-2026-01-03.db"), 50),
             order_item(parsed("kestrow-pre-update-v0.8.0-2026-01-01.db"), 300)};
    // The date decides first, so item 2 leads although its number is the lowest. Items 1 and 0
    // share a date and go by 200 against 100. By version text "v0.9.0" would come before
    // "v0.10.0", and by the number alone item 3 would lead.
    EXPECT_EQ(newest_first(items), (std::vector<std::size_t>{2, 1, 0, 3}));
}

TEST(BackupRetention, SweepArguments) {
    struct Case {
        const char* type;
        std::uint64_t keep;
        const char* refusal;
    };
    // The smallest accepted counts are pinned from both sides: auto 7 but not 6, pre-update 3 but
    // not 2, pre-restore 10 but not 9. Manual backups are refused even at 100, and a type that
    // differs in case counts as unrecognized.
    const std::vector<Case> cases = {
        {"auto", 7, nullptr},
        {"auto", 6, "keep_count 6 is below the retention floor for backup_type \"auto\""},
        {"pre-update", 3, nullptr},
        {"pre-update", 2, "keep_count 2 is below the retention floor for backup_type \"pre-update\""},
        {"pre-migrate", 3, nullptr},
        {"pre-restore", 9, "keep_count 9 is below the retention floor for backup_type \"pre-restore\""},
        {"pre-restore", 10, nullptr},
        {"manual", 100, "backup_type \"manual\" has no legitimate retention-sweep caller"},
        {"Auto", 7, "unrecognized backup_type \"Auto\""},
        {"", 7, "unrecognized backup_type \"\""},
    };
    for (const auto& c : cases) {
        auto result = check_sweep_arguments(c.type, c.keep);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(result.has_value()) << c.type << " " << c.keep;
        } else {
            ASSERT_FALSE(result.has_value()) << c.type;
            EXPECT_EQ(result.error().as<SourceUnreadable>()->reason, c.refusal);
        }
    }
}

TEST(RunLimit, StopsAStatementBySteps) {
    // The first round can be stopped by the step budget alone in practice, as it has a minute of
    // time. The second lifts the step bound to the largest number and gives no time at all, so the
    // clock has to stop it.
    for (bool by_steps : {true, false}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        Database db(raw);
        // Counting to a billion would take minutes.
        const char* endless =
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 1000000000) "
            "SELECT count(*) FROM r";
        // Declared after db, so it is destroyed before it.
        RunLimit limit(db.get(), by_steps ? 100000 : std::numeric_limits<std::uint64_t>::max(),
                       std::chrono::milliseconds(by_steps ? 60000 : 0));
        EXPECT_EQ(sqlite3_exec(db.get(), endless, nullptr, nullptr, nullptr), SQLITE_INTERRUPT);
        // SQLITE_INTERRUPT does not say who interrupted; reached() shows that it was the limit.
        EXPECT_TRUE(limit.reached());
    }
}

TEST(ConfirmationTokens, SipHashMatchesPublishedVectors) {
    // The two words hold the key bytes 00 to 0f in little-endian order, and the message bytes
    // count up from 0 in the same way.
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    auto hash_of_first = [&](std::size_t n) {
        std::vector<std::uint8_t> message(n);
        for (std::size_t i = 0; i < n; ++i) message[i] = static_cast<std::uint8_t>(i);
        return siphash13(k0, k1, message);
    };
    // The lengths sit around the 8-byte word of the hash: nothing, one byte, the longest tail that
    // shares the last word with the length byte, and exactly one full word.
    EXPECT_EQ(hash_of_first(0), 0xabac0158050fc4dcULL);
    EXPECT_EQ(hash_of_first(1), 0xc9f49bf37d57ca93ULL);
    EXPECT_EQ(hash_of_first(7), 0xd3927d989bb11140ULL);
    EXPECT_EQ(hash_of_first(8), 0x369095118d299a8eULL);
    // Tokens have a fixed width of 16 lower-case digits, so small numbers are padded with zeros.
    EXPECT_EQ(format_token(0xab), "00000000000000ab");
    EXPECT_EQ(format_token(0xffffffffffffffffULL), "ffffffffffffffff");
}

// Walks two tokens through refusals, one use and a second try. The order matters: the refusals
// come first, to show that they do not spend the token that is accepted later.
TEST(ConfirmationTokens, SingleUsePerAction) {
    ConfirmationState state;
    auto fresh = issue_confirmation(state, "start_fresh");
    auto restore = issue_confirmation(state, "restore_backup");
    ASSERT_TRUE(fresh && restore);
    for (const auto& token : {*fresh, *restore}) {
        EXPECT_EQ(token.size(), 16u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    // Refused for another action, and still valid for its own.
    EXPECT_FALSE(consume_confirmation(state, "restore_backup", *fresh));
    EXPECT_FALSE(consume_confirmation(state, "purge_all_backups", *fresh));
    // Wrong tokens (the digits in upper case, empty) refuse without using up the valid one.
    std::string upper = *fresh;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A token made of digits alone has no upper-case form. Consuming it here would succeed and use
    // it up, so the check is skipped then.
    if (upper != *fresh) {
        EXPECT_FALSE(consume_confirmation(state, "start_fresh", upper));
    }
    EXPECT_FALSE(consume_confirmation(state, "start_fresh", ""));
    EXPECT_TRUE(consume_confirmation(state, "start_fresh", *fresh));
    // A spent token is refused with the same text that a wrong one gets.
    auto again = consume_confirmation(state, "start_fresh", *fresh);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().as<PermissionDenied>()->path, "confirmation missing or invalid");
    // The other action's token was left alone.
    EXPECT_TRUE(consume_confirmation(state, "restore_backup", *restore));
}

// An action holds one token at a time: issuing again overwrites it. Trying the old one first also
// shows that this refusal leaves the new one usable.
TEST(ConfirmationTokens, ANewTokenReplacesTheEarlierOne) {
    ConfirmationState state;
    auto first = issue_confirmation(state, "purge_all_backups");
    auto second = issue_confirmation(state, "purge_all_backups");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(consume_confirmation(state, "purge_all_backups", *first));
    EXPECT_TRUE(consume_confirmation(state, "purge_all_backups", *second));
}

TEST(ConfirmationTokens, UnknownActionsIssueNothing) {
    ConfirmationState state;
    // Actions are compared exactly, so a capital letter or a trailing space is enough to be
    // refused.
    for (const char* action : {"Start_fresh", "start_fresh ", "", "delete_everything"}) {
        auto token = issue_confirmation(state, action);
        ASSERT_FALSE(token) << action;
        EXPECT_EQ(token.error().as<PermissionDenied>()->path, "confirmation missing or invalid");
    }
    // A refused action must not leave an entry behind in the store.
    EXPECT_TRUE(state.tokens.empty());
}

// The threads share one state, so issuing has to do its own locking. Each thread writes a
// different element of tokens, which needs no lock, and the joins come before the first read.
TEST(ConfirmationTokens, DistinctAcrossThreads) {
    ConfirmationState state;
    std::vector<std::string> tokens(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        threads.emplace_back([&, i] { tokens[i] = *issue_confirmation(state, "restore_backup"); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), tokens.size());
    // Exactly one of them, the last issued, is valid.
    int accepted = 0;
    // Works in whatever order the threads ran, because a replaced token is refused without
    // removing the valid one.
    for (const auto& token : tokens)
        accepted += consume_confirmation(state, "restore_backup", token).has_value();
    EXPECT_EQ(accepted, 1);
}

TEST(ConfirmationDialogOutcome, OnlyTheAffirmativeButtonIssuesAToken) {
    ConfirmationState state;
    auto earlier = issue_confirmation(state, "start_fresh");
    // The last argument is the answer of the dialog: false for declined, true for the affirmative
    // button, or an error when no answer arrived.
    auto declined = confirmation_from_dialog(state, "start_fresh", false);
    ASSERT_TRUE(declined);
    EXPECT_FALSE(declined->accepted);
    // Declining leaves the earlier token valid.
    EXPECT_EQ(state.tokens.at("start_fresh"), *earlier);

    auto accepted = confirmation_from_dialog(state, "start_fresh", true);
    ASSERT_TRUE(accepted && accepted->accepted);
    // Accepting issues a new token in place of the earlier one, and the next line shows that it
    // can be used.
    EXPECT_NE(accepted->token, *earlier);
    EXPECT_TRUE(consume_confirmation(state, "start_fresh", accepted->token));

    // A lost answer is reported as an error of its own and is not taken for a declined dialog.
    auto lost = confirmation_from_dialog(state, "start_fresh", std::unexpected(DialogAnswerFailed{}));
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().kind(), "confirmation_dialog_failed");

    // The consent-only action: accepted without a token, and the store keeps no entry for it.
    auto consent = confirmation_from_dialog(state, "delete_all_data", true);
    ASSERT_TRUE(consent && consent->accepted);
    EXPECT_EQ(consent->token, "");
    EXPECT_FALSE(state.tokens.contains("delete_all_data"));
    EXPECT_FALSE(state.tokens.contains("purge_all_backups"));

    // An action outside the table: declining is still declined, accepting is refused.
    EXPECT_FALSE(confirmation_from_dialog(state, "wipe", false)->accepted);
    // The action is looked up once a token would be needed, which is why the declined call above
    // succeeds for the same name.
    auto refused = confirmation_from_dialog(state, "wipe", true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as<PermissionDenied>()->path, "confirmation missing or invalid");
}

}  // namespace
}  // namespace backup_test

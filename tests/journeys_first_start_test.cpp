// The first start of the real program and the starts after it: the consent gate, the tutorial on
// Daily, a reload without gate or crash banner, and how a user is welcomed back after each length of
// absence.

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "journeys_support.h"

namespace kestrow::journeys {
namespace {

using nlohmann::json;

const char* kCrashBanner = "We noticed Kestrow closed unexpectedly last time — want to send a report?";

class FirstStart : public Journey {};

TEST_F(FirstStart, TheGateLeadsToTheTutorialOnDailyAndAReloadShowsNeitherGateNorCrashBanner) {
    start();
    ASSERT_TRUE(shows("Before you start the beta", 90));
    keep_screenshot("journey-first-start-gate");
    // From the keyboard: the agreement is reached by focus and Enter.
    focus({{"button", "Agree and continue"}});
    press({kestrow::testing::kEnter});
    ASSERT_TRUE(present({{"region", "Daily view"}}));
    const Path today = {{"grid", "Today's tasks grid"}};
    ASSERT_TRUE(present(today));
    for (const char* title :
         {"Click the eye icon at the end of this task's row", "How to use this getting started project",
          "Intro and getting around - complete the subtasks"})
        EXPECT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", re(title)}}, 5)) << title;
    keep_screenshot("journey-first-start-daily");

    EXPECT_EQ(rows("SELECT count(*) FROM tasks t JOIN projects p ON p.id = t.project_id "
                   "WHERE p.name = 'Getting Started' AND t.deleted_at IS NULL"),
              std::vector<std::string>{"33"});
    EXPECT_EQ(rows("SELECT tutorial_seeded, analytics_agreed_at IS NOT NULL FROM user_preferences"),
              std::vector<std::string>{"1|1"});

    run("location.reload(); done(null);");
    ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
    EXPECT_FALSE(shows("Before you start the beta", 2));
    EXPECT_FALSE(shows(kCrashBanner, 3));
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Getting Started'"),
              std::vector<std::string>{"1"});
    keep_screenshot("journey-first-start-after-reload");

    // A clean close and a new start: still no gate, no banner, and the tutorial is not seeded twice.
    ASSERT_TRUE(close_window());
    start();
    ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
    EXPECT_FALSE(shows(kCrashBanner, 3));
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Getting Started'"),
              std::vector<std::string>{"1"});
}

std::string iso_hours_ago(double hours) {
    auto then =
        std::chrono::system_clock::now() - std::chrono::milliseconds(static_cast<long long>(hours * 3600000));
    std::time_t t = std::chrono::system_clock::to_time_t(then);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::ostringstream out;
    out << std::put_time(&utc, "%Y-%m-%dT%H:%M:%S") << ".000Z";
    return out.str();
}

struct Absence {
    const char* tier;
    double hours;
    const char* words;    // what the user reads first; null: nothing but the Daily view
    const char* focused;  // the button that has the focus, when the flow opens
};

TEST_F(FirstStart, EachLengthOfAbsenceIsWelcomedWithItsOwnWords) {
    start();
    agree_to_start();
    ASSERT_TRUE(close_window());
    const Absence absences[] = {
        {"active", 52, nullptr, nullptr},
        {"short", 4 * 24, "Welcome back.", nullptr},
        {"medium", 10 * 24, "Welcome back. How would you like to start?", "Plan my day"},
        {"long", 30 * 24, "Welcome back. How would you like to start?", "What's active?"},
        {"extended", 90 * 24, "Welcome back. Let's start simple.", nullptr},
    };
    for (const auto& absence : absences) {
        SCOPED_TRACE(absence.tier);
        write_to_database("UPDATE user_preferences SET last_opened_at = '" + iso_hours_ago(absence.hours) +
                          "'");
        start();
        if (absence.words == nullptr) {
            ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
            EXPECT_FALSE(shows("Welcome back", 3));
        } else if (std::string(absence.tier) == "short") {
            ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
            ASSERT_TRUE(present({{"status", "Welcome back"}}));
            EXPECT_EQ(text_of({{"status", "Welcome back"}}).find("Welcome back."), 0u);
            keep_screenshot("journey-welcome-back-short");
            click({{"status", "Welcome back"}, {"button", "Dismiss welcome message"}});
            EXPECT_TRUE(gone({{"status", "Welcome back"}}));
        } else {
            ASSERT_TRUE(present({{"heading", absence.words}}, 60));
            EXPECT_FALSE(present({{"region", "Daily view"}}, 1))
                << "the flow stands in place of the Daily view";
            if (absence.focused != nullptr) {
                EXPECT_TRUE(focus_on(absence.focused));
            } else {
                EXPECT_TRUE(shows("What would you like to focus on today?", 5));
                EXPECT_FALSE(present({{"button", "Just dive in"}}, 1));
            }
            keep_screenshot(std::string("journey-welcome-back-") + absence.tier);
        }
        // The start stored its own time: the next start would find no absence.
        auto stored = rows("SELECT last_opened_at FROM user_preferences");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_GT(stored[0], iso_hours_ago(1));
        ASSERT_TRUE(close_window());
    }
}

}  // namespace
}  // namespace kestrow::journeys

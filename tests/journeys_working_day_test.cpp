// A working day in the real program, from the keyboard where a user would use it: a project made in
// the sidebar, a quick add with a project and a tag, cells edited, a task completed and the completion
// undone, the day planned, a search hit opened, and a note with a pasted image written and the window
// closed while it is still saving; the next start shows the note whole.

#include <chrono>

#include "journeys_support.h"

namespace kestrow::journeys {
namespace {

using kestrow::testing::kArrowDown;
using kestrow::testing::kControl;
using kestrow::testing::kEnter;
using kestrow::testing::kEscape;
using nlohmann::json;

const Path kToday = {{"grid", "Today's tasks grid"}};

Path in_today(Target t) {
    Path p = kToday;
    p.push_back(std::move(t));
    return p;
}

Path operator+(Path p, Target t) {
    p.push_back(std::move(t));
    return p;
}

class WorkingDay : public Journey {
protected:
    std::string task_field(const std::string& title, const std::string& sql_field) const {
        auto r =
            rows("SELECT " + sql_field + " FROM tasks WHERE deleted_at IS NULL AND title = '" + title + "'");
        return r.size() == 1 ? r[0] : "(" + std::to_string(r.size()) + " tasks titled " + title + ")";
    }
    // A cell shows its new value before the write lands: the field once it reads `want`, or as it
    // last read after `seconds`.
    std::string task_field_once(const std::string& title, const std::string& sql_field,
                                const std::string& want, int seconds = 10) const {
        std::string got;
        kestrow::testing::wait_until(
            [&] {
                got = task_field(title, sql_field);
                return got == want;
            },
            std::chrono::seconds(seconds));
        return got;
    }
};

TEST_F(WorkingDay, FromQuickAddToANoteThatSurvivesTheClose) {
    start();
    agree_to_start();

    // A project of one's own, named in the sidebar.
    click({{"navigation", "Sidebar navigation"}, {"button", "New project"}});
    focus({{"region", "Project detail"}, {"textbox", "Name"}});
    press({kControl, "a"});
    type("Errands");
    press({kEnter});
    ASSERT_TRUE(present({{"navigation", "Sidebar navigation"}, {"button", "Errands"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Errands' AND deleted_at IS NULL"),
              std::vector<std::string>{"1"});

    // Quick add on Daily names the project and a tag.
    click({{"navigation", "Sidebar navigation"}, {"button", "Daily"}});
    focus({{"region", "Daily view"}, {"textbox", "New task"}});
    type("Buy milk #Errands @shop");
    press({kEnter});
    press({kEnter});
    ASSERT_TRUE(present(in_today({"row", re("^Buy milk")})));
    EXPECT_EQ(task_field("Buy milk", "(SELECT name FROM projects p WHERE p.id = project_id)"), "Errands");
    EXPECT_EQ(
        rows("SELECT g.name FROM tags g JOIN task_tags x ON x.tag_id = g.id JOIN tasks t ON t.id = x.task_id "
             "WHERE t.title = 'Buy milk'"),
        std::vector<std::string>{"shop"});
    keep_screenshot("journey-day-quick-add");

    // Cells: the energy level cycles from the keyboard.
    const Target milk = {"row", re("^Buy milk")};
    focus(in_today(milk) + Target{"button", re("^Energy level: ")});
    press({" "});
    EXPECT_TRUE(present(in_today(milk) + Target{"button", re("^Energy level: Low energy")}, 10));
    EXPECT_EQ(task_field_once("Buy milk", "energy_level", "low"), "low");

    // Complete, then undo from the toast.
    focus(in_today(milk) + Target{"checkbox", nullptr});
    press({" "});
    ASSERT_TRUE(shows("Marked Buy milk done."));
    EXPECT_EQ(task_field_once("Buy milk", "state", "completed"), "completed");
    keep_screenshot("journey-day-completed");
    click({{"button", "Undo"}});
    ASSERT_TRUE(present(in_today({"row", re("^Buy milk")})));
    EXPECT_EQ(task_field_once("Buy milk", "state", "active"), "active");

    // Plan the day: the sheet opens from the footer and applies.
    click({{"button", "Plan my day"}});
    ASSERT_TRUE(present({{"dialog", "Plan your day"}}));
    keep_screenshot("journey-day-planning");
    click({{"dialog", "Plan your day"}, {"button", "Apply"}});
    // The sheet closes, or, with more than fits today, turns into the sort step with its own Apply.
    EXPECT_TRUE(gone({{"dialog", "Plan your day"}})) << "the planning sheet did not apply";
    const Path sort = {{"dialog", "Sort what matters most"}};
    if (present(sort, 1)) {
        keep_screenshot("journey-day-planning-order");
        click(sort + Target{"button", "Apply"});
        EXPECT_TRUE(gone(sort)) << "the sort step stayed open";
    }
    EXPECT_TRUE(present(in_today(milk)));

    // Search, and open the hit.
    click({{"navigation", "Sidebar navigation"}, {"button", "Search"}});
    focus({{"combobox", "Search tasks, projects, tags"}});
    type("Buy mi");
    ASSERT_TRUE(present({{"listbox", "Search results"}, {"option", re("^Buy milk")}}));
    press({kArrowDown});
    press({kEnter});
    // A task's hit opens its project, where the task's row leads to its page.
    ASSERT_TRUE(present({{"region", "Project detail"}, {"heading", "Errands"}}));
    keep_screenshot("journey-day-search-hit");
    click({{"region", "Project detail"}, {"row", re("^Buy milk")}, {"button", "View details"}});
    ASSERT_TRUE(present({{"heading", "Buy milk"}}));
    keep_screenshot("journey-day-task-page");

    // A note with a pasted image, and the window closed at once.
    click({{"button", "Description"}});
    focus({{"textbox", "Description"}});
    type("Whole milk, two litres");
    json pasted = run(R"JS(
        const canvas = document.createElement('canvas');
        canvas.width = 120; canvas.height = 60;
        const c = canvas.getContext('2d'); c.fillStyle = '#16a34a'; c.fillRect(0, 0, 120, 60);
        canvas.toBlob((blob) => {
          const data = new DataTransfer();
          data.items.add(new File([blob], 'receipt.png', { type: 'image/png' }));
          document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
          K.until(() => document.querySelector('[data-slot="rte-image"] img'), 20000).then((img) => done(!!img));
        }, 'image/png');)JS");
    ASSERT_EQ(pasted, json(true)) << "the pasted image was not shown";
    type(" from the shop");
    keep_screenshot("journey-day-note");
    ASSERT_TRUE(close_window());

    const std::string note = task_field("Buy milk", "description");
    // The image sits where it was pasted, between the two pieces typed around it.
    const auto first = note.find("Whole milk, two litres"), pasted_at = note.find("](asset://image/"),
               last = note.find("from the shop");
    EXPECT_TRUE(first != std::string::npos && pasted_at != std::string::npos && last != std::string::npos &&
                first < pasted_at && pasted_at < last)
        << note;
    EXPECT_EQ(rows("SELECT count(*) FROM entity_images"), std::vector<std::string>{"1"});
    start();
    click({{"navigation", "Sidebar navigation"}, {"button", "Search"}});
    focus({{"combobox", "Search tasks, projects, tags"}});
    type("Buy mi");
    ASSERT_TRUE(present({{"listbox", "Search results"}, {"option", re("^Buy milk")}}));
    press({kArrowDown});
    press({kEnter});
    ASSERT_TRUE(present({{"region", "Project detail"}, {"heading", "Errands"}}));
    click({{"region", "Project detail"}, {"row", re("^Buy milk")}, {"button", "View details"}});
    ASSERT_TRUE(present({{"heading", "Buy milk"}}));
    ASSERT_TRUE(shows("Whole milk, two litres"));
    EXPECT_TRUE(shows("from the shop"));
    json image =
        run("K.until(() => [...document.querySelectorAll('[data-slot=\"rte-image\"] img')].find((i) => "
            "i.naturalWidth === "
            "120), 20000).then((i) => done(!!i));");
    EXPECT_EQ(image, json(true)) << "the note's image is not shown after the restart";
    keep_screenshot("journey-day-note-after-restart");
    press({kEscape});
}

}  // namespace
}  // namespace kestrow::journeys

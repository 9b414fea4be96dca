// A working day in the real program, from the keyboard where a user would use it: a project made in
// the sidebar, a quick add with a project and a tag, cells edited, a task completed and the completion
// undone, the day planned, a search hit opened, its project grown past the window and walked by
// keyboard, and a note with a pasted image written and the window closed while it is still saving;
// the next start shows the note whole.

#include <chrono>

#include "journeys_support.h"

namespace kestrow::journeys {
namespace {

using kestrow::testing::kArrowDown;
using kestrow::testing::kArrowUp;
using kestrow::testing::kControl;
using kestrow::testing::kEnter;
using kestrow::testing::kEscape;
using nlohmann::json;

const Path kToday = {{"grid", "Today's tasks grid"}};
// The driver's names of Home and End.
constexpr const char* kHome = "\ue011";
constexpr const char* kEnd = "\ue010";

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

    // A date is typed whole in the grid, its year in view.
    focus(in_today(milk) + Target{"button", "No date — click to set"});
    press({kEnter});
    ASSERT_TRUE(focus_on("Edit date"));
    type("2026-12-24");
    EXPECT_EQ(run("const f = document.activeElement; done(`${f.type} ${f.scrollWidth <= f.clientWidth}`);"),
              json("text true"));
    keep_screenshot("journey-day-date-editor");
    press({kEnter});
    click({{"dialog", "Choose date type"}, {"button", "Due date"}});
    EXPECT_EQ(task_field_once("Buy milk", "due_date", "2026-12-24"), "2026-12-24");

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
    // The box takes the typing itself: a letter left on the button would be a global shortcut.
    ASSERT_TRUE(focus_on("Search tasks, projects, tags"));
    type("Buy mi");
    ASSERT_TRUE(present({{"listbox", "Search results"}, {"option", re("^Buy milk")}}));
    press({kArrowDown});
    press({kEnter});
    // A task's hit opens its project, where the task's row leads to its page.
    ASSERT_TRUE(present({{"region", "Project detail"}, {"heading", "Errands"}}));
    keep_screenshot("journey-day-search-hit");

    // A list far longer than the window: 400 more tasks in Errands. The grid draws a part of them,
    // tells the whole size, and the keyboard reaches the last row and the header.
    json seeded = run(R"JS(
        (async () => {
          const ipc = window.__KESTROW_IPC__, db = 'sqlite:kestrow-beta.db';
          const digits = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
          const [{ id: project }] = await ipc.invoke('db_select', { db, operation: 'test_bridge.select_project_id_by_name', params: ['Errands'] });
          for (let i = 1; i <= 400; i += 1) {
            const key = 'b' + digits[Math.floor(i / 62)] + digits[i % 62];
            await ipc.invoke('db_execute', { db, operation: 'tasks.insert_into_tasks', params: [crypto.randomUUID(), 'local-user', project, null,
              'Long ' + String(i).padStart(3, '0'), null, 'active', null, 'one_off', null, null, null, 0, 0, null, null, null, key, key, null, null] });
          }
          return true;
        })().then(done, (e) => done(String(e)));)JS");
    ASSERT_EQ(seeded, json(true));
    // The page reads its rows when it opens: away to Daily and back, from the keyboard (the search
    // panel still covers the sidebar for the pointer).
    focus({{"navigation", "Sidebar navigation"}, {"button", "Daily"}});
    press({kEnter});
    ASSERT_TRUE(present({{"region", "Daily view"}}));
    focus({{"navigation", "Sidebar navigation"}, {"button", "Errands"}});
    press({kEnter});
    const Path errands = {{"grid", "Errands tasks grid"}};
    ASSERT_TRUE(present(errands + Target{"row", re("^Buy milk")}));
    const auto grid_state = [&] {
        return run(R"JS(
            const grid = document.querySelector('[role="grid"][aria-label="Errands tasks grid"]');
            const row = document.activeElement && document.activeElement.closest('[role="row"]');
            done({ count: grid.getAttribute('aria-rowcount'), drawn: grid.querySelectorAll('[role="row"][data-task-id]').length,
                   focused: row ? row.getAttribute('data-title') || 'header' : null, index: row ? row.getAttribute('aria-rowindex') : null });)JS");
    };
    json state = grid_state();
    EXPECT_EQ(state["count"], "402");
    EXPECT_LT(state["drawn"].get<int>(), 120);
    focus(errands + Target{"row", re("^Buy milk")} + Target{"checkbox", nullptr});
    press({kEnd});
    ASSERT_TRUE(kestrow::testing::wait_until([&] { return grid_state()["focused"] == "Long 400"; },
                                             std::chrono::seconds(10)));
    EXPECT_EQ(grid_state()["index"], "402");
    keep_screenshot("journey-day-long-list-end");
    press({kHome});
    ASSERT_TRUE(kestrow::testing::wait_until([&] { return grid_state()["focused"] == "Buy milk"; },
                                             std::chrono::seconds(10)));
    press({kArrowUp});
    ASSERT_TRUE(kestrow::testing::wait_until([&] { return grid_state()["focused"] == "header"; },
                                             std::chrono::seconds(10)));
    press({kArrowDown});
    ASSERT_TRUE(kestrow::testing::wait_until([&] { return grid_state()["focused"] == "Buy milk"; },
                                             std::chrono::seconds(10)));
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

// Focus never falls to the page after the gate, a palette hit, a pointer's completion or the
// toast's Undo: it lands in the new view, or on the same control of the row that took the place.
TEST_F(WorkingDay, FocusKeepsAHomeAfterTheGateAPaletteHitACompletionAndItsUndo) {
    start();
    ASSERT_TRUE(shows("Before you start the beta", 90));
    focus({{"button", "Agree and continue"}});
    press({kEnter});
    ASSERT_TRUE(present({{"region", "Daily view"}}));
    EXPECT_TRUE(focus_on("Primary view"));

    // A completion toggle of Today's grid, in a row other than the first.
    const auto checkbox_in_today = [&]() {
        return run(
            "K.until(() => { const a = document.activeElement; return a && K.role(a) === 'checkbox' && "
            "a.closest('[role=\"grid\"]') && K.name(a.closest('[role=\"grid\"]')) === \"Today's tasks grid\" "
            "&& K.name(a.closest('[role=\"row\"]')); }, 10000).then((row) => done(row || 'not a completion "
            "toggle "
            "of Today: ' + K.focusedName()));");
    };
    const Target first_row = {"row", re("^How to use this getting started project")};
    ASSERT_TRUE(present(in_today(first_row)));
    click(in_today(first_row) + Target{"checkbox", nullptr});
    ASSERT_TRUE(shows("Marked How to use this getting started project done."));
    const json after_completion = checkbox_in_today();
    EXPECT_TRUE(after_completion.is_string() && !after_completion.get<std::string>().starts_with("not a"))
        << after_completion.dump();
    keep_screenshot("journey-focus-after-completion");

    click({{"button", "Undo"}});
    ASSERT_TRUE(present(in_today(first_row)));
    const json after_undo = checkbox_in_today();
    EXPECT_TRUE(after_undo.is_string() && !after_undo.get<std::string>().starts_with("not a"))
        << after_undo.dump();

    // The palette's project hit, chosen from the keyboard.
    press({kControl, "k"});
    ASSERT_TRUE(focus_on("Command palette"));
    type("Getting Started");
    ASSERT_TRUE(present({{"option", re("^Project ?Getting Started")}}));
    for (int i = 0; i < 12; ++i) {
        const json selected =
            run("done(document.querySelector('[cmdk-item][aria-selected=\"true\"]')?.textContent ?? '')");
        if (selected.get<std::string>().starts_with("Project")) break;
        press({kArrowDown});
    }
    press({kEnter});
    ASSERT_TRUE(present({{"region", "Project detail"}, {"heading", "Getting Started"}}));
    EXPECT_TRUE(focus_on("Primary view"));
    keep_screenshot("journey-focus-after-palette-hit");
}

// The filter builder's From and To take a date typed whole, as the grid's date cell does.
TEST_F(WorkingDay, AFilterDateRangeIsTypedWhole) {
    start();
    agree_to_start();
    click({{"navigation", "Sidebar navigation"}, {"button", "Manage Filters"}});
    click({{"main", "Primary view"}, {"button", "+ Add a filter"}});
    click({{"button", "+ Add"}});
    click({{"menuitem", "Date"}});
    click({{"dialog", "Edit date filter"}, {"combobox", "Predicate"}});
    click({{"option", "in date range"}});
    for (const auto& [label, date] : {std::pair{"From", "2026-03-01"}, std::pair{"To", "2026-03-31"}}) {
        focus({{"dialog", "Edit date filter"}, {"textbox", label}});
        type(date);
        EXPECT_EQ(run("done(document.activeElement.value)"), json(date)) << label;
    }
    keep_screenshot("journey-filter-date-range-typed");
    press({kEnter});
    EXPECT_TRUE(present({{"group", "Filter pill group: Date: due between 2026-03-01 and 2026-03-31"}}));
}

}  // namespace
}  // namespace kestrow::journeys

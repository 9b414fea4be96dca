/*
 * Runs operations through the gate and then the renderer, and compares the resulting SQL or error
 * text with what is expected. The first test reads its cases from a JSON file and renders only
 * what the gate let through; the second hands the renderer an operation built in place, so no gate
 * stands before it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "sql_commands/gate.h"
#include "sql_commands/run_operation.h"

namespace kestrow::sql_commands {
namespace {

// The same table drives the interface's gate in its own suite.
TEST(GateCases, TheHostGateAnswersEveryCaseOfTheSharedTable) {
    std::ifstream in(KESTROW_GATE_CASES);
    ASSERT_TRUE(in.good());
    const auto doc = nlohmann::json::parse(in);
    ASSERT_FALSE(doc.at("cases").empty());
    for (const auto& c : doc.at("cases")) {
        const std::string name = c.at("name");
        const IdentifierMap identifiers = identifier_map(c.value("identifiers", nlohmann::json::object()));
        // Any kind other than "select" counts as Execute, so a misspelt kind in the table does not
        // fail here by itself.
        const auto kind = c.at("kind") == "select" ? OperationKind::Select : OperationKind::Execute;
        const std::size_t params = c.at("paramCount");
        const auto& expected = c.at("host");

        // At most one of these is filled, so an error from either stage lands in got_error and
        // leaves got_sql empty.
        std::string got_sql;
        std::string got_error;
        if (auto entry = gate_operation(c.at("operation").get<std::string>(), kind, identifiers, params);
            !entry) {
            got_error = entry.error();
        } else if (auto sql = render_operation_sql(**entry, identifiers, params); !sql) {
            got_error = sql.error();
        } else {
            got_sql = *sql;
        }
        if (expected.contains("sql")) {
            EXPECT_EQ(got_error, "") << name;
            EXPECT_EQ(got_sql, expected.at("sql").get<std::string>()) << name;
        } else {
            EXPECT_EQ(got_error, expected.at("error").get<std::string>()) << name;
        }
    }
}

TEST(Render, RendersEveryTokenOccurrenceAndReportsAMissingSlot) {
    static constexpr std::string_view allowed[] = {"task_tags", "project_tags"};
    static constexpr std::string_view columns[] = {"task_id", "tag_id"};
    static constexpr IdentifierSlot slots[] = {{"table", SlotKind::Single, allowed},
                                               {"cols", SlotKind::ColumnNameList, columns}};
    // The repeat placeholder has no fixed parameters and two occurrences, so 4 parameters give (4
    // - 0) / 2 = 2 marks in each list.
    const RegisteredOperation op{
        "x.y", "SELECT {cols} FROM {table} WHERE a IN ({ids}) OR b IN ({ids}) /* {table} */",
        OperationKind::Select, slots, RepeatPlaceholder{"ids", 0, 2}};
    const IdentifierMap ids = {{"table", "task_tags"}, {"cols", "task_id,tag_id"}};
    EXPECT_EQ(*render_operation_sql(op, ids, 4),
              "SELECT task_id,tag_id FROM task_tags WHERE a IN (?,?) OR b IN (?,?) /* task_tags */");
    EXPECT_EQ(*render_operation_sql(op, ids, 0),
              "SELECT task_id,tag_id FROM task_tags WHERE a IN () OR b IN () /* task_tags */");
    // Without "cols" the renderer must return an error itself rather than leave the token in the
    // SQL.
    EXPECT_EQ(render_operation_sql(op, {{"table", "task_tags"}}, 2).error(),
              "internal error: slot \"cols\" missing after gate");
}

}  // namespace
}  // namespace kestrow::sql_commands

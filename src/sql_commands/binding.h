#pragma once
// JSON parameters in, JSON rows out.

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrow::sql_commands {

// Binds one parameter at a 1-based index: null as NULL, text as text, every number as a 64-bit
// float, anything else as the text of its compact JSON form. Returns SQLite's result code.
// Text is bound without a copy, so the value must outlive the statement's run.
int bind_json_param(sqlite3_stmt* statement, int index, const nlohmann::json& value);

// Serialises the rows of one statement as a JSON list of objects, straight to text: members in
// ascending byte order of their names, a later column replacing an earlier one of the same name,
// each value converted by its storage class.
class RowWriter {
public:
    explicit RowWriter(sqlite3_stmt* statement);

    // Appends the object for the statement's current row.
    void append_row(std::string& out) const;

private:
    struct Member {
        std::string key;  // the quoted name and the colon
        int column;
    };
    sqlite3_stmt* statement_;
    std::vector<Member> members_;
};

// Appends text as a JSON string (the bytes must be valid UTF-8).
void append_json_string(std::string& out, std::string_view text);

}  // namespace kestrow::sql_commands

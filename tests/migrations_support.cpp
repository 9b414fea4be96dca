#include "migrations_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace kestrow::migrations_test {

namespace {

// Lets unique_ptr finalize a statement on every way out of a scope, including when an exception
// passes through.
struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

std::string trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 become where char is signed. Those bytes are legal in UTF-8 SQL text.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compiles only the first statement in sql, since the tail pointer is not asked for. It throws on
// failure, so callers can use the result without a test; code that must survive a failure calls
// sqlite3_prepare_v2 itself.
Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("prepare failed: " + std::string(sqlite3_errmsg(db)) + " in " + sql);
    }
    return Statement(raw);
}

std::string column_text(sqlite3_stmt* s, int i) {
    // The type has to be read before sqlite3_column_text, which may convert the value and leave
    // the reported type undefined. A NULL becomes the word NULL, so it reads the same as a text
    // value with those four letters.
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return "NULL";
    const auto* text = sqlite3_column_text(s, i);
    // The byte count is fetched after the text, as SQLite requires for the two to agree, and it
    // keeps text with embedded zero bytes whole.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

// SQL text broken into tokens, so that spacing, identifier quotes and keyword case do not count.
std::vector<std::string> tokenize(std::string_view sql) {
    // Bare words and quoted identifiers are lowercased and lose their quotes, while string
    // literals keep both case and quotes. So "Name" TEXT DEFAULT 'Ab' gives name, text, default,
    // 'Ab'.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n') ++i;
        } else if (c == '\'') {
            std::size_t j = i + 1;
            while (j < sql.size()) {
                // Two single quotes in a row are an escaped quote, not the end of the literal, so
                // 'it''s' stays one token.
                if (sql[j] == '\'' && j + 1 < sql.size() && sql[j + 1] == '\'') {
                    j += 2;
                } else if (sql[j] == '\'') {
                    break;
                } else {
                    ++j;
                }
            }
            // If the closing quote is missing, j equals sql.size() and substr clamps the length,
            // so the token is simply the rest of the text. The index then lies past the end and
            // the loop stops.
            out.emplace_back(sql.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t j = sql.find(close, i + 1);
            if (j == std::string_view::npos) j = sql.size();
            out.push_back(lower(std::string(sql.substr(i + 1, j - i - 1))));
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
            out.push_back(lower(std::string(sql.substr(i, j - i))));
            i = j;
        } else {
            static const char* pairs[] = {"!=", "<>", "<=", ">=", "==", "||"};
            std::string token(1, c);
            // The default token is the single character; a two-character operator replaces it.
            // Without this, a <= b would split into four tokens and print as "a < = b".
            for (const char* p : pairs) {
                if (sql.substr(i, 2) == p) token = p;
            }
            out.push_back(token);
            i += token.size();
        }
    }
    return out;
}

// Joins the half-open range [from, to) with single spaces, except after an opening parenthesis and
// before a closing one or a comma. The tokens length, (, x, ), >, 0 become "length (x) > 0".
std::string join_tokens(const std::vector<std::string>& tokens, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const std::string& t = tokens[i];
        if (!out.empty() && out.back() != '(' && t != ")" && t != ",") out += ' ';
        out += t;
    }
    return out;
}

// The balanced contents of every CHECK ( ... ) of a CREATE TABLE text.
std::vector<std::string> checks_of(const std::string& sql) {
    auto tokens = tokenize(sql);
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] != "check" || tokens[i + 1] != "(") continue;
        // Counting depth finds the parenthesis that closes the CHECK itself. In CHECK (length(x) >
        // 0) the depth goes 1, 2, 1, 0, so the inner closing parenthesis does not end the search.
        // The outer pair is left out of the stored text.
        int depth = 0;
        std::size_t j = i + 1;
        for (; j < tokens.size(); ++j) {
            if (tokens[j] == "(") ++depth;
            if (tokens[j] == ")" && --depth == 0) break;
        }
        out.push_back(join_tokens(tokens, i + 2, j));
        i = j;
    }
    // Sorting makes the result independent of where in the table text the constraints were
    // written.
    std::sort(out.begin(), out.end());
    return out;
}

// What follows the first top-level occurrence of keyword in the text.
std::string after_keyword(const std::string& sql, const std::string& keyword) {
    auto tokens = tokenize(sql);
    // A keyword inside parentheses is passed over, so a WHERE in a subquery or an AS in a column
    // expression is not taken for the statement's own. The result is empty when the keyword is not
    // found.
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "(") ++depth;
        if (tokens[i] == ")") --depth;
        if (depth == 0 && tokens[i] == keyword) return join_tokens(tokens, i + 1, tokens.size());
    }
    return "";
}

// A table counts as a shadow only when its name is exactly a known virtual table's name plus one
// of these suffixes. With a virtual table docs, docs_idx matches but docs_index does not.
bool is_fts_shadow(const std::string& name, const std::set<std::string>& virtual_tables) {
    static const char* suffixes[] = {"_data", "_idx", "_content", "_docsize", "_config"};
    for (const auto& vt : virtual_tables) {
        for (const char* s : suffixes) {
            if (name == vt + s) return true;
        }
    }
    return false;
}

std::string table_block(sqlite3* db, const std::string& name, const std::string& sql,
                        const std::map<std::string, std::string>& index_sql) {
    std::ostringstream out;
    out << "table " << name << "\n";
    {
        // The name notnull is quoted because it is an SQL keyword, as are from, table, to and
        // unique in the queries below.
        auto s = prepare(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            std::string dflt = sqlite3_column_type(s.get(), 3) == SQLITE_NULL ? "-" : column_text(s.get(), 3);
            out << "  column " << column_text(s.get(), 0) << " " << column_text(s.get(), 1)
                << " notnull=" << column_text(s.get(), 2) << " default=" << dflt
                << " pk=" << column_text(s.get(), 4) << "\n";
        }
    }
    for (const auto& check : checks_of(sql)) out << "  check " << check << "\n";
    {
        std::vector<std::tuple<std::string, std::string, std::string>> keys;
        auto s = prepare(db, "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)");
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            // The target column is NULL when the foreign key names only the parent table, and then
            // the line prints as table(NULL).
            keys.emplace_back(column_text(s.get(), 0), column_text(s.get(), 1), column_text(s.get(), 2));
        }
        std::sort(keys.begin(), keys.end());
        for (const auto& [from, table, to] : keys)
            out << "  foreign key " << from << " -> " << table << "(" << to << ")\n";
    }
    {
        std::vector<std::string> lines;
        auto s = prepare(db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)");
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            std::string index = column_text(s.get(), 0);
            std::string line = "  index " + index + " unique=" + column_text(s.get(), 1) +
                               " origin=" + column_text(s.get(), 2);
            std::string columns;
            // Ordering by seqno keeps the columns in key order, which is part of what an index
            // means: (a, b) and (b, a) must print differently. A key part that is an expression
            // has no name and prints as NULL.
            auto c = prepare(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
            sqlite3_bind_text(c.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(c.get()) == SQLITE_ROW) {
                if (!columns.empty()) columns += ", ";
                columns += column_text(c.get(), 0);
            }
            line += " columns=(" + columns + ")";
            if (column_text(s.get(), 3) == "1") {
                auto it = index_sql.find(index);
                line += " where " +
                        (it == index_sql.end() ? std::string("?") : after_keyword(it->second, "where"));
            }
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        for (const auto& line : lines) out << line << "\n";
    }
    return out.str();
}

// Unlike prepare, this turns a failed compile into an empty result, so one table that cannot be
// described does not abort the whole schema_dump.
std::string column_names_block(sqlite3* db, const std::string& name) {
    std::ostringstream out;
    sqlite3_stmt* raw = nullptr;
    // A full-text table whose module is missing cannot be described; the block then lists no columns.
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &raw, nullptr) != SQLITE_OK)
        return "";
    Statement s(raw);
    sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s.get()) == SQLITE_ROW) out << "  column " << column_text(s.get(), 0) << "\n";
    return out.str();
}

}  // namespace

std::string read_text(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as stored, with no line-ending translation on platforms that do
    // it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// order.txt alone decides which migrations are loaded and in what sequence. Each line holds a name
// without the .sql extension; blank lines and lines starting with # are skipped. A listed file
// that cannot be read throws, so the list is never returned incomplete.
std::vector<Migration> read_migrations(const std::filesystem::path& dir) {
    std::vector<Migration> list;
    std::istringstream order(read_text(dir / "order.txt"));
    std::string line;
    while (std::getline(order, line)) {
        std::string name = trim(line);
        if (name.empty() || name[0] == '#') continue;
        list.push_back({name, read_text(dir / (name + ".sql"))});
    }
    return list;
}

// Each semicolon ends a piece, and pieces holding only whitespace are dropped: "a; ;b;" gives a
// and b. Text after the last semicolon is kept as a piece of its own.
std::vector<std::string> split_statements(std::string_view sql) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= sql.size()) {
        std::size_t end = sql.find(';', start);
        // With no semicolon left, end becomes the size and start then moves to size + 1, which
        // ends the loop.
        if (end == std::string_view::npos) end = sql.size();
        std::string piece = trim(sql.substr(start, end - start));
        if (!piece.empty()) out.push_back(piece);
        start = end + 1;
    }
    return out;
}

// Cuts each line at its first double dash and squeezes every run of whitespace to one space, so "a
// -- x" followed by a line "  b" becomes "a b".
std::string registered_form(std::string_view piece) {
    std::string stripped;
    std::size_t start = 0;
    while (start <= piece.size()) {
        std::size_t end = piece.find('\n', start);
        if (end == std::string_view::npos) end = piece.size();
        std::string_view line = piece.substr(start, end - start);
        std::size_t dash = line.find("--");
        stripped.append(line.substr(0, dash == std::string_view::npos ? line.size() : dash));
        // Putting the line break back keeps the last word of one line from running into the first
        // word of the next.
        stripped.push_back('\n');
        start = end + 1;
    }
    std::string out;
    bool space = false;
    for (char c : stripped) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
        } else {
            // A space is written only once another visible character follows, and never first, so
            // the result has none at either end.
            if (space && !out.empty()) out.push_back(' ');
            space = false;
            out.push_back(c);
        }
    }
    return out;
}

SqliteHandle open_database(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite can hand back a connection object even when opening fails, so it goes into the handle
    // before the result code is tested.
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
    sqlite3_busy_timeout(raw, 5000);
    // SQLite keeps foreign key enforcement per connection and usually has it off by default, so it
    // is switched on for each database opened here.
    if (auto e = execute(raw, "PRAGMA foreign_keys = ON")) throw std::runtime_error(*e);
    return db;
}

// A returned value means failure, so "if (auto e = execute(...))" is the error branch and
// "!execute(...)" means success. Only the first statement in sql runs; any rows it yields are
// stepped over and discarded.
std::optional<std::string> execute(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return std::string(sqlite3_errmsg(db));
    Statement s(raw);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return std::string(sqlite3_errmsg(db));
    return std::nullopt;
}

// Runs several statements in a row and stops at the first error; statements before it keep their
// effect unless the script opened a transaction. The message is copied before sqlite3_free
// releases SQLite's buffer.
std::optional<std::string> execute_script(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        return message;
    }
    return std::nullopt;
}

// Works on the half-open range [from, to), so from 2 and to 5 covers entries 2, 3 and 4; a value
// of to beyond the list is harmless. Recorded migrations are skipped and not counted in applied.
// No transaction is opened here, so after a failure the statements that already ran stay in place
// while the migration's name stays unrecorded.
ApplyOutcome apply_migrations(sqlite3* db, const std::vector<Migration>& list, std::size_t from,
                              std::size_t to) {
    ApplyOutcome outcome;
    if (auto e = execute(db,
                         "CREATE TABLE IF NOT EXISTS _migrations ( name TEXT PRIMARY KEY, applied_at TEXT "
                         "NOT NULL DEFAULT (datetime('now')) )")) {
        outcome.failure = *e;
        return outcome;
    }
    std::set<std::string> recorded;
    for (const auto& row : query_rows(db, "SELECT name FROM _migrations ORDER BY name")) recorded.insert(row);
    static const std::regex create_view(R"(^CREATE\s+VIEW\s+([A-Za-z0-9_]+))", std::regex::icase);
    for (std::size_t m = from; m < to && m < list.size(); ++m) {
        const Migration& migration = list[m];
        if (recorded.count(migration.name)) continue;
        for (const std::string& piece : split_statements(migration.sql)) {
            auto error = execute(db, registered_form(piece));
            if (!error) continue;
            // The error text decides what is tolerated. A column that already exists becomes a
            // warning and the remaining statements still run, so a migration can be applied to a
            // schema that has part of its changes.
            if (error->find("duplicate column") != std::string::npos) {
                outcome.warnings.push_back("Skipping statement in " + migration.name + ": " + *error);
                continue;
            }
            if (error->find("already exists") != std::string::npos) {
                std::smatch view;
                // An existing view is dropped and created again so that it takes the new
                // definition, which a mere skip would not do. The conditions run left to right:
                // the drop needs a matched name, and the create needs a successful drop. Success
                // leaves no warning; other existing objects are left as they are and reported.
                if (std::regex_search(piece, view, create_view) &&
                    !execute(db, "DROP VIEW " + view[1].str()) && !execute(db, registered_form(piece))) {
                    continue;
                }
                outcome.warnings.push_back("Skipping statement in " + migration.name + ": " + *error);
                continue;
            }
            outcome.failure = "Migration " + migration.name + " failed on statement: \"" +
                              piece.substr(0, 200) + "\" \xe2\x80\x94 " + *error;
            return outcome;
        }
        // Recorded only after the last statement has gone through, so a migration that failed is
        // tried again on the next call.
        if (auto e =
                execute(db, "INSERT OR IGNORE INTO _migrations (name) VALUES ('" + migration.name + "')")) {
            outcome.failure = *e;
            return outcome;
        }
        ++outcome.applied;
    }
    return outcome;
}

// Each row becomes one string with its columns joined by a bar, so 1, NULL and 'a' give
// "1|NULL|a".
std::vector<std::string> query_rows(sqlite3* db, const std::string& sql) {
    auto s = prepare(db, sql);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(s.get()); ++i) {
            if (i) row += '|';
            row += column_text(s.get(), i);
        }
        rows.push_back(row);
    }
    // A loop that ended for any reason but completion throws, so callers never mistake a partial
    // result for a full one.
    if (rc != SQLITE_DONE)
        throw std::runtime_error("query failed: " + std::string(sqlite3_errmsg(db)) + " in " + sql);
    return rows;
}

std::string table_rows_dump(sqlite3* db) {
    // Leaves out SQLite's own tables, virtual tables, and any table named after a virtual table
    // plus an underscore. The underscore is escaped because LIKE otherwise treats it as matching
    // any character. The _migrations table passes these filters, so its applied_at times are part
    // of the dump.
    const auto tables =
        query_rows(db,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                   "'sqlite\\_%' ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL%' AND name NOT IN "
                   "(SELECT m.name FROM sqlite_master v JOIN sqlite_master m ON m.name LIKE "
                   "v.name || '\\_%' ESCAPE '\\' WHERE v.sql LIKE 'CREATE VIRTUAL%') ORDER BY name");
    std::string out;
    for (const auto& table : tables) {
        std::string fields;
        for (const auto& column : query_rows(db, "SELECT name FROM pragma_table_info('" + table + "')")) {
            if (!fields.empty()) fields += ", ";
            // Blobs are turned into hex because SQLite's JSON functions do not accept them as
            // values. Going through json_object keeps types visible: the number 1 and the text "1"
            // print differently.
            fields += "'" + column + "', CASE WHEN typeof(\"" + column + "\") = 'blob' THEN hex(\"" + column +
                      "\") ELSE \"" + column + "\" END";
        }
        // Rowid order makes the output repeatable, and it requires that each dumped table has a
        // rowid.
        for (const auto& row :
             query_rows(db, "SELECT json_object(" + fields + ") FROM \"" + table + "\" ORDER BY rowid"))
            out += table + "\t" + row + "\n";
    }
    return out;
}

std::string schema_dump(sqlite3* db) {
    struct Entry {
        std::string type, name, sql;
    };
    std::vector<Entry> entries;
    std::map<std::string, std::string> index_sql;
    std::set<std::string> virtual_tables;
    {
        auto s = prepare(db,
                         "SELECT type, name, COALESCE(sql, '') FROM sqlite_master WHERE name NOT LIKE "
                         "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            Entry e{column_text(s.get(), 0), column_text(s.get(), 1), column_text(s.get(), 2)};
            if (e.type == "index") {
                index_sql[e.name] = e.sql;
                continue;
            }
            if (e.type == "table" && tokenize(e.sql).size() > 1 && tokenize(e.sql)[1] == "virtual")
                virtual_tables.insert(e.name);
            entries.push_back(e);
        }
    }
    std::vector<std::string> blocks;
    for (const auto& e : entries) {
        if (e.type == "table" && is_fts_shadow(e.name, virtual_tables)) continue;
        // Tested before the plain table case because sqlite_master gives virtual tables the type
        // table as well.
        if (virtual_tables.count(e.name)) {
            blocks.push_back("virtual table " + e.name + "\n  using " + after_keyword(e.sql, "using") + "\n" +
                             column_names_block(db, e.name));
        } else if (e.type == "table") {
            blocks.push_back(table_block(db, e.name, e.sql, index_sql));
        } else if (e.type == "view") {
            blocks.push_back("view " + e.name + "\n  " + after_keyword(e.sql, "as") + "\n" +
                             column_names_block(db, e.name));
        } else {
            // Triggers end up here and are listed by name only, so a change in a trigger's body
            // does not alter the dump.
            blocks.push_back(e.type + " " + e.name + "\n");
        }
    }
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i) out += "\n";
        out += blocks[i];
    }
    return out;
}

// A line starting with "> " holds a query, and the lines below it are its expected rows in
// query_rows form, in order. For example "> SELECT 1, 2" is followed by "1|2". Blank lines and
// lines starting with # are ignored. An empty report means that everything matched.
std::string check_expectations(sqlite3* db, const std::string& expectations) {
    std::ostringstream report;
    std::istringstream in(expectations);
    std::string line;
    std::string query;
    std::vector<std::string> expected;
    auto flush = [&] {
        if (query.empty()) return;
        std::vector<std::string> actual;
        try {
            actual = query_rows(db, query);
        } catch (const std::exception& e) {
            // A query that throws is reported in place of a comparison, and the remaining queries
            // still run.
            report << e.what() << "\n";
            return;
        }
        if (actual != expected) {
            report << "query: " << query << "\n  expected:\n";
            for (const auto& r : expected) report << "    " << r << "\n";
            report << "  actual:\n";
            for (const auto& r : actual) report << "    " << r << "\n";
        }
    };
    while (std::getline(in, line)) {
        if (line.rfind("> ", 0) == 0) {
            // The previous query is checked only now, when its expected rows are known to be
            // complete, and before query and expected are overwritten. On the first query there is
            // nothing pending and flush returns at once.
            flush();
            query = line.substr(2);
            expected.clear();
        } else if (!line.empty() && line[0] != '#') {
            expected.push_back(line);
        }
    }
    // No further query line follows the last one, so it needs its own flush.
    flush();
    return report.str();
}

}  // namespace kestrow::migrations_test

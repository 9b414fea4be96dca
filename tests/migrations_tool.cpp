// migrations-tool: lets the interface tests and the benchmark prepare and read database files with the
// same code the native migration tests use.
//   migrations-tool dump <db>                       print the normalised schema
//   migrations-tool build <db> <level> [rows.sql]   a new file migrated to <level>, then filled with rows.sql
//   migrations-tool check <db> <expectations>       compare query results; differences go to stderr
//   migrations-tool rows <db>                       every row of every ordinary table, one
//                                                   "<table>\t<JSON object>" line each
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "migrations_support.h"

using namespace kestrow::migrations_test;

namespace {

int usage() {
    std::cerr << "usage: migrations-tool dump <db> | build <db> <level> [rows.sql] | check <db> "
                 "<expectations> | rows <db>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    const std::filesystem::path db_path = argv[2];
    try {
        if (mode == "dump" && argc == 3) {
            auto db = open_database(db_path);
            std::cout << schema_dump(db.get());
            return 0;
        }
        if (mode == "build" && (argc == 4 || argc == 5)) {
            std::filesystem::remove(db_path);
            auto db = open_database(db_path);
            auto list = read_migrations(KESTROW_MIGRATIONS_DIR);
            auto outcome = apply_migrations(db.get(), list, 0, std::stoul(argv[3]));
            if (outcome.failure) {
                std::cerr << *outcome.failure << "\n";
                return 1;
            }
            if (argc == 5) {
                if (auto e = execute_script(db.get(), read_text(argv[4]))) {
                    std::cerr << *e << "\n";
                    return 1;
                }
            }
            return 0;
        }
        if (mode == "rows" && argc == 3) {
            auto db = open_database(db_path);
            std::cout << table_rows_dump(db.get());
            return 0;
        }
        if (mode == "check" && argc == 4) {
            auto db = open_database(db_path);
            std::string report = check_expectations(db.get(), read_text(argv[3]));
            std::cerr << report;
            return report.empty() ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return usage();
}

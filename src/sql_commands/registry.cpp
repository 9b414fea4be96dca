/*
 * Finds operations by exact name, through a hash index for the table and a plain scan for the
 * seeds. The index holds views and pointers into the table, so the table must stay in place.
 */
#include "sql_commands/registry.h"

#include <string>
#include <unordered_map>

namespace kestrow::sql_commands {

const RegisteredOperation* find_operation(std::string_view name) {
    // Built once (thread-safe static); the table never changes at run time.
    static const auto index = [] {
        std::unordered_map<std::string_view, const RegisteredOperation*> map;
        // emplace keeps the first entry if a name occurs twice.
        for (const auto& op : operation_table()) map.emplace(op.name, &op);
        return map;
    }();
    if (auto it = index.find(name); it != index.end()) return it->second;
    for (const auto& seed : seed_operations()) {
        if (seed.name == name) return &seed;
    }
    return nullptr;
}

std::string_view kind_name(OperationKind kind) {
    return kind == OperationKind::Select ? "Select" : "Execute";
}

}  // namespace kestrow::sql_commands

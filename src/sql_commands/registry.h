#pragma once
// The named-operation registry: a constant table generated from operations/ at build time.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kestrow::sql_commands {

enum class OperationKind : unsigned char { Select, Execute };
enum class SlotKind : unsigned char { Single, ColumnSetClause, ColumnNameList };

struct IdentifierSlot {
    std::string_view name;
    SlotKind kind;
    std::span<const std::string_view> allowed;
};

struct RepeatPlaceholder {
    std::string_view slot;
    std::size_t fixed_param_count;
    std::size_t occurrences;
};

struct RegisteredOperation {
    std::string_view name;
    std::string_view sql;
    OperationKind kind;
    std::span<const IdentifierSlot> slots;
    std::optional<RepeatPlaceholder> repeat;
    // Runs on the pool's own connection, whose answers compare from call to call.
    bool own_connection = false;
};

// The table in its stored order, and the contract seeds consulted after it.
std::span<const RegisteredOperation> operation_table();
std::span<const RegisteredOperation> seed_operations();

// The entry whose name matches byte for byte: the table first, then the seeds.
const RegisteredOperation* find_operation(std::string_view name);

// "Select" or "Execute", as host messages write the kinds.
std::string_view kind_name(OperationKind kind);

}  // namespace kestrow::sql_commands

/*
 * Checks a named operation against its registry entry and then builds its SQL. gate_operation
 * tests the name, the kind, the identifier values and the parameter count; render_operation_sql
 * puts the identifiers and the repeated question marks into the text. Rendering inserts
 * identifiers as plain text without looking at the allow-lists, so it must come after a successful
 * gate with the same identifiers and parameter count. Neither step touches a database.
 */
#include "sql_commands/gate.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/quoted_text.h"

namespace kestrow::sql_commands {
namespace {

using text::quoted_form;

// Keeps empty pieces so that the gate can refuse them: "a,,b" gives a, an empty piece and b, and
// an empty text gives one empty piece. The pieces are views into value's text and must not outlive
// it.
std::vector<std::string_view> split_commas(std::string_view value) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto comma = value.find(',');
        pieces.push_back(value.substr(0, comma));
        if (comma == std::string_view::npos) return pieces;
        value.remove_prefix(comma + 1);
    }
}

// Compares byte for byte, with no trimming or case folding: " name" does not match "name".
bool allowed(const IdentifierSlot& slot, std::string_view value) {
    return std::find(slot.allowed.begin(), slot.allowed.end(), value) != slot.allowed.end();
}

std::string missing_slot(std::string_view operation, std::string_view slot) {
    return "operation " + quoted_form(operation) + " requires identifier slot " + quoted_form(slot) +
           ", none supplied";
}

void replace_all(std::string& text, std::string_view token, std::string_view replacement) {
    std::size_t at = 0;
    while ((at = text.find(token, at)) != std::string::npos) {
        text.replace(at, token.size(), replacement);
        // Goes on behind the inserted text, so a replacement that contains the token is not
        // expanded again and the loop ends.
        at += replacement.size();
    }
}

}  // namespace

std::expected<const RegisteredOperation*, std::string> gate_operation(std::string_view name,
                                                                      OperationKind requested,
                                                                      const IdentifierMap& identifiers,
                                                                      std::size_t param_count) {
    const RegisteredOperation* entry = find_operation(name);
    if (entry == nullptr) return std::unexpected("unknown operation: " + quoted_form(name));
    if (entry->kind != requested) {
        return std::unexpected(fmt::format("operation {} is registered as {}, not invocable as {}",
                                           quoted_form(name), kind_name(entry->kind), kind_name(requested)));
    }
    if (!entry->slots.empty() && identifiers.empty())
        return std::unexpected(missing_slot(name, entry->slots[0].name));
    for (const auto& slot : entry->slots) {
        // Looks up by the slots the entry declares; identifiers that belong to no slot are
        // ignored.
        auto it = identifiers.find(slot.name);
        if (it == identifiers.end()) return std::unexpected(missing_slot(name, slot.name));
        const std::string& value = it->second;
        if (slot.kind == SlotKind::Single) {
            if (!allowed(slot, value)) {
                return std::unexpected("identifier " + quoted_form(value) + " is outside slot " +
                                       quoted_form(slot.name) + "'s allow-list for operation " +
                                       quoted_form(name));
            }
            continue;
        }
        const auto pieces = split_commas(value);
        // Refuses "", "a," and "a,,b", which would otherwise leave gaps in the rendered list.
        if (std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) { return p.empty(); })) {
            return std::unexpected("slot " + quoted_form(slot.name) + " for operation " + quoted_form(name) +
                                   " must be a non-empty, comma-joined list of column names, got " +
                                   quoted_form(value));
        }
        for (auto piece : pieces) {
            if (!allowed(slot, piece)) {
                return std::unexpected("column " + quoted_form(piece) + " is outside slot " +
                                       quoted_form(slot.name) + "'s allow-list for operation " +
                                       quoted_form(name));
            }
        }
    }
    if (entry->repeat) {
        const std::size_t fixed = entry->repeat->fixed_param_count;
        const std::size_t stored = entry->repeat->occurrences;
        // At least 1, since it is the divisor below.
        const std::size_t occurrences = std::max<std::size_t>(stored, 1);
        // With 2 fixed parameters and 2 occurrences, 6 pass because the remaining 4 divide evenly,
        // and 5 fail with 3 left. The test against fixed comes first because the subtraction is
        // unsigned and would wrap. Exactly 2 also pass and give an empty list of marks.
        if (param_count < fixed || (param_count - fixed) % occurrences != 0) {
            return std::unexpected(
                fmt::format("operation {} requires at least {} bound params before its repeat-placeholder "
                            "slot, with the remainder "
                            "evenly divisible by {} occurrence(s) of that slot, got {}",
                            quoted_form(name), fixed, stored, param_count));
        }
    }
    return entry;
}

// Replaces each {slot} token in a copy of the entry's text, so the registry's own text stays as it
// was. The repeat token comes last and is filled with marks counted from param_count.
std::expected<std::string, std::string> render_operation_sql(const RegisteredOperation& entry,
                                                             const IdentifierMap& identifiers,
                                                             std::size_t param_count) {
    std::string sql(entry.sql);
    for (const auto& slot : entry.slots) {
        auto it = identifiers.find(slot.name);
        if (it == identifiers.end()) {
            // Reached when the identifiers are not the ones the gate accepted.
            return std::unexpected("internal error: slot " + quoted_form(slot.name) + " missing after gate");
        }
        std::string replacement;
        // A set clause turns "name,age" into "name = ?, age = ?", one mark per column; the other
        // kinds go in as they were given.
        if (slot.kind == SlotKind::ColumnSetClause) {
            for (auto piece : split_commas(it->second)) {
                if (!replacement.empty()) replacement += ", ";
                replacement.append(piece);
                replacement += " = ?";
            }
        } else {
            replacement = it->second;
        }
        replace_all(sql, "{" + std::string(slot.name) + "}", replacement);
    }
    if (entry.repeat) {
        const std::size_t fixed = entry.repeat->fixed_param_count;
        const std::size_t occurrences = std::max<std::size_t>(entry.repeat->occurrences, 1);
        // With 1 fixed parameter, 2 occurrences and 7 parameters, n is 3. Each token becomes
        // "?,?,?", and 1 + 2 * 3 uses up the 7 again. Too few parameters give 0 instead of a
        // wrapped subtraction.
        const std::size_t n = param_count < fixed ? 0 : (param_count - fixed) / occurrences;
        std::string marks;
        marks.reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            if (i != 0) marks.push_back(',');
            marks.push_back('?');
        }
        replace_all(sql, "{" + std::string(entry.repeat->slot) + "}", marks);
    }
    return sql;
}

}  // namespace kestrow::sql_commands

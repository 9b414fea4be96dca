#pragma once
// The contract between the dispatcher and the command bodies: parsed arguments in, one JSON reply out.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/app_handle.h"

struct ConfirmationState;
struct PendingExportDestinations;
struct DatabasePools;

namespace kestrow {

// One serialised JSON value: what a call resolves or rejects with.
struct JsonReply {
    bool ok = true;
    std::string json;
};

JsonReply resolve(const nlohmann::ordered_json& value);
JsonReply reject(const nlohmann::ordered_json& value);
// A rejection of the plain-text family: the text becomes a JSON string.
JsonReply reject_text(std::string_view text);
// Serialises without throwing on invalid UTF-8 (bad bytes become U+FFFD).
std::string dump_json(const nlohmann::ordered_json& value);
std::string dump_json(const nlohmann::json& value);

// An argument after the dispatcher converted it to its declared kind.
// Records, value lists and identifier maps stay JSON (already shape-checked). A record arrives in its
// object form with exactly its declared members, whether the caller sent an object or the array
// form; a list of ExportDialogFilter is an array of such objects; an absent or null identifier map
// is an empty object.
using ArgValue = std::variant<std::string, bool, std::uint64_t, std::vector<std::string>, nlohmann::json>;

struct CommandArgs {
    std::map<std::string, ArgValue, std::less<>> values;

    // Accessors for keys the dispatcher has already validated; a wrong key is a programmer error.
    const std::string& text(std::string_view key) const;
    bool flag(std::string_view key) const;
    std::uint64_t count(std::string_view key) const;
    const std::vector<std::string>& text_list(std::string_view key) const;
    const nlohmann::json& json(std::string_view key) const;
};

// What the shell provides to a body; never read from the caller's JSON.
struct CommandContext {
    AppHandle* app = nullptr;
    std::string window_label;
    ConfirmationState* confirmations = nullptr;
    PendingExportDestinations* export_destinations = nullptr;
    DatabasePools* pools = nullptr;
};

}  // namespace kestrow

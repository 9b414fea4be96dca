/*
 * Serialises the values that command bodies answer with and gives those bodies typed access to
 * their parsed arguments. Resolve and reject differ only in the ok flag, and both go through
 * dump_json. The accessors share one lookup that checks the key and the stored type before it
 * touches the value.
 */
#include "app/command_call.h"

#include <cstdio>
#include <cstdlib>

namespace kestrow {

std::string dump_json(const nlohmann::ordered_json& value) {
    // Indent -1 selects the compact form without line breaks, and the false leaves non-ASCII text
    // unescaped.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string dump_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

JsonReply resolve(const nlohmann::ordered_json& value) { return {true, dump_json(value)}; }
JsonReply reject(const nlohmann::ordered_json& value) { return {false, dump_json(value)}; }
JsonReply reject_text(std::string_view text) {
    return {false, dump_json(nlohmann::ordered_json(std::string(text)))};
}

namespace {
template <typename T>
const T& get_arg(const CommandArgs& args, std::string_view key) {
    auto it = args.values.find(key);
    // The stored alternative must match exactly, so reading a flag through text() aborts just as a
    // missing key does.
    if (it == args.values.end() || !std::holds_alternative<T>(it->second)) {
        std::fprintf(stderr, "command body read an argument the dispatcher did not provide: %.*s\n",
                     static_cast<int>(key.size()), key.data());
        std::abort();
    }
    return std::get<T>(it->second);
}
}  // namespace

const std::string& CommandArgs::text(std::string_view key) const { return get_arg<std::string>(*this, key); }
bool CommandArgs::flag(std::string_view key) const { return get_arg<bool>(*this, key); }
std::uint64_t CommandArgs::count(std::string_view key) const { return get_arg<std::uint64_t>(*this, key); }
const std::vector<std::string>& CommandArgs::text_list(std::string_view key) const {
    return get_arg<std::vector<std::string>>(*this, key);
}
const nlohmann::json& CommandArgs::json(std::string_view key) const {
    return get_arg<nlohmann::json>(*this, key);
}

}  // namespace kestrow

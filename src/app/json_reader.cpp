#include "app/json_reader.h"

#include <fmt/format.h>

#include <set>

namespace kestrow {

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Builds the DOM like nlohmann's own parser (last duplicate wins) while recording duplicates. The
// parser itself does not recurse, so a value nested too deep is skipped, not built. A frame keeps
// only its own pointer token; whole pointers are joined when needed and their total size is capped,
// so no input makes the reader hold more than a few times its own size.
class TrackingSax : public nlohmann::json_sax<nlohmann::json> {
public:
    TrackingSax(ReadJson& out, std::size_t text_size) : out_(out), duplicate_budget_(text_size) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(nlohmann::json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object(), true); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array(), false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        if (skipping_ > 0) return true;
        Frame& frame = frames_.back();
        // The object under construction holds every key given so far, so it tells a repeat itself.
        if (frame.node->contains(k)) {
            std::string object = pointer_of(frames_.size());
            std::size_t cost = object.size() + k.size() + 1;
            if (cost > duplicate_budget_) {
                error_ = "the message repeats too many members";
                return false;
            }
            duplicate_budget_ -= cost;
            out_.duplicates.push_back({std::move(object), k});
        }
        auto [slot, inserted] = frame.node->get_ref<nlohmann::json::object_t&>().try_emplace(std::move(k));
        frame.pending = &slot->second;
        // Stable while the object lives; escaped only when a container or a too-deep value needs it.
        frame.pending_key = &slot->first;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }
    void finish() { out_.too_deep.assign(too_deep_.begin(), too_deep_.end()); }

private:
    struct Frame {
        nlohmann::json* node;
        bool is_object;
        // This container's token in its parent ("" for the top level).
        std::string token;
        std::size_t next_index;
        nlohmann::json* pending;
        const std::string* pending_key;
    };

    // The pointer of the container frames_[count - 1].
    std::string pointer_of(std::size_t count) const {
        std::string out;
        for (std::size_t i = 1; i < count; ++i) out += "/" + frames_[i].token;
        return out;
    }

    // The token the next value gets in the innermost container.
    std::string next_token() const {
        const Frame& frame = frames_.back();
        return frame.is_object ? escape_pointer_token(*frame.pending_key) : std::to_string(frame.next_index);
    }

    nlohmann::json* place(nlohmann::json value) {
        if (frames_.empty()) {
            out_.value = std::move(value);
            return &out_.value;
        }
        Frame& frame = frames_.back();
        if (frame.is_object) {
            *frame.pending = std::move(value);
            return frame.pending;
        }
        frame.node->push_back(std::move(value));
        ++frame.next_index;
        return &frame.node->back();
    }

    bool open(nlohmann::json empty, bool is_object) {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (frames_.size() >= kMaxJsonDepth) {
            // Two tokens name the member (an argument, the request's id) that holds the value.
            std::string member = "/" + frames_[1].token + "/" + frames_[2].token;
            too_deep_.insert(std::move(member));
            place(nullptr);
            skipping_ = 1;
            return true;
        }
        std::string token = frames_.empty() ? std::string() : next_token();
        nlohmann::json* slot = place(std::move(empty));
        frames_.push_back({slot, is_object, std::move(token), 0, nullptr, nullptr});
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        frames_.pop_back();
        return true;
    }

    template <typename T>
    bool put(T&& v) {
        if (skipping_ > 0) return true;
        place(nlohmann::json(std::forward<T>(v)));
        return true;
    }

    ReadJson& out_;
    std::vector<Frame> frames_;
    std::set<std::string> too_deep_;
    std::size_t skipping_ = 0;
    std::size_t duplicate_budget_;
    std::string error_;
};

}  // namespace

std::string too_deep_reason() { return fmt::format("the value nests deeper than {} levels", kMaxJsonDepth); }

std::expected<ReadJson, std::string> read_json_tracking_duplicates(std::string_view text) {
    if (text.size() > kMaxMessageBytes) {
        return std::unexpected(fmt::format("the message is larger than {} bytes", kMaxMessageBytes));
    }
    ReadJson out;
    TrackingSax sax(out, text.size());
    bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json,
                                        true, false);
    if (!ok) {
        return std::unexpected(sax.error().empty() ? std::string("malformed JSON") : sax.error());
    }
    sax.finish();
    return out;
}

std::vector<DuplicateMember> duplicates_below(const std::vector<DuplicateMember>& all,
                                              std::string_view prefix) {
    std::vector<DuplicateMember> out;
    for (const auto& d : all) {
        std::string_view object = d.object;
        if (object == prefix) {
            out.push_back({"", d.key});
        } else if (object.size() > prefix.size() && object.starts_with(prefix) &&
                   object[prefix.size()] == '/') {
            out.push_back({std::string(object.substr(prefix.size())), d.key});
        }
    }
    return out;
}

std::vector<std::string> pointers_below(const std::vector<std::string>& all, std::string_view prefix) {
    std::vector<std::string> out;
    for (std::string_view pointer : all) {
        if (pointer.size() > prefix.size() && pointer.starts_with(prefix) && pointer[prefix.size()] == '/') {
            out.emplace_back(pointer.substr(prefix.size()));
        }
    }
    return out;
}

}  // namespace kestrow

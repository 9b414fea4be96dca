#include "app/json_reader.h"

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

// Builds the DOM like nlohmann's own parser (last duplicate wins) while recording duplicates.
class TrackingSax : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TrackingSax(ReadJson& out) : out_(out) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(nlohmann::json::binary(std::move(v))); }

    bool start_object(std::size_t) override {
        nlohmann::json* slot = place(nlohmann::json::object());
        frames_.push_back({slot, true, {}, pointer_of_slot(), 0, nullptr});
        return true;
    }
    bool key(string_t& k) override {
        Frame& frame = frames_.back();
        if (!frame.seen.insert(k).second) {
            out_.duplicates.push_back({frame.pointer, k});
        }
        frame.pending = &(*frame.node)[k];
        frame.pending_token = escape_pointer_token(k);
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        nlohmann::json* slot = place(nlohmann::json::array());
        frames_.push_back({slot, false, {}, pointer_of_slot(), 0, nullptr});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    struct Frame {
        nlohmann::json* node;
        bool is_object;
        std::set<std::string> seen;
        std::string pointer;
        std::size_t next_index;
        nlohmann::json* pending;
        std::string pending_token;
    };

    // The pointer of the value being placed: computed before the value is pushed.
    std::string pointer_of_slot() const { return last_slot_pointer_; }

    nlohmann::json* place(nlohmann::json value) {
        if (frames_.empty()) {
            out_.value = std::move(value);
            last_slot_pointer_.clear();
            return &out_.value;
        }
        Frame& frame = frames_.back();
        if (frame.is_object) {
            *frame.pending = std::move(value);
            last_slot_pointer_ = frame.pointer + "/" + frame.pending_token;
            return frame.pending;
        }
        frame.node->push_back(std::move(value));
        last_slot_pointer_ = frame.pointer + "/" + std::to_string(frame.next_index++);
        return &frame.node->back();
    }

    template <typename T>
    bool put(T&& v) {
        place(nlohmann::json(std::forward<T>(v)));
        return true;
    }

    ReadJson& out_;
    std::vector<Frame> frames_;
    std::string last_slot_pointer_;
    std::string error_;
};

}  // namespace

std::expected<ReadJson, std::string> read_json_tracking_duplicates(std::string_view text) {
    ReadJson out;
    TrackingSax sax(out);
    bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true, false);
    if (!ok) {
        return std::unexpected(sax.error().empty() ? std::string("malformed JSON") : sax.error());
    }
    return out;
}

std::vector<DuplicateMember> duplicates_below(const std::vector<DuplicateMember>& all, std::string_view prefix) {
    std::vector<DuplicateMember> out;
    for (const auto& d : all) {
        std::string_view object = d.object;
        if (object == prefix) {
            out.push_back({"", d.key});
        } else if (object.size() > prefix.size() && object.starts_with(prefix) && object[prefix.size()] == '/') {
            out.push_back({std::string(object.substr(prefix.size())), d.key});
        }
    }
    return out;
}

}  // namespace kestrow

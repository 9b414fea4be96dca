/*
 * Issues and redeems one-time tokens kept in a shared map from action to token. A dialog answer
 * passes through confirmation_from_dialog, which calls issue_confirmation after consent;
 * consume_confirmation later compares the presented token with the stored one and erases it on a
 * match. A token is the SipHash of a process-wide counter under a random key of the issuing
 * thread. The key is thread-local and needs no lock, while the map is used under the state's
 * mutex.
 */
#include "backup/confirmation.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>

#include "platform/random.h"

namespace kestrow::backup {

namespace {

constexpr std::array<std::string_view, 3> kActions{"start_fresh", "restore_backup", "purge_all_backups"};
constexpr std::string_view kRefusal = "confirmation missing or invalid";

std::atomic<std::uint64_t> token_counter{0};

struct ThreadKey {
    bool ready = false;
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};
thread_local ThreadKey thread_key;

// Starts at the highest byte so that p[0] ends up lowest: the bytes 01 02 followed by six zeros
// give 0x0201. Eight readable bytes are required.
std::uint64_t read_le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool is_action(std::string_view action) {
    for (std::string_view known : kActions) {
        if (known == action) return true;
    }
    return false;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    };
    auto compress = [&](std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    };
    std::size_t full = message.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8) compress(read_le64(message.data() + i));
    // The top byte takes the length modulo 256 and the low bytes take the up to seven left over.
    // For ten bytes, bytes 8 and 9 fill bits 0 to 15 and the top byte is 10.
    std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xff) << 56;
    for (std::size_t i = full; i < message.size(); ++i)
        last |= static_cast<std::uint64_t>(message[i]) << (8 * (i - full));
    compress(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string format_token(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, so leading zeros stay: 255 becomes fourteen zeros and "ff".
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
        value >>= 4;
    }
    return out;
}

std::expected<std::string, BackupError> issue_confirmation(ConfirmationState& state,
                                                           std::string_view action) {
    if (!is_action(action)) return std::unexpected(permission_denied(std::string(kRefusal)));
    std::uint64_t n = token_counter.fetch_add(1);
    // The key is drawn at the thread's first token. When the draw fails, ready stays false and the
    // next call tries again; the counter number already taken is simply skipped.
    if (!thread_key.ready) {
        std::array<std::byte, 16> bytes{};
        if (auto drawn = platform::fill_random(bytes); !drawn)
            return std::unexpected(unknown_error(drawn.error()));
        auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
        thread_key = {true, read_le64(raw), read_le64(raw + 8)};
    }
    std::array<std::uint8_t, 8> message{};
    for (int i = 0; i < 8; ++i)
        message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    std::string token = format_token(siphash13(thread_key.k0, thread_key.k1, message));
    // The next token of this thread therefore differs in key as well as in counter.
    ++thread_key.k0;
    {
        std::lock_guard lock(state.mutex);
        state.tokens[std::string(action)] = token;
    }
    return token;
}

std::expected<void, BackupError> consume_confirmation(ConfirmationState& state, std::string_view action,
                                                      std::string_view token) {
    // One lock spans the lookup and the erase, so two threads presenting the same token cannot
    // both succeed.
    std::lock_guard lock(state.mutex);
    auto it = state.tokens.find(std::string(action));
    if (it == state.tokens.end() || it->second != token)
        return std::unexpected(permission_denied(std::string(kRefusal)));
    state.tokens.erase(it);
    return {};
}

std::expected<ConfirmationOutcome, BackupError> confirmation_from_dialog(
    ConfirmationState& state, std::string_view action,
    std::expected<bool, DialogAnswerFailed> affirmative_pressed) {
    // The outer test asks whether an answer arrived, the next one what it was; declining is a
    // normal result without a token, not an error.
    if (!affirmative_pressed) return std::unexpected(BackupError(ConfirmationDialogFailed{}));
    if (!*affirmative_pressed) return ConfirmationOutcome{false, {}};
    // Deleting the data while keeping the backups asks the user but presents no token to any
    // command, so none is issued that could later purge the backups without a dialog.
    if (action == kConsentOnlyAction) return ConfirmationOutcome{true, {}};
    auto token = issue_confirmation(state, action);
    if (!token) return std::unexpected(token.error());
    return ConfirmationOutcome{true, std::move(*token)};
}

}  // namespace kestrow::backup

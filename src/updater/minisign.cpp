/*
 * Reads minisign public keys and signatures into fixed-size arrays and checks a file against them
 * with libsodium. The parsers split the text into lines, decode the base64 lines and test length
 * and algorithm letters before copying bytes out, so their results own their data. They do no
 * cryptography: a Signature, its trusted comment included, proves nothing until verify_file has
 * succeeded for it. verify_file compares the key ids, then checks the signature over the file's
 * hash and last the one over the trusted comment.
 */
#include "updater/minisign.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

namespace kestrow::updater {

namespace {

constexpr std::string_view kBadEncoding = "invalid encoding in minisign data";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
    // sodium_init returns 1 when the library was already started and a negative number on failure.
    // The static runs it once, even with several threads calling, and a failure is kept for the
    // rest of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::uint8_t> out(text.size());
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are ignored, so a space or line break stops the decoding. Because end is
    // passed, sodium may still report success then, and the comparison with the text's end is what
    // refuses the leftover. The buffer is ample, as four characters give at most three bytes.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// The views point into text, which must outlive them. A final line break adds no empty line, so
// two lines that each end in a break give two entries; an empty line between others is kept.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string key_id_text(const KeyId& id) {
    // Shown as minisign shows it: the little-endian number in upper-case hex.
    std::string out;
    for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
    return out;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
        return std::unexpected(fmt::format("{}: the public key has no comment and key lines", kBadEncoding));
    }
    auto bytes = decode_base64(lines[1]);
    // Two algorithm letters, 8 bytes of key id and 32 of key make 42; the copies below rely on
    // this length.
    if (!bytes || bytes->size() != 42)
        return std::unexpected(fmt::format("{}: the public key", kBadEncoding));
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::unexpected("unsupported algorithm in the public key");
    }
    PublicKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

std::expected<PublicKey, std::string> parse_configured_public_key(std::string_view base64_text) {
    // Base64 twice over: the decoded text is itself a key file whose second line is base64.
    // parse_public_key copies what it needs, so its result outlives text.
    auto text = decode_base64(base64_text);
    if (!text) return std::unexpected(fmt::format("{}: the configured public key", kBadEncoding));
    return parse_public_key(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return std::unexpected(fmt::format("{}: the signature needs four lines", kBadEncoding));
    }
    auto sig = decode_base64(lines[1]);
    auto global = decode_base64(lines[3]);
    // The signature line holds 2 letters, 8 bytes of key id and a 64-byte signature, 74 in all;
    // the global signature is 64 bytes with nothing before it.
    if (!sig || sig->size() != 74 || !global || global->size() != 64) {
        return std::unexpected(fmt::format("{}: the signature", kBadEncoding));
    }
    // Only the prehashed form is accepted: it is what the signing tool makes, and it is checked
    // without holding the whole package in memory.
    if ((*sig)[0] != 'E' || (*sig)[1] != 'D') {
        return std::unexpected(
            fmt::format("unexpected signature algorithm {:c}{:c}", char((*sig)[0]), char((*sig)[1])));
    }
    Signature s;
    std::copy_n(sig->begin() + 2, 8, s.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, s.signature.begin());
    s.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    std::copy(global->begin(), global->end(), s.global_signature.begin());
    return s;
}

std::expected<void, std::string> verify_file(const std::filesystem::path& file, const Signature& signature,
                                             const PublicKey& key) {
    if (!sodium_ready())
        return std::unexpected("signature verification failed: the crypto library did not start");
    if (signature.key_id != key.key_id) {
        return std::unexpected(
            fmt::format("unexpected key id: the signature's key {} is not the trusted key {}",
                        key_id_text(signature.key_id), key_id_text(key.key_id)));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("could not read the package {}", file.string()));
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail flag, yet its bytes count: a file
        // of 100000 bytes gives 65536, then 34464, and the loop ends.
        auto n = in.gcount();
        if (n > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
    }
    if (in.bad()) return std::unexpected(fmt::format("could not read the package {}", file.string()));
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) !=
        0) {
        return std::unexpected("signature verification failed: the package does not match its signature");
    }
    // The trusted comment is covered by its own signature over the file's signature and the comment.
    std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
    // The order is part of the format: 64 signature bytes, then the comment without its prefix, so
    // a 20-byte comment makes 84 signed bytes. A comment taken from another file's signature fails
    // here.
    signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                    signed_comment.size(), key.key.data()) != 0) {
        return std::unexpected(
            "signature verification failed: the trusted comment does not match its signature");
    }
    return {};
}

}  // namespace kestrow::updater

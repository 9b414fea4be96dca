#pragma once
// Detached signatures in the minisign format, checked with Ed25519 over the file's BLAKE2b-512 hash.
// Failure texts hold the words the interface reads as a bad signature: "invalid encoding in
// minisign data", "unsupported algorithm", "unexpected signature algorithm", "unexpected key id" and
// "signature verification failed".

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrow::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The configured key: the base64 of a public key file's text (its comment line and its key line).
std::expected<PublicKey, std::string> parse_configured_public_key(std::string_view base64_text);
// A public key file's text.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);
// A signature file's text: untrusted comment, signature, trusted comment, global signature.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Checks the file's signature and the trusted comment's global signature; the file is read in
// chunks, so a package need not fit in memory.
std::expected<void, std::string> verify_file(const std::filesystem::path& file, const Signature& signature,
                                             const PublicKey& key);

}  // namespace kestrow::updater

#pragma once
#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace kestrow::platform {

// Fills the buffer from the kernel's cryptographic random source.
std::expected<void, std::string> fill_random(std::span<std::byte> buffer);

}  // namespace kestrow::platform

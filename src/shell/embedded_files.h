#pragma once
// The interface's files, compiled in brotli-compressed by tools/embed_files (web/dist, or the
// fixture page under tests/ until the interface is built).
#include <span>
#include <string_view>

namespace kestrow::embedded {

struct EmbeddedFile {
    std::string_view path;  // "/index.html", "/assets/..."
    std::string_view mime;
    std::string_view compressed;
    std::size_t size;                                        // decoded size
    std::span<const std::string_view> inline_script_hashes;  // "sha256-…", HTML files only
};

std::span<const EmbeddedFile> files();
// Hashes of every script file, added to script-src with each HTML file's own inline hashes.
std::span<const std::string_view> fixed_script_hashes();
std::string_view source_root();

}  // namespace kestrow::embedded

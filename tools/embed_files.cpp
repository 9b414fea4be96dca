// Build-time generator: turns the interface's files and the configuration into C++ sources.
//
//   embed_files web <out.cpp> <root> [<fallback root>]
//     Embeds every file below the first root that holds index.html, brotli-compressed, keyed by
//     "/" + its relative path, with its MIME type; records the SHA-256 of every inline script of
//     each HTML file and of every script file (the policy's script hashes).
//   embed_files config <out.cpp> <app.json> <capabilities.json>
//     Embeds the two configuration texts unchanged.
// The output is rewritten only when its content changes, so an unchanged tree rebuilds nothing.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
    std::error_code ec;
    if (fs::exists(p, ec) && read_file(p) == content) return;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Bytes as a C string literal of octal escapes: fast to compile and free of escape pitfalls.
std::string c_literal(const std::string& bytes) {
    std::string out = "\"";
    std::size_t col = 0;
    for (unsigned char c : bytes) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
        if (++col == 40) {
            out += "\"\n\"";
            col = 0;
        }
    }
    out += "\"";
    return out;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string sha256_source(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return std::string("sha256-") + b64;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The text of every <script> element without a src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    std::string low = lower(html);
    std::size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        std::size_t tag_end = low.find('>', pos);
        if (tag_end == std::string::npos) break;
        std::string attrs = low.substr(pos + 7, tag_end - pos - 7);
        std::size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        bool has_src = attrs.find(" src=") != std::string::npos ||
                       attrs.find("\tsrc=") != std::string::npos || attrs.find("\nsrc=") != std::string::npos;
        if (!has_src) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        pos = close + 8;
    }
    return out;
}

std::string mime_type(const fs::path& p) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".css", "text/css"},
        {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},       {".ico", "image/x-icon"},
        {".woff", "font/woff"},        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},          {".otf", "font/otf"},
        {".wasm", "application/wasm"}, {".txt", "text/plain"},
        {".map", "application/json"},  {".webmanifest", "application/manifest+json"},
    };
    std::string ext = lower(p.extension().string());
    for (const auto& [e, t] : types)
        if (ext == e) return t;
    return "application/octet-stream";
}

std::string compress(const std::string& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = data.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

int embed_web(const fs::path& out, const std::vector<fs::path>& roots) {
    fs::path root;
    for (const auto& r : roots) {
        if (fs::exists(r / "index.html")) {
            root = r;
            break;
        }
    }
    if (root.empty()) throw std::runtime_error("no root with an index.html");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());

    std::ostringstream src;
    src << "// Generated by tools/embed_files from "
        << quoted(fs::relative(root, root.parent_path().parent_path()).string())
        << "; do not edit.\n#include \"shell/embedded_files.h\"\n\nnamespace kestrow::embedded {\nnamespace "
           "{\n";
    std::vector<std::string> fixed_hashes;
    std::ostringstream table;
    std::size_t index = 0;
    for (const auto& f : files) {
        std::string content = read_file(f);
        std::string key = "/" + fs::relative(f, root).generic_string();
        std::string mime = mime_type(f);
        std::vector<std::string> hashes;
        if (mime == "text/html") {
            for (const auto& s : inline_scripts(content)) hashes.push_back(sha256_source(s));
        }
        if (mime == "text/javascript") fixed_hashes.push_back(sha256_source(content));
        std::string packed = compress(content);
        src << "const char data_" << index << "[] = " << c_literal(packed) << ";\n";
        src << "const std::string_view hashes_" << index << "[] = {";
        for (const auto& h : hashes) src << quoted(h) << ", ";
        src << "\"\"};\n";
        table << "    {" << quoted(key) << ", " << quoted(mime) << ", {data_" << index << ", "
              << packed.size() << "}, " << content.size() << ", {hashes_" << index << ", " << hashes.size()
              << "}},\n";
        ++index;
    }
    src << "const EmbeddedFile kFiles[] = {\n" << table.str() << "};\n";
    src << "const std::string_view kFixedHashes[] = {";
    for (const auto& h : fixed_hashes) src << quoted(h) << ", ";
    src << "\"\"};\n}  // namespace\n\n";
    src << "std::span<const EmbeddedFile> files() { return {kFiles, " << files.size() << "}; }\n";
    src << "std::span<const std::string_view> fixed_script_hashes() { return {kFixedHashes, "
        << fixed_hashes.size() << "}; }\n";
    src << "std::string_view source_root() { return "
        << quoted(root.filename().string() == "dist" ? "web/dist" : root.string()) << "; }\n";
    src << "}  // namespace kestrow::embedded\n";
    write_if_changed(out, src.str());
    return 0;
}

int embed_config(const fs::path& out, const fs::path& app, const fs::path& capabilities) {
    const std::string delimiter = "kestrow_config";
    std::string a = read_file(app), c = read_file(capabilities);
    for (const auto* text : {&a, &c}) {
        if (text->find(")" + delimiter + "\"") != std::string::npos)
            throw std::runtime_error("delimiter in config");
    }
    std::ostringstream src;
    src << "// Generated by tools/embed_files from config/; do not edit.\n#include \"app/config_data.h\"\n\n"
        << "namespace kestrow::config {\n"
        << "std::string_view app_json() { return R\"" << delimiter << "(" << a << ")" << delimiter
        << "\"; }\n"
        << "std::string_view capabilities_json() { return R\"" << delimiter << "(" << c << ")" << delimiter
        << "\"; }\n"
        << "}  // namespace kestrow::config\n";
    write_if_changed(out, src.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() >= 3 && args[0] == "web") {
            return embed_web(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
        }
        if (args.size() == 4 && args[0] == "config") {
            return embed_config(args[1], args[2], args[3]);
        }
        std::cerr << "usage: embed_files web <out.cpp> <root>... | config <out.cpp> <app.json> "
                     "<capabilities.json>\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "embed_files: " << e.what() << "\n";
        return 1;
    }
}

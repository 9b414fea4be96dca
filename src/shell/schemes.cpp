/*
 * Answers the web view's requests for two custom schemes: the embedded interface files, and local
 * image files inside the asset scope. register_schemes gives WebKit one callback per scheme with
 * the AppContext as user data, so that context must outlive the registrations. Each callback
 * checks the host through request_path, loads its bytes and ends in finish on every path, errors
 * included. Embedded files are kept Brotli-compressed and are decoded anew for each request.
 */
#include "shell/schemes.h"

#include <brotli/decode.h>

#include "app/file_io.h"
#include "app/file_service.h"
#include "app/path_scope.h"
#include "shell/embedded_files.h"
#include "shell/gobject_ptr.h"
#include "shell/heap_trim.h"

namespace kestrow::shell {

namespace {

// The match is exact and the result points at the table's own entry, not at a copy.
const embedded::EmbeddedFile* find_file(std::string_view path) {
    for (const auto& f : embedded::files())
        if (f.path == path) return &f;
    return nullptr;
}

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            const char* mime, const std::vector<std::pair<std::string, std::string>>& headers) {
    // Taken before the move below, after which body no longer has a dependable size.
    const gsize size = body.size();
    // The stream reads the decoded body itself, not a copy of it.
    GBytesPtr bytes = bytes_taking(std::move(body));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), mime);
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers set here replace the response's own, content type included; without it a stylesheet
    // sent with nosniff is refused.
    soup_message_headers_set_content_type(h, mime, nullptr);
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), h);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The path of a request URI of the expected host, still percent-encoded; nullopt for another host.
std::optional<std::string> request_path(WebKitURISchemeRequest* request, const char* expected_host) {
    GError* error = nullptr;
    // The ENCODED flag keeps escapes as written, so "%2F" is not yet a slash and the callers
    // decode exactly once.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, &error);
    if (uri == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> out;
    // The path belongs to the GUri, so it is copied out before the unref.
    if (host != nullptr && std::string_view(host) == expected_host) out = std::string(g_uri_get_path(uri));
    g_uri_unref(uri);
    return out;
}

// A foreign host, a URI that does not parse, a path that does not decode and an unknown path all
// leave file null and share one 404.
void serve_app(WebKitURISchemeRequest* request, gpointer data) {
    const auto* context = static_cast<const AppContext*>(data);
    auto encoded = request_path(request, "app");
    std::optional<std::string> path;
    if (encoded) {
        auto decoded = percent_decode(*encoded);
        if (decoded) path = *decoded;
    }
    if (path && (path->empty() || *path == "/")) path = "/index.html";
    const embedded::EmbeddedFile* file = path ? find_file(*path) : nullptr;
    if (file == nullptr) {
        finish(request, 404, "Not Found", "Not Found", "text/plain", {});
        return;
    }
    auto body = decode_embedded_file(file->path);
    if (!body) {
        finish(request, 500, "Internal Server Error", "the embedded file does not decode", "text/plain", {});
        return;
    }
    std::vector<std::pair<std::string, std::string>> headers;
    if (file->mime == "text/html") {
        // The policy admits the script hashes common to all pages first, then those of this page's
        // own inline scripts.
        std::vector<std::string_view> hashes(embedded::fixed_script_hashes().begin(),
                                             embedded::fixed_script_hashes().end());
        hashes.insert(hashes.end(), file->inline_script_hashes.begin(), file->inline_script_hashes.end());
        headers.emplace_back("Content-Security-Policy",
                             content_security_policy(*context, hashes, shell_policy_additions()));
    }
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    // The temporary string supplies a terminated mime text and lives until finish returns.
    finish(request, 200, "OK", std::move(*body), std::string(file->mime).c_str(), headers);
}

// Goes by the text after the last dot, in lower case: "/a/Photo.JPG" gives "jpg" and so
// image/jpeg. A dot in a folder name does no harm: "/a.b/c" gives "b/c", which matches nothing and
// falls through to the generic type.
const char* image_mime(const std::string& path) {
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "avif") return "image/avif";
    if (ext == "bmp") return "image/bmp";
    return "application/octet-stream";
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* context = static_cast<const AppContext*>(data);
    // Sent with refusals too: the interface has another origin, and without this header its
    // fetch() could not read the status or the error text.
    const std::vector<std::pair<std::string, std::string>> cors = {
        {"Access-Control-Allow-Origin", kAppOrigin}};
    auto encoded = request_path(request, "localhost");
    if (!encoded) {
        finish(request, 403, "Forbidden", "forbidden path: ", "text/plain", cors);
        return;
    }
    // The path goes in still encoded. Only the path that comes back from the check is read, never
    // the request's own text.
    auto checked = asset_file_path(*encoded, context->asset_scope);
    if (!checked) {
        finish(request, 403, "Forbidden", checked.error(), "text/plain", cors);
        return;
    }
    auto body = read_regular_file(*checked);
    if (!body) {
        finish(request, 404, "Not Found", "Not Found", "text/plain", cors);
        return;
    }
    auto headers = cors;
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    finish(request, 200, "OK", std::move(*body), image_mime(checked->string()), headers);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> shell_policy_additions() {
    // The asset scheme's own origin; "asset:" in the configured policy already admits it, and
    // naming the origin also covers fetch() from the interface.
    return {{"img-src", "asset://localhost"}, {"connect-src", "asset://localhost"}};
}

// The buffer gets the recorded size, and the decoder then sets `size` to the bytes it wrote.
// Longer data fails in the decoder and shorter data fails the comparison, so a result always has
// exactly f->size bytes. Besides an unknown path, nullopt also means data that did not decode.
std::optional<std::string> decode_embedded_file(std::string_view path) {
    const embedded::EmbeddedFile* f = find_file(path);
    if (f == nullptr) return std::nullopt;
    std::string out(f->size, '\0');
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(f->compressed.size(), reinterpret_cast<const uint8_t*>(f->compressed.data()),
                                &size,
                                reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != f->size) {
        return std::nullopt;
    }
    return out;
}

void register_schemes(WebKitWebContext* context, const AppContext* app_context) {
    // The const_cast is only there because user data is a plain gpointer; both callbacks cast it
    // back to const.
    webkit_web_context_register_uri_scheme(context, kAppScheme, serve_app,
                                           const_cast<AppContext*>(app_context), nullptr);
    webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_asset,
                                           const_cast<AppContext*>(app_context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure keeps WebKit from treating these loads as mixed content; CORS-enabled lets pages make
    // cross-origin requests to the scheme.
    for (const char* scheme : {kAppScheme, kAssetScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

}  // namespace kestrow::shell

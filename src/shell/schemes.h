#pragma once
// The two custom URI schemes of the web view.
//
// The app scheme serves the embedded interface: kestrow://app/<path>, "/" meaning "/index.html";
// HTML responses carry the content security policy as a header; unknown paths are 404.
//
// The asset scheme serves local image files inside the asset scope:
//     asset://localhost/<encodeURIComponent(absolute path)>
// e.g. asset://localhost/%2Fhome%2Fme%2F.local%2Fshare%2Fkestrow.morvane.beta%2Fentity-images%2Fab12.png
// (an unencoded absolute path after "localhost" is read the same way). The path is percent-decoded
// once, then checked like every scoped path (see app/path_scope.h); a refusal is a 403 whose body is
// "forbidden path: <path>", a missing file a 404. The policy's "asset:" source admits it in img-src.

#include <webkit2/webkit2.h>

#include "app/app_context.h"

namespace kestrow::shell {

inline constexpr const char* kAppScheme = "kestrow";
inline constexpr const char* kAppOrigin = "kestrow://app";
inline constexpr const char* kAssetScheme = "asset";

// The sources the shell adds to the served policy (its own asset origin).
std::vector<std::pair<std::string, std::string>> shell_policy_additions();

// Registers both schemes on the context and marks them secure and CORS-enabled.
void register_schemes(WebKitWebContext* context, const AppContext* app_context);

// The decoded bytes of an embedded file, or nullopt for an unknown path.
std::optional<std::string> decode_embedded_file(std::string_view path);

}  // namespace kestrow::shell

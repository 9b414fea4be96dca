#pragma once
// The configuration texts of config/, compiled in by tools/embed_files. No file is read at run time.
#include <string_view>

namespace kestrow::config {

std::string_view app_json();
std::string_view capabilities_json();

}  // namespace kestrow::config

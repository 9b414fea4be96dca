/*
 * Runs libcurl's global set-up once; concurrent callers wait until it has finished.
 */
#include "platform/curl_handles.h"

#include <mutex>

namespace kestrow::platform {

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace kestrow::platform

#pragma once
// Owners for libcurl handles, and its one global set-up.

#include <curl/curl.h>

#include <memory>

namespace kestrow::platform {

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// libcurl's global set-up is not thread-safe; every first use goes through here.
void init_curl_once();

}  // namespace kestrow::platform

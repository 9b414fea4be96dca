# Build settings that no run-time switch may change. Modules append theirs here.

# Diagnostics and analytics: where reports and events go, and the product's addresses.
# Release builds set these with -D; every value is checked here so a bad one fails at configure time.
# The default host is a reserved name: a build that nobody configured sends nothing anywhere.
set(KESTROW_ANALYTICS_HOST "ingest.kestrow.example" CACHE STRING "Ingestion host of the analytics service (HTTPS, default port)")
set(KESTROW_ANALYTICS_PROJECT_KEY "phc_00000000000000000000000000000000000000000000" CACHE STRING "48-character project key, sent only in request bodies")
set(KESTROW_BUG_REPORT_NAMESPACE "kestrow-bugs-v01" CACHE STRING "16 ASCII characters: the namespace of bug-report event ids; never change it")
set(KESTROW_WEBSITE_URL "https://kestrow.example" CACHE STRING "The product website")
set(KESTROW_PRIVACY_URL "https://kestrow.example/privacy" CACHE STRING "The product website's privacy page")
set(KESTROW_DOWNLOAD_URL "https://kestrow.example/download" CACHE STRING "The product website's download page")
set(KESTROW_SUPPORT_EMAIL "support@kestrow.example" CACHE STRING "Support e-mail address shown when a report cannot be stored")

# A SECRET setting's value is never echoed.
function(kestrow_check_setting name regex what)
  if(NOT "${${name}}" MATCHES "${regex}")
    if("SECRET" IN_LIST ARGN)
      message(FATAL_ERROR "${name} must be ${what}")
    endif()
    message(FATAL_ERROR "${name} must be ${what}; got \"${${name}}\"")
  endif()
endfunction()

string(LENGTH "${KESTROW_ANALYTICS_HOST}" _kestrow_host_length)
if(_kestrow_host_length GREATER 253)
  message(FATAL_ERROR "KESTROW_ANALYTICS_HOST must be at most 253 characters")
endif()
kestrow_check_setting(KESTROW_ANALYTICS_HOST "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$" "a host name (letters, digits, dots and hyphens)")
kestrow_check_setting(KESTROW_ANALYTICS_PROJECT_KEY "^[A-Za-z0-9_]+$" "letters, digits and underscores" SECRET)
string(LENGTH "${KESTROW_ANALYTICS_PROJECT_KEY}" _kestrow_key_length)
if(NOT _kestrow_key_length EQUAL 48)
  message(FATAL_ERROR "KESTROW_ANALYTICS_PROJECT_KEY must be 48 characters, not ${_kestrow_key_length}")
endif()
kestrow_check_setting(KESTROW_BUG_REPORT_NAMESPACE "^[A-Za-z0-9._:+-]+$" "ASCII letters, digits or ._:+-")
string(LENGTH "${KESTROW_BUG_REPORT_NAMESPACE}" _kestrow_ns_length)
if(NOT _kestrow_ns_length EQUAL 16)
  message(FATAL_ERROR "KESTROW_BUG_REPORT_NAMESPACE must be 16 characters, not ${_kestrow_ns_length}")
endif()
foreach(_kestrow_url KESTROW_WEBSITE_URL KESTROW_PRIVACY_URL KESTROW_DOWNLOAD_URL)
  string(LENGTH "${${_kestrow_url}}" _kestrow_url_length)
  if(_kestrow_url_length GREATER 2000)
    message(FATAL_ERROR "${_kestrow_url} must be at most 2000 characters")
  endif()
  kestrow_check_setting(${_kestrow_url} "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/%-]*)?$" "an http or https address")
endforeach()
string(LENGTH "${KESTROW_SUPPORT_EMAIL}" _kestrow_mail_length)
if(_kestrow_mail_length GREATER 254)
  message(FATAL_ERROR "KESTROW_SUPPORT_EMAIL must be at most 254 characters")
endif()
kestrow_check_setting(KESTROW_SUPPORT_EMAIL "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$" "an e-mail address")

# The checks above keep every value free of quotes and backslashes, so they are safe inside C strings.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/diagnostics/build_settings.h @ONLY CONTENT [[
#pragma once
// Generated from cmake/settings.cmake; do not edit.
namespace kestrow::build_settings {
inline constexpr char kAnalyticsHost[] = "@KESTROW_ANALYTICS_HOST@";
inline constexpr char kAnalyticsProjectKey[] = "@KESTROW_ANALYTICS_PROJECT_KEY@";
inline constexpr char kBugReportNamespace[] = "@KESTROW_BUG_REPORT_NAMESPACE@";
inline constexpr char kWebsiteUrl[] = "@KESTROW_WEBSITE_URL@";
inline constexpr char kPrivacyUrl[] = "@KESTROW_PRIVACY_URL@";
inline constexpr char kDownloadUrl[] = "@KESTROW_DOWNLOAD_URL@";
inline constexpr char kSupportEmail[] = "@KESTROW_SUPPORT_EMAIL@";
}  // namespace kestrow::build_settings
]])

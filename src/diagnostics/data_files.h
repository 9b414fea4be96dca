#pragma once
// The crash marker and the three data files in the application data folder. The outbox and the
// diagnostic log are stored exactly as the interface hands them over; the findings list is built here.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"
#include "platform/process_identity.h"

namespace kestrow::diagnostics {

// The application data folder as the path resolver gave it (or its failure text).
using FolderResult = std::expected<std::filesystem::path, std::string>;

inline constexpr std::string_view kCrashMarkerName = ".running";
inline constexpr std::string_view kOutboxName = "bug-report-outbox.json";
inline constexpr std::string_view kDiagnosticLogName = "diagnostic-log.json";
inline constexpr std::string_view kDevFindingsName = "dev-findings.json";

// The data-file name rule. Fails with kind invalid_filename.
std::expected<void, BugReportError> check_data_file_name(std::string_view name);

std::expected<std::filesystem::path, BugReportError> crash_marker_dir(const FolderResult& folder);

// Checks the name, creates the folder when missing and joins the name to it.
std::expected<std::filesystem::path, BugReportError> data_file_path(const FolderResult& folder,
                                                                    std::string_view name);

// Replaces the file through "<path>.tmp" and a rename; no step removes the target first, so a
// failure leaves the previous file whole. The file is readable by the user only.
std::expected<void, BugReportError> write_atomic(const std::filesystem::path& path, std::string_view bytes);

std::expected<std::string, BugReportError> read_outbox(const FolderResult& folder);
std::expected<void, BugReportError> write_outbox(const FolderResult& folder, std::string_view bytes);
std::expected<std::string, BugReportError> read_diagnostic_log(const FolderResult& folder);
std::expected<void, BugReportError> write_diagnostic_log(const FolderResult& folder, std::string_view bytes);

// The marker's text: "running" as its first line, then the process that set it ("pid", "started"
// and "boot" lines), so that a page reload in the same process is not taken for a crash.
std::string crash_marker_text(const platform::ProcessIdentity& setter);
bool crash_marker_set_by(std::string_view text, const platform::ProcessIdentity& process);

std::expected<void, BugReportError> set_crash_marker(const FolderResult& folder);
// True when a marker is there that another process set: the previous run ended without a close.
std::expected<bool, BugReportError> get_crash_marker(const FolderResult& folder);
std::expected<void, BugReportError> clear_crash_marker(const FolderResult& folder);

struct DevFinding {
    std::string category;
    std::string description;
};

// The new entry's id. `now_seconds` is the Unix time in whole seconds.
std::expected<std::uint64_t, BugReportError> append_dev_finding(const FolderResult& folder,
                                                                const DevFinding& finding,
                                                                std::uint64_t now_seconds);
std::uint64_t unix_seconds_now();

// The next id for a findings list: one above the largest non-negative whole id, 1 when none.
// Fails only when the largest id is already the largest 64-bit number.
std::expected<std::uint64_t, BugReportError> next_finding_id(const nlohmann::json& list);

}  // namespace kestrow::diagnostics

/*
 * Binds the crash marker, outbox, diagnostic log, bug report and analytics commands to the
 * diagnostics functions. The file commands pass the data folder lookup along unopened, so a failed
 * lookup is handled by the diagnostics function and returns as its error. The sending commands
 * first turn the raw JSON argument into a typed record and reject before sending if that fails.
 */
#include "app/command_bodies.h"
#include "diagnostics/analytics.h"
#include "diagnostics/bug_report.h"
#include "diagnostics/data_files.h"

namespace kestrow::commands {

namespace {

namespace diag = diagnostics;

diag::FolderResult data_folder(const CommandContext& context) {
    // With no app or no hook, the result is an error of the same type as a failed lookup, so
    // callers need no separate case.
    if (context.app == nullptr || !context.app->data_folder)
        return std::unexpected(std::string("unknown path"));
    return context.app->data_folder();
}

template <typename T>
JsonReply reply(const std::expected<T, diag::BugReportError>& result) {
    if (!result) return reject(diag::to_json(result.error()));
    // The choice must be made at compile time: for a void result there is no value to pass to
    // resolve, and the other branch would not compile.
    if constexpr (std::is_void_v<T>) {
        return resolve(nullptr);
    } else {
        return resolve(*result);
    }
}

// A non-empty endpoint in the app context takes precedence; otherwise the diagnostics default is
// used.
std::string capture_endpoint(const CommandContext& context) {
    if (context.app != nullptr && !context.app->capture_endpoint.empty())
        return context.app->capture_endpoint;
    return diag::capture_endpoint();
}

// The dispatcher has checked the record's shape; anything else is a programmer error it reports.
JsonReply bad_record(const std::string& reason) { return reject_text(reason); }

}  // namespace

JsonReply set_crash_marker(const CommandContext& context, const CommandArgs&) {
    return reply(diag::set_crash_marker(data_folder(context)));
}

JsonReply clear_crash_marker(const CommandContext& context, const CommandArgs&) {
    return reply(diag::clear_crash_marker(data_folder(context)));
}

JsonReply get_crash_marker(const CommandContext& context, const CommandArgs&) {
    return reply(diag::get_crash_marker(data_folder(context)));
}

JsonReply read_outbox(const CommandContext& context, const CommandArgs&) {
    return reply(diag::read_outbox(data_folder(context)));
}

JsonReply write_outbox(const CommandContext& context, const CommandArgs& args) {
    return reply(diag::write_outbox(data_folder(context), args.text("bytes")));
}

JsonReply read_diagnostic_log(const CommandContext& context, const CommandArgs&) {
    return reply(diag::read_diagnostic_log(data_folder(context)));
}

JsonReply write_diagnostic_log(const CommandContext& context, const CommandArgs& args) {
    return reply(diag::write_diagnostic_log(data_folder(context), args.text("bytes")));
}

JsonReply append_dev_finding(const CommandContext& context, const CommandArgs& args) {
    const auto& finding = args.json("finding");
    const nlohmann::json *category = nullptr, *description = nullptr;
    // Accepts the record as an array in the order category, description, or as an object with both
    // members. For example, ["ui", "text"] gives category "ui", while an array of three leaves
    // both pointers null and is rejected. The contains() tests must come first, since operator[]
    // on a const object requires the key to exist.
    if (finding.is_array() && finding.size() == 2) {
        category = &finding[0], description = &finding[1];
    } else if (finding.is_object() && finding.contains("category") && finding.contains("description")) {
        category = &finding["category"], description = &finding["description"];
    }
    // Both pointers are set together, so testing category for null also covers description before
    // it is dereferenced.
    if (category == nullptr || !category->is_string() || !description->is_string()) {
        return bad_record("append_dev_finding: expected struct DevFinding");
    }
    diag::DevFinding record{category->get<std::string>(), description->get<std::string>()};
    // The time is taken here, not from the page's record.
    return reply(diag::append_dev_finding(data_folder(context), record, diag::unix_seconds_now()));
}

JsonReply send_bug_report(const CommandContext& context, const CommandArgs& args) {
    auto report = diag::read_bug_report_args(args.json("args"));
    if (!report) return bad_record("send_bug_report: " + report.error());
    return reply(diag::send_bug_report(*report, capture_endpoint(context)));
}

// Does not use reply(): a value returned on success is dropped and the page receives null.
JsonReply send_analytics_event(const CommandContext& context, const CommandArgs& args) {
    auto event = diag::read_analytics_event_args(args.json("args"));
    if (!event) return bad_record("send_analytics_event: " + event.error());
    auto sent = diag::send_analytics_event(*event, capture_endpoint(context));
    if (!sent) return reject(diag::to_json(sent.error()));
    return resolve(nullptr);
}

}  // namespace kestrow::commands

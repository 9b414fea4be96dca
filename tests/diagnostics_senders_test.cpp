// The analytics and bug-report senders against a real HTTP server on 127.0.0.1.

// The packaged library is built with TLS; its pkg-config flags define CPPHTTPLIB_OPENSSL_SUPPORT.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/command_bodies.h"
#include "diagnostics/analytics.h"
#include "diagnostics/bug_report.h"
#include "diagnostics/build_settings.h"
#include "diagnostics_test_support.h"

namespace kestrow {
namespace {

namespace diag = diagnostics;
using nlohmann::json;
using namespace std::chrono_literals;

// A fixed key lets the tests compare whole request bodies as text.
constexpr char kKey[] = "phc_test0000000000000000000000000000000000000000";
// sizeof counts the terminating zero, so 49 means a key of 48 characters.
static_assert(sizeof(kKey) == 49);
// Sixteen raw bytes, the size of a UUID. Being fixed, it gives the same event uuid for a
// submission id on each run.
const diag::UuidNamespace kNamespace = {'t', 'e', 's', 't', '-', 'n', 'a', 'm',
                                        'e', 's', 'p', 'a', 'c', 'e', '-', '1'};

// Holds copies, because the request object handed to the handler does not outlive the call.
struct Received {
    std::string method, path, content_type, body;
};

// Answers every capture request with the configured status, or holds it until released.
class CaptureServer {
public:
    // Owns the server through its base class, so the TLS test can hand in an SSLServer and reuse
    // the same handler and thread.
    explicit CaptureServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        // The handler is registered before the listening thread starts and matches this one path.
        // A POST elsewhere would get the library's 404 and not be recorded.
        server_->Post(
            std::string(diag::kCapturePath), [this](const httplib::Request& req, httplib::Response& res) {
                // Recording comes before the wait, so a stalled request is already visible in
                // received(). The wait gives up the mutex while it blocks, which lets release()
                // and received() get in. The status is read after the wait, still under the lock.
                std::unique_lock lock(mutex_);
                received_.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
                released_.wait(lock, [this] { return !stall_; });
                res.status = status_;
            });
        // Binding happens on the constructing thread, so port_ is set before endpoint() can be
        // called. The system picks a free port, which lets several servers run side by side.
        port_ = server_->bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until the server is stopped, so it needs a thread of its own.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() before the loop runs would be lost and leave join() waiting.
        while (!server_->is_running()) std::this_thread::sleep_for(1ms);
    }
    // The order matters. A handler still held by stall() would keep the listening loop from
    // finishing, so it is released first; then the loop is stopped, and the join makes sure no
    // thread uses the members while they are destroyed.
    ~CaptureServer() {
        release();
        server_->stop();
        thread_.join();
    }

    // The scheme changes only the text of the address; whether the server speaks TLS was settled
    // by the object given to the constructor.
    std::string endpoint(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) +
               std::string(diag::kCapturePath);
    }
    void set_status(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    // Holds requests from now on until release() is called; the destructor also calls it.
    void stall() {
        std::lock_guard lock(mutex_);
        stall_ = true;
    }
    void release() {
        {
            // The flag changes under the mutex, so a handler between testing it and going to sleep
            // cannot miss the notification. The inner block drops the lock before the waiters are
            // woken.
            std::lock_guard lock(mutex_);
            stall_ = false;
        }
        released_.notify_all();
    }
    // Returns a copy taken under the lock, so a test can go through it while handler threads may
    // still append.
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Received> received_;
    int status_ = 200;
    bool stall_ = false;
};

// A port on 127.0.0.1 that nobody listens on.
int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() lets the kernel choose a free one. getsockname() then
    // reads back which one it was, and close() gives it up again.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The kernel stores the port in network byte order; the caller puts it into a URL as an
    // ordinary number.
    return ntohs(address.sin_port);
}

// GoogleTest builds a new fixture for each test, so each starts with status 200 and nothing
// received. Members are destroyed in reverse order, so the environment is put back after the
// server has gone.
class SendersTest : public ::testing::Test {
protected:
    // A proxy from the environment would carry the requests away from 127.0.0.1.
    test::ScopedEnv no_proxy_[8] = {{"http_proxy", std::nullopt}, {"https_proxy", std::nullopt},
                                    {"HTTP_PROXY", std::nullopt}, {"HTTPS_PROXY", std::nullopt},
                                    {"all_proxy", std::nullopt},  {"ALL_PROXY", std::nullopt},
                                    {"no_proxy", std::nullopt},   {"NO_PROXY", std::nullopt}};
    CaptureServer server_;
};

// view, platform and $insert_id are allowed for this event. title and path are there to be
// filtered out before sending.
diag::AnalyticsEvent view_opened() {
    return {"view_opened",
            "install-1",
            {{"view", "today"},
             {"platform", "linux"},
             {"$insert_id", "i-1"},
             {"title", "Groceries"},
             {"path", "/home/me"}}};
}

// The email must not appear in a body. The event name is a parameter so that a test can pair a
// valid payload with a name that is refused.
diag::BugReport report(std::string event = "bug_report_submitted") {
    return {{{"submission_id", "sub-1"},
             {"local_time", "2026-01-02T10:00:00+01:00"},
             {"category", "bug"},
             {"description", "It broke"},
             {"email", "me@example.com"},
             {"app_version", "0.3.1"}},
            std::move(event)};
}

TEST_F(SendersTest, AnalyticsBodyIsExactAndCarriesOnlyAllowedProperties) {
    ASSERT_TRUE(diag::send_analytics_event_to(server_.endpoint(), view_opened(), kKey).has_value());
    auto received = server_.received();
    // An assertion that stops the test, because received[0] below would be out of range if nothing
    // had arrived.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/i/v0/e/");
    EXPECT_EQ(received[0].content_type, "application/json");
    // The outer members come in a fixed order that is not alphabetical, event before distinct_id,
    // while the properties are sorted. title and path are absent.
    EXPECT_EQ(received[0].body,
              std::string(R"({"api_key":")") + kKey +
                  R"(","event":"view_opened","distinct_id":"install-1",)"
                  R"("properties":{"$insert_id":"i-1","platform":"linux","view":"today"}})");
}

TEST_F(SendersTest, BugReportBodyIsExactWithSortedMembers) {
    ASSERT_TRUE(diag::send_bug_report_to(server_.endpoint(), report(), kKey, kNamespace).has_value());
    auto received = server_.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].content_type, "application/json");
    // Here the outer members are sorted too. The sender is "anonymous", the timestamp repeats
    // local_time with its +01:00 offset unchanged, and the uuid is derived from the submission id.
    EXPECT_EQ(
        received[0].body,
        std::string(R"({"api_key":")") + kKey +
            R"(","distinct_id":"anonymous","event":"bug_report_submitted","properties":{"app_version":"0.3.1",)"
            R"("category":"bug","description":"It broke","local_time":"2026-01-02T10:00:00+01:00",)"
            R"("submission_id":"sub-1"},"timestamp":"2026-01-02T10:00:00+01:00","uuid":")" +
            diag::uuid_v5(kNamespace, "sub-1") + R"("})");
}

TEST_F(SendersTest, StatusDecidesDeliveryAndPermanence) {
    struct Row {
        int status;
        bool delivered;
        bool permanent;
    };
    // Among the statuses tried, 301 counts as delivered. A 4xx answer is permanent except for 408
    // and 429, which like 500 and 503 leave the error open to another attempt.
    const Row rows[] = {{200, true, false},  {201, true, false},  {204, true, false},  {301, true, false},
                        {400, false, true},  {401, false, true},  {404, false, true},  {499, false, true},
                        {408, false, false}, {429, false, false}, {500, false, false}, {503, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        server_.set_status(row.status);
        auto event = diag::send_analytics_event_to(server_.endpoint(), view_opened(), kKey);
        auto bug = diag::send_bug_report_to(server_.endpoint(), report(), kKey, kNamespace);
        EXPECT_EQ(event.has_value(), row.delivered);
        EXPECT_EQ(bug.has_value(), row.delivered);
        // Delivered rows have no error to inspect, so their "permanent" column is not used.
        if (row.delivered) continue;
        const std::string reason = "non-2xx status " + std::to_string(row.status);
        // Guards the calls to error() below, which are meaningful only when the send failed.
        ASSERT_FALSE(event.has_value());
        EXPECT_EQ(event.error().kind, diag::AnalyticsErrorKind::SendFailed);
        EXPECT_EQ(event.error().reason, reason);
        EXPECT_EQ(event.error().permanent, row.permanent);
        ASSERT_FALSE(bug.has_value());
        EXPECT_EQ(bug.error().kind, diag::BugReportErrorKind::SendFailed);
        EXPECT_EQ(bug.error().reason, reason);
        EXPECT_EQ(bug.error().permanent, row.permanent);
    }
    // Requests add up over the loop: 12 rows with two senders make 24. One more would mean that a
    // sender had retried by itself.
    EXPECT_EQ(server_.received().size(), 2 * std::size(rows));
}

TEST_F(SendersTest, UnknownEventsAreRefusedWithoutARequest) {
    // Names must match exactly: another capital, a trailing space and the empty name are all
    // refused. bug_report_submitted belongs to the other sender and is unknown to this one.
    for (std::string name : {"View_opened", "view_opened ", "bug_report_submitted", ""}) {
        auto sent =
            diag::send_analytics_event_to(server_.endpoint(), {name, "install-1", json::object()}, kKey);
        ASSERT_FALSE(sent.has_value());
        EXPECT_EQ(sent.error().kind, diag::AnalyticsErrorKind::InvalidEvent);
        EXPECT_EQ(sent.error().reason, "unrecognized analytics event " + name);
        // The JSON for a refused event has no "permanent" member, unlike the one for a failed
        // send.
        EXPECT_EQ(diag::to_json(sent.error()).dump(),
                  json({{"kind", "invalid_event"}, {"reason", sent.error().reason}}).dump());
    }
    // session_started is a valid analytics event, yet the bug-report sender refuses it: each
    // sender has its own list.
    for (std::string name : {"bug_report", "App_crashed", "app_crashed ", "", "session_started"}) {
        auto sent = diag::send_bug_report_to(server_.endpoint(), report(name), kKey, kNamespace);
        ASSERT_FALSE(sent.has_value());
        EXPECT_EQ(sent.error().kind, diag::BugReportErrorKind::InvalidEvent);
        // The escapes are the UTF-8 bytes of a dash. The space after \x94 also ends that escape,
        // since \x takes in as many hex digits as follow it.
        EXPECT_EQ(sent.error().reason,
                  "unrecognized event " + name + " \xE2\x80\x94 must be bug_report_submitted or app_crashed");
    }
    EXPECT_TRUE(server_.received().empty());
}

TEST_F(SendersTest, BodyCapIsOneMillionBytes) {
    // Pads an allowed text member so that the whole body has exactly `size` bytes.
    auto analytics_of_size = [](std::size_t size) {
        // The body is measured with an empty cohort, and the difference is then filled with "x",
        // which JSON does not escape, so one character adds one byte. If the empty body took 150
        // bytes, 999,850 would be added. The size asked for must not be below the empty body's, or
        // the unsigned subtraction would wrap.
        diag::AnalyticsEvent event{"session_started", "install-1", {{"cohort", ""}}};
        auto base = diag::build_analytics_body(event, kKey)->size();
        event.properties["cohort"] = std::string(size - base, 'x');
        return event;
    };
    auto report_of_size = [](std::size_t size) {
        // The same padding by way of description, which passes the sanitiser at this length. A
        // member that was filtered out or shortened would leave the body too small.
        diag::BugReport r{{{"description", ""}}, "bug_report_submitted"};
        auto base = diag::build_bug_report_body(r, kKey, kNamespace)->size();
        r.payload["description"] = std::string(size - base, 'x');
        return r;
    };
    // Checks the padding itself first, so that a failure below points to the senders and not to
    // the helper.
    ASSERT_EQ(diag::build_analytics_body(analytics_of_size(1'000'000), kKey)->size(), 1'000'000u);
    ASSERT_TRUE(
        diag::send_analytics_event_to(server_.endpoint(), analytics_of_size(1'000'000), kKey).has_value());
    ASSERT_TRUE(diag::send_bug_report_to(server_.endpoint(), report_of_size(1'000'000), kKey, kNamespace)
                    .has_value());
    auto received = server_.received();
    ASSERT_EQ(received.size(), 2u);
    // The cap is inclusive: exactly 1,000,000 bytes arrive in full.
    EXPECT_EQ(received[0].body.size(), 1'000'000u);
    EXPECT_EQ(received[1].body.size(), 1'000'000u);

    // The size counts the whole body, envelope included, not just the padded text.
    const std::string reason = "outbound body 1000001 bytes exceeds the 1000000-byte cap";
    auto event = diag::send_analytics_event_to(server_.endpoint(), analytics_of_size(1'000'001), kKey);
    ASSERT_FALSE(event.has_value());
    EXPECT_EQ(event.error().kind, diag::AnalyticsErrorKind::SendFailed);
    EXPECT_EQ(event.error().reason, reason);
    // Permanent, because the same event would produce the same oversized body on another attempt.
    EXPECT_TRUE(event.error().permanent);
    auto bug = diag::send_bug_report_to(server_.endpoint(), report_of_size(1'000'001), kKey, kNamespace);
    ASSERT_FALSE(bug.has_value());
    EXPECT_EQ(bug.error().reason, reason);
    EXPECT_TRUE(bug.error().permanent);
    EXPECT_EQ(server_.received().size(), 2u) << "an oversized body is never sent";
}

TEST_F(SendersTest, NoResponseFromAClosedPortIsNotPermanent) {
    // The port was free a moment ago, so the connection is refused and no HTTP status ever exists.
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(closed_port()) + "/i/v0/e/";
    auto event = diag::send_analytics_event_to(endpoint, view_opened(), kKey);
    ASSERT_FALSE(event.has_value());
    EXPECT_EQ(event.error().kind, diag::AnalyticsErrorKind::SendFailed);
    EXPECT_FALSE(event.error().permanent);
    // The wording of a connection failure is not pinned down; it just has to say something.
    EXPECT_FALSE(event.error().reason.empty());
    auto bug = diag::send_bug_report_to(endpoint, report(), kKey, kNamespace);
    ASSERT_FALSE(bug.has_value());
    EXPECT_EQ(bug.error().kind, diag::BugReportErrorKind::SendFailed);
    EXPECT_FALSE(bug.error().permanent);
}

TEST_F(SendersTest, AStalledServerIsCutOffByTheTimeLimit) {
    server_.stall();
    diag::SendLimits limits;
    // A short limit keeps the test quick: each of the two sends below gives up after about 300 ms.
    limits.total = 300ms;
    auto event = diag::send_analytics_event_to(server_.endpoint(), view_opened(), kKey, limits);
    ASSERT_FALSE(event.has_value());
    EXPECT_EQ(event.error().kind, diag::AnalyticsErrorKind::SendFailed);
    EXPECT_FALSE(event.error().permanent);
    EXPECT_NE(event.error().reason.find("timed out"), std::string::npos) << event.error().reason;
    // The first request is still held by its handler at this point, so the second needs another of
    // the server's worker threads.
    auto bug = diag::send_bug_report_to(server_.endpoint(), report(), kKey, kNamespace, limits);
    ASSERT_FALSE(bug.has_value());
    EXPECT_NE(bug.error().reason.find("timed out"), std::string::npos) << bug.error().reason;
    // Lets both held handlers finish; by then their requests have been recorded.
    server_.release();
    EXPECT_EQ(server_.received().size(), 2u) << "the server did get both requests";
}

// Does not use the fixture, since it needs a server with TLS, and so clears the proxy variables
// that matter for https itself.
TEST(SendersTlsTest, ASelfSignedCertificateIsRefused) {
    test::ScopedEnv no_proxy[] = {{"https_proxy", std::nullopt},
                                  {"HTTPS_PROXY", std::nullopt},
                                  {"all_proxy", std::nullopt},
                                  {"ALL_PROXY", std::nullopt}};
    // Declared before the server, so the certificate files outlive it.
    test::TempDir dir;
    const auto cert = dir.path() / "cert.pem";
    const auto key = dir.path() / "key.pem";
    // The address is put in as a subject alternative name, so the certificate does fit the host
    // and the missing trust is what remains to refuse. -nodes leaves the key without a passphrase,
    // which would otherwise have to be typed in. The quotes allow for spaces in the temporary
    // path.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the openssl command line tool makes the test certificate";
    auto tls = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    // is_valid() is false when the certificate or key could not be loaded; without this check such
    // a server would look like a refusal.
    ASSERT_TRUE(tls->is_valid());
    CaptureServer server(std::move(tls));

    auto refused = diag::send_analytics_event_to(server.endpoint("https"), view_opened(), kKey);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, diag::AnalyticsErrorKind::SendFailed);
    // Not permanent: nothing is wrong with the event itself, and the same event is accepted
    // further down.
    EXPECT_FALSE(refused.error().permanent);
    EXPECT_NE(refused.error().reason.find("certificate"), std::string::npos) << refused.error().reason;
    auto bug = diag::send_bug_report_to(server.endpoint("https"), report(), kKey, kNamespace);
    ASSERT_FALSE(bug.has_value());
    // Verification fails during the handshake, before any HTTP request is written, so the handler
    // has not run.
    EXPECT_TRUE(server.received().empty()) << "nothing reaches a server whose certificate does not verify";

    // The same server once its certificate is the trusted one: the refusal above was the verification.
    diag::SendLimits trusting;
    // A self-signed certificate is its own issuer, so naming it as the CA file is enough for the
    // chain to verify.
    trusting.ca_file = cert.string();
    EXPECT_TRUE(
        diag::send_analytics_event_to(server.endpoint("https"), view_opened(), kKey, trusting).has_value());
    // One request in total: the accepted one, with nothing left over from the two refusals.
    EXPECT_EQ(server.received().size(), 1u);
}

TEST(EventUuidTest, NameBasedVersionFive) {
    // The DNS namespace of RFC 4122 and a published example value.
    const diag::UuidNamespace dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                     0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    EXPECT_EQ(diag::uuid_v5(dns, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");

    auto ns = diag::bug_report_namespace();
    // The namespace is the characters of the build setting taken as raw bytes, not a UUID in hex
    // that gets parsed.
    EXPECT_EQ(std::string(ns.begin(), ns.end()), build_settings::kBugReportNamespace);
    for (std::string id : {"sub-1", "", "Sub-1", " sub-1"}) {
        SCOPED_TRACE(id);
        auto uuid = diag::uuid_v5(ns, id);
        ASSERT_EQ(uuid.size(), 36u);
        // Position 14 opens the third group (8 + 1 + 4 + 1) and holds the version. Position 19
        // opens the fourth and holds the variant, whose top bits 10 leave 8, 9, a or b.
        EXPECT_EQ(uuid[14], '5');
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
        EXPECT_EQ(uuid, diag::uuid_v5(ns, id)) << "one submission id, one uuid";
    }
    EXPECT_NE(diag::uuid_v5(ns, "sub-1"), diag::uuid_v5(ns, "Sub-1")) << "no case folding";
    EXPECT_NE(diag::uuid_v5(ns, "sub-1"), diag::uuid_v5(ns, " sub-1")) << "no trimming";
}

TEST(BugReportBodyTest, OptionalMembersFollowTheSanitisedPayload) {
    struct Row {
        const char* label;
        json payload;
        bool has_uuid;
        bool has_timestamp;
    };
    // uuid and timestamp depend on what is left after sanitising, not on what was passed in. A
    // 201-byte submission id is dropped and takes the uuid with it, whereas an empty one is kept
    // and still yields a uuid. A payload that is no object gives empty properties but still a
    // valid body.
    const Row rows[] = {
        {"neither", json::object(), false, false},
        {"both", {{"submission_id", "s"}, {"local_time", "2026-01-02"}}, true, true},
        {"empty submission id", {{"submission_id", ""}}, true, false},
        {"201-byte submission id", {{"submission_id", std::string(201, 's')}}, false, false},
        {"local time starting with a letter", {{"local_time", "Fri 2 Jan"}}, false, false},
        {"not an object", json::array({1, 2}), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto body = diag::build_bug_report_body({row.payload, "bug_report_submitted"}, kKey, kNamespace);
        ASSERT_TRUE(body.has_value());
        auto parsed = json::parse(*body);
        EXPECT_EQ(parsed.contains("uuid"), row.has_uuid);
        EXPECT_EQ(parsed.contains("timestamp"), row.has_timestamp);
        EXPECT_TRUE(parsed["properties"].is_object());
        if (row.has_uuid) {
            // Recomputed from the id in the body itself, so the uuid and the id that was sent
            // cannot drift apart.
            EXPECT_EQ(parsed["uuid"],
                      diag::uuid_v5(kNamespace, parsed["properties"]["submission_id"].get<std::string>()));
        }
        if (row.has_timestamp) {
            EXPECT_EQ(parsed["timestamp"], parsed["properties"]["local_time"]);
        }
    }
    // The crash rules apply on this path as well: description and task_data are gone from the
    // body, not just from the sanitiser's own result.
    auto crash = json::parse(*diag::build_bug_report_body(
        {{{"description", "typed"}, {"task_data", {{"task_id", "t"}}}, {"category", "bug"}}, "app_crashed"},
        kKey, kNamespace));
    EXPECT_EQ(crash["properties"], json({{"category", "bug"}}));
    EXPECT_EQ(crash["event"], "app_crashed");
}

TEST(AnalyticsFilterTest, PropertiesPassTheEventsOwnAndTheCommonLists) {
    struct Row {
        const char* event;
        json properties;
        json sent;
    };
    // The same property can be allowed for one event and not for another: source passes for
    // task_completed and is dropped for task_created. Names are matched by case, so Used_filters
    // goes. Allowed values are not looked into: a nested cohort and a null build_variant pass
    // unchanged. Properties that are not an object become {}.
    const Row rows[] = {
        {"view_opened",
         {{"view", "today"}, {"platform", "linux"}, {"$insert_id", "i"}, {"title", "t"}, {"path", "/p"}},
         {{"$insert_id", "i"}, {"platform", "linux"}, {"view", "today"}}},
        {"task_created", {{"source", "direct"}}, json::object()},
        {"task_completed", {{"source", "direct"}}, {{"source", "direct"}}},
        {"error_encountered",
         {{"error_type", "render"}, {"feature_context", "app_shell"}, {"message", "secret"}},
         {{"error_type", "render"}, {"feature_context", "app_shell"}}},
        {"update_signature_verification_failed",
         {{"error_code", 3},
          {"manifest_url_host", "h"},
          {"attempted_version", "1"},
          {"current_version", "0"},
          {"stack", "s"}},
         {{"attempted_version", "1"},
          {"current_version", "0"},
          {"error_code", 3},
          {"manifest_url_host", "h"}}},
        {"session_ended",
         {{"duration_seconds", 5},
          {"cohort", {{"nested", json::array({1, "two", nullptr})}}},
          {"build_variant", nullptr}},
         {{"build_variant", nullptr},
          {"cohort", {{"nested", json::array({1, "two", nullptr})}}},
          {"duration_seconds", 5}}},
        {"session_started", nullptr, json::object()},
        {"session_started", json::array({"platform"}), json::object()},
        {"session_started", "platform", json::object()},
        {"daily_list_populated",
         {{"used_projects", true}, {"used_routines", false}, {"used_filters", true}, {"Used_filters", true}},
         {{"used_filters", true}, {"used_projects", true}, {"used_routines", false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.event) + " " + row.properties.dump());
        EXPECT_EQ(diag::filter_analytics_properties(row.event, row.properties), row.sent);
    }
}

TEST_F(SendersTest, TheCommandsPostToTheAppsCaptureEndpoint) {
    AppHandle app;
    // Points the commands at the local server; the bodies below take the endpoint from the app and
    // not from an argument.
    app.capture_endpoint = server_.endpoint();
    CommandContext context;
    context.app = &app;
    CommandArgs bug;
    // The command's arguments sit together under one "args" key, in the form the interface sends
    // them, with distinctId in camel case for the analytics command.
    bug.values["args"] = json{{"payload", {{"submission_id", "sub-9"}, {"category", "bug"}}},
                              {"event", "bug_report_submitted"}};
    // Success has no value to report, so the reply is the JSON text null.
    EXPECT_EQ(commands::send_bug_report(context, bug).json, "null");
    CommandArgs event;
    event.values["args"] =
        json{{"event", "view_opened"}, {"distinctId", "install-1"}, {"properties", {{"view", "today"}}}};
    EXPECT_EQ(commands::send_analytics_event(context, event).json, "null");
    // The same arguments are sent again, so the status alone turns the reply into an error.
    server_.set_status(503);
    auto refused = commands::send_bug_report(context, bug);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"({"kind":"send_failed","permanent":false,"reason":"non-2xx status 503"})");
    auto received = server_.received();
    // The request answered with 503 also counts, since the handler records before it answers.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(json::parse(received[0].body)["properties"]["submission_id"], "sub-9");
    EXPECT_EQ(json::parse(received[1].body)["event"], "view_opened");
}

TEST(DiagnosticsSendBodiesTest, RefusalsComeBackAsErrorObjects) {
    // These never reach the network: the event or the size is refused first.
    CommandContext context;
    struct Row {
        // A function pointer, so that one table can drive both commands.
        JsonReply (*body)(const CommandContext&, const CommandArgs&);
        json args;
        std::string error;
    };
    // The expected size is worked out with the same builder, project key and namespace as the
    // command uses, so the text stays right if the envelope changes length. The padding alone is
    // 1,000,000 bytes, so any envelope takes the body over the cap. app_crashed is a name that
    // analytics accepts too, which lets that row get as far as the size check.
    const Row rows[] = {
        {commands::send_analytics_event,
         {{"event", "nope"}, {"distinctId", "d"}, {"properties", json::object()}},
         R"({"kind":"invalid_event","reason":"unrecognized analytics event nope"})"},
        {commands::send_bug_report,
         {{"payload", json::object()}, {"event", "nope"}},
         "{\"kind\":\"invalid_event\",\"reason\":\"unrecognized event nope \xE2\x80\x94 must be "
         "bug_report_submitted or app_crashed\"}"},
        {commands::send_bug_report,
         {{"payload", {{"description", std::string(1'000'000, 'x')}}}, {"event", "bug_report_submitted"}},
         "{\"kind\":\"send_failed\",\"permanent\":true,\"reason\":\"outbound body " +
             std::to_string(diag::build_bug_report_body(
                                {{{"description", std::string(1'000'000, 'x')}}, "bug_report_submitted"},
                                build_settings::kAnalyticsProjectKey, diag::bug_report_namespace())
                                ->size()) +
             " bytes exceeds the 1000000-byte cap\"}"},
        {commands::send_analytics_event,
         {{"event", "app_crashed"},
          {"distinctId", "d"},
          {"properties", {{"cohort", std::string(1'000'000, 'x')}}}},
         "{\"kind\":\"send_failed\",\"permanent\":true,\"reason\":\"outbound body " +
             std::to_string(
                 diag::build_analytics_body({"app_crashed", "d", {{"cohort", std::string(1'000'000, 'x')}}},
                                            build_settings::kAnalyticsProjectKey)
                     ->size()) +
             " bytes exceeds the 1000000-byte cap\"}"},
    };
    for (const auto& row : rows) {
        // Cut to 80 characters, or a failing row would print a million of them.
        SCOPED_TRACE(row.args.dump().substr(0, 80));
        CommandArgs args;
        args.values["args"] = row.args;
        auto reply = row.body(context, args);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, row.error);
    }
}

}  // namespace
}  // namespace kestrow

// The desktop program's ordered workers: a send that waits on a silent endpoint holds none of the
// file-bound sync commands; writes to one database land in the order they were sent.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "app/dispatcher.h"
#include "app/task_runtime.h"
#include "database/pool_map.h"
#include "database/sqlite_handles.h"

namespace {

namespace fs = std::filesystem;
using kestrow::Invocation;
using kestrow::JsonReply;
using namespace std::chrono_literals;
namespace database = kestrow::database;

// A loopback port that takes connections into its backlog and never answers them; closing it
// resets them, so a request waiting on it fails at once.
class SilentEndpoint {
public:
    SilentEndpoint() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentEndpoint() { close(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/i/v0/e/"; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class OrderedWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kestrow-workers-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        app_.data_folder = [this]() -> std::expected<fs::path, std::string> { return folder_; };
        app_.capture_endpoint = endpoint_.url();
    }
    void TearDown() override {
        endpoint_.close();
        EXPECT_TRUE(kestrow::stop_task_runtime(20s));
        fs::remove_all(folder_);
    }

    // Hands the command over as the desktop program does; the future holds its one reply.
    std::future<JsonReply> hand_over(const std::string& command, nlohmann::json args) {
        auto promise = std::make_shared<std::promise<JsonReply>>();
        Invocation invocation;
        invocation.command = command;
        invocation.args = std::move(args);
        invocation.context.app = &app_;
        invocation.context.window_label = "main";
        invocation.context.pools = pools_.get();
        invocation.reply = [promise](JsonReply reply) { promise->set_value(std::move(reply)); };
        EXPECT_TRUE(kestrow::invoke_handler(std::move(invocation), kestrow::SyncBodies::on_ordered_worker));
        return promise->get_future();
    }

    SilentEndpoint endpoint_;
    fs::path folder_;
    kestrow::AppHandle app_;
    std::shared_ptr<DatabasePools> pools_ = database::create_database_pools();
};

TEST_F(OrderedWorkers, FileCommandsAnswerWhileASendWaitsOnASilentEndpoint) {
    auto event = hand_over(
        "send_analytics_event",
        {{"args",
          {{"event", "view_opened"}, {"distinctId", "install-1"}, {"properties", {{"view", "today"}}}}}});
    auto report =
        hand_over("send_bug_report",
                  {{"args", {{"payload", {{"submission_id", "sub-1"}}}, {"event", "bug_report_submitted"}}}});
    auto written = hand_over("write_diagnostic_log", {{"bytes", "line one\n"}});
    auto read = hand_over("read_diagnostic_log", nlohmann::json::object());

    // The senders wait up to their 60 s limit; the file commands must not wait for them.
    ASSERT_EQ(written.wait_for(20s), std::future_status::ready) << "the log write waited for the sends";
    ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(written.get().ok);
    EXPECT_EQ(read.get().json, nlohmann::json("line one\n").dump());
    EXPECT_EQ(event.wait_for(0s), std::future_status::timeout) << "the endpoint answered after all";
    EXPECT_EQ(report.wait_for(0s), std::future_status::timeout);

    // The sends end once the endpoint goes away, as failures.
    endpoint_.close();
    ASSERT_EQ(event.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(report.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(event.get().ok);
    EXPECT_FALSE(report.get().ok);
}

constexpr const char* kTarget = "sqlite:kestrow-beta.db";

class DatabaseCommands : public OrderedWorkers {
protected:
    void SetUp() override {
        OrderedWorkers::SetUp();
        ASSERT_TRUE(hand_over("load_database", {{"connectionTarget", kTarget}}).get().ok);
        auto opened =
            database::open_plain_path((folder_ / "kestrow-beta.db").string(), SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        raw_ = std::move(*opened);
        ASSERT_EQ(
            sqlite3_exec(raw_.get(),
                         "CREATE TABLE user_preferences (id INTEGER PRIMARY KEY, sidebar_width INTEGER, "
                         "updated_at TEXT); INSERT INTO user_preferences (id) VALUES (1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    void TearDown() override {
        raw_.reset();
        OrderedWorkers::TearDown();
    }
    std::future<JsonReply> set_width(int width) {
        return hand_over("db_execute", {{"db", kTarget},
                                        {"operation", "preferences.update_user_preferences"},
                                        {"params", nlohmann::json::array({width})},
                                        {"identifiers", {{"key", "sidebar_width"}}}});
    }
    std::future<JsonReply> read_width() {
        return hand_over("db_select", {{"db", kTarget},
                                       {"operation", "preferences.select_user_preferences"},
                                       {"params", nlohmann::json::array()}});
    }
    static nlohmann::json width_of(const JsonReply& rows) {
        return rows.ok ? nlohmann::json::parse(rows.json).at(0).at("sidebar_width")
                       : nlohmann::json(rows.json);
    }

    database::SqliteHandle raw_;
};

// Bursts of writes sent without awaiting the one before, with reads between them: after each burst
// the last write sent is the one that stays.
TEST_F(DatabaseCommands, WritesToOneTargetLandInTheOrderSent) {
    constexpr int kBursts = 40, kWrites = 8;
    for (int burst = 0; burst < kBursts; ++burst) {
        std::vector<std::future<JsonReply>> replies;
        for (int i = 0; i < kWrites; ++i) {
            replies.push_back(set_width(burst * kWrites + i));
            replies.push_back(read_width());
        }
        for (auto& reply : replies) {
            JsonReply r = reply.get();
            ASSERT_TRUE(r.ok) << r.json;
        }
        ASSERT_EQ(width_of(read_width().get()), burst * kWrites + kWrites - 1) << "burst " << burst;
    }
}

// A write that waits for the file's write lock holds no read of the same target.
TEST_F(DatabaseCommands, ReadsRunBesideAWriteThatWaits) {
    ASSERT_EQ(sqlite3_exec(raw_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto write = set_width(7);
    auto read = read_width();
    ASSERT_EQ(read.wait_for(4s), std::future_status::ready) << "the read waited for the write";
    EXPECT_EQ(width_of(read.get()), nullptr);
    EXPECT_EQ(write.wait_for(0s), std::future_status::timeout) << "the write did not wait for the lock";
    ASSERT_EQ(sqlite3_exec(raw_.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(write.get().ok);
    EXPECT_EQ(width_of(read_width().get()), 7);
}

}  // namespace

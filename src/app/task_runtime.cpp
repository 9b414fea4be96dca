#include "app/task_runtime.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrow {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kTaskWorkers = 4;

class Pool {
public:
    explicit Pool(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) {
            workers_.emplace_back([this] { work_loop(); });
        }
    }
    // Lets the queued work finish first, as stop() does without a deadline.
    ~Pool() {
        if (!stop(Clock::time_point::max())) return;
        for (auto& w : workers_) w.join();
    }
    void push(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }
    // True when every worker ended by `deadline`; otherwise they are detached, and the pool must
    // outlive them.
    bool stop(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        ready_.notify_all();
        auto all_exited = [this] { return exited_ == workers_.size(); };
        bool ended = true;
        if (deadline == Clock::time_point::max()) {
            ended_.wait(lock, all_exited);
        } else {
            ended = ended_.wait_until(lock, deadline, all_exited);
        }
        if (!ended) {
            for (auto& w : workers_) w.detach();
            workers_.clear();
        }
        return ended;
    }

private:
    void work_loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    ++exited_;
                    ended_.notify_all();
                    return;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::size_t exited_ = 0;
    std::vector<std::thread> workers_;
};

std::mutex pool_mutex;
std::unique_ptr<Pool> task_pool;
std::unique_ptr<Pool> ordered_pool;
std::unique_ptr<Pool> network_pool;
// Pools whose workers outlived a stop: their detached workers still use them, so they are never
// destroyed, not even at the end of the process.
auto* const abandoned_pools = new std::vector<std::unique_ptr<Pool>>();

// The keyed queues of spawn_in_order_of. A key is present while one task drains its queue; that
// task alone runs the key's work, so work under one key never overlaps. Never destroyed, since a
// detached worker may still drain.
struct Lanes {
    std::mutex mutex;
    std::map<std::string, std::deque<std::function<void()>>, std::less<>> queues;
};
Lanes& lanes() {
    static auto* const all = new Lanes();
    return *all;
}

void drain_lane(const std::string& key) {
    Lanes& l = lanes();
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(l.mutex);
            auto it = l.queues.find(key);
            if (it->second.empty()) {
                l.queues.erase(it);
                return;
            }
            work = std::move(it->second.front());
            it->second.pop_front();
        }
        work();
    }
}

void push(std::unique_ptr<Pool>& pool, unsigned workers, std::function<void()> work) {
    std::lock_guard lock(pool_mutex);
    if (!pool) pool = std::make_unique<Pool>(workers);
    pool->push(std::move(work));
}

Clock::time_point deadline_after(std::chrono::milliseconds grace) {
    auto now = Clock::now();
    if (grace >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
        return Clock::time_point::max();
    }
    return now + grace;
}

}  // namespace

void spawn_task(std::function<void()> work) { push(task_pool, kTaskWorkers, std::move(work)); }

void spawn_in_order(std::function<void()> work, OrderedLane lane) {
    push(lane == OrderedLane::network ? network_pool : ordered_pool, 1, std::move(work));
}

void spawn_in_order_of(std::string_view key, std::function<void()> work) {
    Lanes& l = lanes();
    {
        std::lock_guard lock(l.mutex);
        auto it = l.queues.find(key);
        if (it != l.queues.end()) {
            it->second.push_back(std::move(work));
            return;
        }
        l.queues.emplace(std::string(key), std::deque<std::function<void()>>{})
            .first->second.push_back(std::move(work));
    }
    spawn_task([key = std::string(key)] { drain_lane(key); });
}

bool stop_task_runtime(std::chrono::milliseconds grace) {
    Clock::time_point deadline = deadline_after(grace);
    std::unique_ptr<Pool> pools[3];
    {
        std::lock_guard lock(pool_mutex);
        pools[0] = std::move(ordered_pool);
        pools[1] = std::move(network_pool);
        pools[2] = std::move(task_pool);
    }
    bool all_ended = true;
    for (auto& pool : pools) {
        if (!pool) continue;
        if (pool->stop(deadline)) {
            pool.reset();  // joins the workers, which have all returned
        } else {
            std::lock_guard lock(pool_mutex);
            abandoned_pools->push_back(std::move(pool));
            all_ended = false;
        }
    }
    return all_ended;
}

}  // namespace kestrow

#include "app/task_runtime.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrow {

namespace {

constexpr unsigned kWorkers = 4;

class Pool {
public:
    Pool() {
        for (unsigned i = 0; i < kWorkers; ++i) {
            workers_.emplace_back([this] { work_loop(); });
        }
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& w : workers_) w.join();
    }
    void push(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void work_loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

std::mutex pool_mutex;
std::unique_ptr<Pool>& pool_slot() {
    static std::unique_ptr<Pool> pool;
    return pool;
}

}  // namespace

void spawn_task(std::function<void()> work) {
    std::lock_guard lock(pool_mutex);
    auto& pool = pool_slot();
    if (!pool) pool = std::make_unique<Pool>();
    pool->push(std::move(work));
}

void stop_task_runtime() {
    std::unique_ptr<Pool> pool;
    {
        std::lock_guard lock(pool_mutex);
        pool = std::move(pool_slot());
    }
    pool.reset();
}

}  // namespace kestrow

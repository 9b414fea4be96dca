#pragma once
// A read-write lock that grants requests in the order they arrive: a waiting writer holds back
// readers that ask after it, so a stream of lookups cannot starve load_database or db_close.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kestrow::database {

class FairSharedMutex {
public:
    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

    // Requests that wait for the lock; for diagnostics and tests.
    std::uint64_t waiting();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
    std::uint64_t readers_ = 0;
    bool writer_ = false;
};

}  // namespace kestrow::database

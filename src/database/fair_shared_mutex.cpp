/*
 * Each request takes the next ticket under mutex_ and sleeps until serving_ reaches it and the
 * current holders allow it in.
 */
#include "database/fair_shared_mutex.h"

namespace kestrow::database {

void FairSharedMutex::lock() {
    std::unique_lock lock(mutex_);
    const auto ticket = next_ticket_++;
    changed_.wait(lock, [&] { return ticket == serving_ && !writer_ && readers_ == 0; });
    writer_ = true;
    ++serving_;
    changed_.notify_all();
}

void FairSharedMutex::unlock() {
    {
        std::lock_guard lock(mutex_);
        writer_ = false;
    }
    changed_.notify_all();
}

void FairSharedMutex::lock_shared() {
    std::unique_lock lock(mutex_);
    const auto ticket = next_ticket_++;
    changed_.wait(lock, [&] { return ticket == serving_ && !writer_; });
    ++readers_;
    // Moving on at the grant, not at the release, lets a reader next in line join at once; a
    // writer there keeps serving_ still until the readers leave.
    ++serving_;
    changed_.notify_all();
}

void FairSharedMutex::unlock_shared() {
    {
        std::lock_guard lock(mutex_);
        --readers_;
    }
    changed_.notify_all();
}

std::uint64_t FairSharedMutex::waiting() {
    std::lock_guard lock(mutex_);
    return next_ticket_ - serving_;
}

}  // namespace kestrow::database

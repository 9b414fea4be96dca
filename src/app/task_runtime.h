#pragma once
// The asynchronous runtime: a fixed pool of worker threads for the task commands, and two workers
// that each run their work strictly in arrival order. Work that must touch GTK is posted back to the
// main thread by the shell, never done here.

#include <chrono>
#include <functional>
#include <string_view>

namespace kestrow {

// Runs `work` on one of the runtime's workers; returns at once.
void spawn_task(std::function<void()> work);

// The ordered workers. Requests that wait on the network (up to a sender's time limit) keep their
// order among themselves beside the file-bound work, so a silent endpoint never holds a marker, log
// or backup command behind it.
enum class OrderedLane { files, network };

// Runs `work` after everything handed over before it to the same lane, one at a time; returns at
// once.
void spawn_in_order(std::function<void()> work, OrderedLane lane = OrderedLane::files);

// Runs `work` on one of the task workers after everything handed over before it under the same
// key, one at a time; work under other keys and plain tasks run beside it. Returns at once.
void spawn_in_order_of(std::string_view key, std::function<void()> work);

// Lets queued and running work finish, then joins the workers; later spawns run on new workers.
// Called before the process exits or re-executes itself. Work that has not finished within `grace`
// (a task may wait for a dialog whose answer needs the very thread that is stopping here) is left
// running and false is returned, so the caller can end the process all the same.
bool stop_task_runtime(std::chrono::milliseconds grace = std::chrono::milliseconds::max());

// How long the program's exit waits for work under way.
inline constexpr std::chrono::milliseconds kExitGrace{3000};

}  // namespace kestrow

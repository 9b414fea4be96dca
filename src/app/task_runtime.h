#pragma once
// The asynchronous runtime: a fixed pool of worker threads for the task commands. Work that must
// touch GTK is posted back to the main thread by the shell, never done here.

#include <functional>

namespace kestrow {

// Runs `work` on one of the runtime's workers; returns at once.
void spawn_task(std::function<void()> work);

// Lets queued and running tasks finish, then joins the workers. Later spawns run on a new pool.
// Called before the process exits or re-executes itself.
void stop_task_runtime();

}  // namespace kestrow

#pragma once
#include <functional>

namespace kestrow::shell {

// The one way onto the GTK thread: every GTK call made for another thread goes through here.
void post_to_main(std::function<void()> work);

}  // namespace kestrow::shell

#pragma once

#include <chrono>
#include <functional>

// Runs the main loop until `done` holds or `timeout` has passed; says whether
// `done` held.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the main loop for `duration`, handling whatever arrives.
void RunLoopFor(std::chrono::milliseconds duration);

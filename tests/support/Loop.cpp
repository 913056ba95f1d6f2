/*
 * Polls a condition between non-blocking turns of GLib's default main context, against a
 * steady-clock deadline.
 */
#include "Loop.h"

#include <thread>

#include <glib.h>

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Sleeps only when nothing was dispatched, so queued events are handled without pauses.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void RunLoopFor(std::chrono::milliseconds duration)
{
    RunLoopUntil([] { return false; }, duration);
}

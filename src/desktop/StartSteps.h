#pragma once

// Marks of the steps of the program's start, for the benchmark's timeline
// (bench/run.sh). Built in only with KORVANE_TRACE_START, where a step's first
// mark writes "korvane-step NS STEP" to standard error, NS being the
// CLOCK_MONOTONIC time in nanoseconds; in any other build a mark is nothing.
#ifdef KORVANE_TRACE_START
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

inline void StartStep(const char* step)
{
    static std::mutex lock;
    static std::set<std::string> marked;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::lock_guard hold(lock);
    if (marked.insert(step).second)
        std::fprintf(stderr, "korvane-step %lld %s\n", now.tv_sec * 1000000000LL + now.tv_nsec, step);
}
#else
inline void StartStep(const char*) {}
#endif

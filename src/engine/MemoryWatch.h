#pragma once

#include <vector>

#include <sys/types.h>

// The engine's processes that serve this program's pages, held to their memory
// limit from the program's side. Part of the engine module.
//
// The engine measures each of its processes itself, but every 30 s, and on
// that process's main thread: a page that keeps the thread busy is not measured
// at all. Measured there more often, each idle process would cost about 1 % of
// a processor. So the program measures them from outside, cheaply, on a thread
// of its own, four times a second (a hundred times one that holds more than
// a quarter of its limit), and ends one that holds more than PageMemoryLimitMiB
// (EngineLimits.h), through a handle taken when it was found (ProcessHandle):
// on this thread, at once, as the window's thread may be busy while a page
// takes a gigabyte in a quarter of a second. The pane's view then hears of the
// process's end from the engine, and of why from the watch
// (TakeWebProcessEndedPastLimit), and its notice says so; one line on
// standard error says so too.

struct EngineProcess {
    pid_t pid = 0;
    bool web = false;  // a web content process; otherwise the network process
    // What it holds of its own: its anonymous and shared memory, and its swap.
    long footprintMiB = 0;
};

// A handle to one process, taken while its number is its own: a signal sent
// through it reaches that process, or none once it has gone, never another
// that the kernel has since given the number to.
class ProcessHandle {
public:
    explicit ProcessHandle(pid_t pid);
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ~ProcessHandle();

    // Whether the process was there to be held.
    bool Held() const { return fd_ >= 0; }

    // Ends the process held, at once.
    void Kill() const;

    // Whether the process held has ended.
    bool Ended() const;

private:
    int fd_;
};

// EngineProcess::footprintMiB, from the text of /proc/PID/status; a field
// that is missing counts as none.
long FootprintMiB(const char* status);

// This program's web content and network processes, found from its own
// processes down (the engine's sandbox sits between it and them), and nothing
// else on the machine.
std::vector<EngineProcess> EngineProcesses();

// Starts the watch, for the program's life; later calls do nothing.
void WatchEngineMemory();

// Whether the watch ended a web content process past its limit in the last
// few seconds, since it was last asked.
bool TakeWebProcessEndedPastLimit();

// Has `replaced` run on the main thread once the watch finds that the first
// network process it found has ended (past its limit, or crashed): the engine
// starts another as it needs one.
void WhenNetworkProcessReplaced(void (*replaced)());

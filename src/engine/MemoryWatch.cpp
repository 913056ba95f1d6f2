#include "MemoryWatch.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "EngineLimits.h"
#include "StartSteps.h"

namespace {

// How fast a page can take memory: a gigabyte in a quarter of a second.
constexpr gint64 FastestGrowthMiBPerS = 4096;
// How often those that hold more than a quarter of their limit are measured.
constexpr gulong NearLimitIntervalUs = G_USEC_PER_SEC / 100;
// How often all are: often enough that none can go from a quarter of its
// limit to past it between two measures, and at most four times a second.
const gint64 IntervalUs =
    std::min<gint64>(G_USEC_PER_SEC / 4, G_USEC_PER_SEC * (PageMemoryLimitMiB * 3 / 4) / FastestGrowthMiBPerS);
// How often they are looked for anew even when nothing seems to have changed.
constexpr gint64 FindIntervalUs = 10 * G_USEC_PER_SEC;

// The first line of an engine process's /proc/PID/status: "Name:\t" and the
// command's name, cut to 15 characters.
constexpr char WebProcessName[] = "Name:\tWebKitWebProces\n";
constexpr char NetworkProcessName[] = "Name:\tWebKitNetworkPr\n";

// Adds the engine's processes under `pid` to `found`, from the kernel's list of
// each of its threads' children. The engine's processes start none of their own.
void AddEngineProcesses(const std::string& pid, std::vector<EngineProcess>& found)
{
    const std::string tasks = "/proc/" + pid + "/task";
    GDir* threads = g_dir_open(tasks.c_str(), 0, nullptr);
    if (!threads)
        return;
    while (const char* thread = g_dir_read_name(threads)) {
        g_autofree gchar* children = nullptr;
        if (!g_file_get_contents((tasks + "/" + thread + "/children").c_str(), &children, nullptr, nullptr))
            continue;
        g_auto(GStrv) ids = g_strsplit(g_strstrip(children), " ", -1);
        for (gchar** id = ids; *id; ++id) {
            g_autofree gchar* status = nullptr;
            if (!**id || !g_file_get_contents(("/proc/" + std::string(*id) + "/status").c_str(), &status, nullptr, nullptr))
                continue;
            const bool web = g_str_has_prefix(status, WebProcessName);
            if (web || g_str_has_prefix(status, NetworkProcessName))
                found.push_back({static_cast<pid_t>(atoi(*id)), web, FootprintMiB(status)});
            else
                AddEngineProcesses(*id, found);
        }
    }
    g_dir_close(threads);
}

// A file of /proc kept open and read again from its start, which costs a
// fraction of opening it each time.
class ProcFile {
public:
    explicit ProcFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ProcFile(ProcFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ProcFile& operator=(ProcFile&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~ProcFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    // Its text now; empty once its process has gone.
    std::string Read() const
    {
        char text[4096];
        const ssize_t size = fd_ >= 0 ? pread(fd_, text, sizeof text - 1, 0) : -1;
        return size > 0 ? std::string(text, size) : std::string();
    }

private:
    int fd_;
};

// One of the engine's processes, as the watch follows it.
struct Followed {
    EngineProcess process;
    ProcessHandle handle;
    ProcFile statm;
    bool near = false;  // resident past a quarter of its limit at the last measure
};

// What the watch knows, on its own thread.
struct Watch {
    std::vector<Followed> known;  // the engine's processes, as last found
    gint64 foundAt = 0;           // when
    std::string started;          // the processes the main thread had started then
    pid_t ended = 0;              // may take a moment to give its memory back
    std::optional<ProcessHandle> firstNetwork;  // the first network process found, until it ends
    bool networkReplaced = false;               // and once it has
};

std::atomic<void (*)()> onNetworkReplaced{nullptr};
std::atomic<gint64> webEndedAt{0};  // when a web content process was last ended past its limit, until told

// Ends `process`, which `handle` holds, if its footprint is past its limit; whether it did.
bool EndIfPastLimit(Watch& watch, const EngineProcess& process, const ProcessHandle& handle)
{
    const long limit = PageMemoryLimitMiB;
    if (process.footprintMiB <= limit)
        return false;
    if (process.web)
        webEndedAt = g_get_monotonic_time();  // before it ends, which the view may hear of at once
    handle.Kill();
    watch.ended = process.pid;
    g_printerr("%s: ended the engine's %s process: it held %ld MiB, past its limit of %ld MiB\n", g_get_prgname(),
               process.web ? "web content" : "network", process.footprintMiB, limit);
    return true;
}

// Measures `followed` again, and ends it once it is past its limit; whether
// it is still there to follow. What the kernel counts as resident is the
// cheapest to read, and no less than the footprint but for swap: the
// footprint is read only past the limit, and swap each time the processes
// are found.
bool Measure(Watch& watch, Followed& followed)
{
    EngineProcess& process = followed.process;
    const std::string statm = followed.statm.Read();
    long size = 0, resident = 0;
    if (process.pid == watch.ended || sscanf(statm.c_str(), "%ld %ld", &size, &resident) != 2)
        return false;
    const long residentMiB = resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024, limit = PageMemoryLimitMiB;
    followed.near = residentMiB * 4 > limit;
    if (residentMiB <= limit)
        return true;
    g_autofree gchar* status = nullptr;
    if (!g_file_get_contents(("/proc/" + std::to_string(process.pid) + "/status").c_str(), &status, nullptr, nullptr))
        return false;
    process.footprintMiB = FootprintMiB(status);
    return !EndIfPastLimit(watch, process, followed.handle);
}

// Measures all the engine's processes, found anew if need be.
void MeasureAll(Watch& watch)
{
    // Finding the processes reads some thirty files; measuring one, one file.
    // The engine starts its processes, or the sandbox around them, from the
    // main thread: while that has started no other, they are those found before.
    static const ProcFile children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    std::string started = children.Read();
    const gint64 now = g_get_monotonic_time();
    if (started != watch.started || now - watch.foundAt >= FindIntervalUs) {
        watch.known.clear();
        for (const EngineProcess& process : EngineProcesses()) {
            if (process.pid == watch.ended)
                continue;
            // Held from now on; one whose number is no longer an engine
            // process's has gone since it was found.
            ProcessHandle handle(process.pid);
            g_autofree gchar* status = nullptr;
            if (!handle.Held() ||
                !g_file_get_contents(("/proc/" + std::to_string(process.pid) + "/status").c_str(), &status, nullptr, nullptr) ||
                !g_str_has_prefix(status, process.web ? WebProcessName : NetworkProcessName))
                continue;
            if (!process.web && !watch.firstNetwork && !watch.networkReplaced)
                watch.firstNetwork.emplace(process.pid);
            if (!EndIfPastLimit(watch, process, handle))
                watch.known.push_back({process, std::move(handle), ProcFile("/proc/" + std::to_string(process.pid) + "/statm")});
        }
        if (watch.firstNetwork && watch.firstNetwork->Ended()) {
            watch.firstNetwork.reset();
            watch.networkReplaced = true;
            g_idle_add([](gpointer) {
                if (auto* replaced = onNetworkReplaced.load())
                    replaced();
                return G_SOURCE_REMOVE;
            }, nullptr);
        }
        watch.foundAt = now;
        watch.started = std::move(started);
    }
    std::erase_if(watch.known, [&](Followed& followed) { return !Measure(watch, followed); });
}

// The watch's thread, for the program's life: waking it costs less than
// waking the window's main loop, and a busy window does not hold it back.
gpointer WatchThread(gpointer)
{
    Watch watch;
    for (;;) {
        MeasureAll(watch);
        StartStep("memory watch's search");
        const gint64 next = g_get_monotonic_time() + IntervalUs;
        while (std::ranges::any_of(watch.known, &Followed::near) && g_get_monotonic_time() < next) {
            g_usleep(NearLimitIntervalUs);
            std::erase_if(watch.known, [&](Followed& followed) { return followed.near && !Measure(watch, followed); });
        }
        const gint64 left = next - g_get_monotonic_time();
        if (left > 0)
            g_usleep(left);
    }
    return nullptr;
}

} // namespace

ProcessHandle::ProcessHandle(pid_t pid) : fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept
{
    std::swap(fd_, other.fd_);
    return *this;
}

ProcessHandle::~ProcessHandle()
{
    if (fd_ >= 0)
        close(fd_);
}

void ProcessHandle::Kill() const
{
    if (fd_ >= 0)
        syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
}

bool ProcessHandle::Ended() const
{
    pollfd ended{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&ended, 1, 0) == 1;
}

long FootprintMiB(const char* status)
{
    long kib = 0;
    for (const char* field : {"RssAnon:", "RssShmem:", "VmSwap:"})
        if (const char* line = strstr(status, field))
            kib += strtol(line + strlen(field), nullptr, 10);
    return kib / 1024;
}

std::vector<EngineProcess> EngineProcesses()
{
    std::vector<EngineProcess> found;
    AddEngineProcesses(std::to_string(getpid()), found);
    return found;
}

bool TakeWebProcessEndedPastLimit()
{
    return g_get_monotonic_time() - webEndedAt.exchange(0) < 5 * G_USEC_PER_SEC;
}

void WhenNetworkProcessReplaced(void (*replaced)())
{
    onNetworkReplaced = replaced;
}

void WatchEngineMemory()
{
    static GThread* const thread = g_thread_new("memory-watch", WatchThread, nullptr);
    (void)thread;
}

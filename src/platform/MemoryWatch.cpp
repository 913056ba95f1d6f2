#include "MemoryWatch.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <glib.h>
#include <unistd.h>

#include "EngineLimits.h"

namespace {

// How often all the processes are measured, and how often they are looked
// for anew even when nothing seems to have changed.
constexpr guint IntervalMs = 250;
constexpr gint64 FindIntervalUs = 10 * G_USEC_PER_SEC;
// How often those that hold more than half their limit are: a page can take
// a gigabyte in a third of a second.
constexpr guint NearLimitIntervalMs = 10;

// EngineProcess::footprintMiB, from the text of /proc/PID/status.
long FootprintMiB(const char* status)
{
    long kib = 0;
    for (const char* field : {"RssAnon:", "RssShmem:", "VmSwap:"})
        if (const char* line = strstr(status, field))
            kib += strtol(line + strlen(field), nullptr, 10);
    return kib / 1024;
}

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
            // The first line: "Name:\t" and the command's name, cut to 15 characters.
            const bool web = g_str_has_prefix(status, "Name:\tWebKitWebProces\n");
            if (web || g_str_has_prefix(status, "Name:\tWebKitNetworkPr\n"))
                found.push_back({static_cast<pid_t>(atoi(*id)), web, FootprintMiB(status)});
            else
                AddEngineProcesses(*id, found);
        }
    }
    g_dir_close(threads);
}

struct Watch {
    std::vector<EngineProcess> known;  // the engine's processes, as last found
    gint64 foundAt = 0;                // when
    std::string started;               // the processes the main thread had started then
    std::vector<EngineProcess> near;   // those past half their limit at the last measure
    guint closely = 0;                 // the source that measures them
    pid_t ended = 0;                   // may take a moment to give its memory back
};

Watch& TheWatch()
{
    static Watch* const watch = new Watch;
    return *watch;
}

// Measures `process` again; false once it has gone.
bool Remeasure(EngineProcess& process)
{
    g_autofree gchar* status = nullptr;
    if (!g_file_get_contents(("/proc/" + std::to_string(process.pid) + "/status").c_str(), &status, nullptr, nullptr))
        return false;
    process.footprintMiB = FootprintMiB(status);
    return true;
}

// Whether `process` is still near its limit; ends it once it is past.
bool StillNear(const EngineProcess& process)
{
    Watch& watch = TheWatch();
    const long limit = PageMemoryLimitMiB;
    if (process.pid == watch.ended || process.footprintMiB * 2 <= limit)
        return false;
    if (process.footprintMiB <= limit)
        return true;
    kill(process.pid, SIGKILL);
    watch.ended = process.pid;
    g_printerr("%s: ended the engine's %s process: it held %ld MiB, past its limit of %ld MiB\n", g_get_prgname(),
               process.web ? "web content" : "network", process.footprintMiB, limit);
    return false;
}

gboolean OnCloseWatch(gpointer)
{
    Watch& watch = TheWatch();
    std::erase_if(watch.near, [](EngineProcess& process) { return !Remeasure(process) || !StillNear(process); });
    if (!watch.near.empty())
        return G_SOURCE_CONTINUE;
    watch.closely = 0;
    return G_SOURCE_REMOVE;
}

gboolean OnWatchTimer(gpointer)
{
    Watch& watch = TheWatch();
    // Finding the processes reads some thirty files; measuring one, one file.
    // The engine starts its processes, or the sandbox around them, from the
    // main thread: while that has started no other, they are those found before.
    g_autofree gchar* started = nullptr;
    g_file_get_contents(("/proc/self/task/" + std::to_string(getpid()) + "/children").c_str(), &started, nullptr, nullptr);
    const gint64 now = g_get_monotonic_time();
    if (g_strcmp0(started, watch.started.c_str()) != 0 || now - watch.foundAt >= FindIntervalUs) {
        watch.known = EngineProcesses();
        watch.foundAt = now;
        watch.started = started ? started : "";
    } else {
        std::erase_if(watch.known, [](EngineProcess& process) { return !Remeasure(process); });
    }
    watch.near.clear();
    std::copy_if(watch.known.begin(), watch.known.end(), std::back_inserter(watch.near), StillNear);
    if (!watch.near.empty() && !watch.closely)
        watch.closely = g_timeout_add(NearLimitIntervalMs, OnCloseWatch, nullptr);
    return G_SOURCE_CONTINUE;
}

} // namespace

std::vector<EngineProcess> EngineProcesses()
{
    std::vector<EngineProcess> found;
    AddEngineProcesses(std::to_string(getpid()), found);
    return found;
}

void WatchEngineMemory()
{
    static const guint watch = g_timeout_add(IntervalMs, OnWatchTimer, nullptr);
    (void)watch;
}

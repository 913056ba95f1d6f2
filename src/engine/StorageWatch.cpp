#include "StorageWatch.h"

#include <filesystem>
#include <map>
#include <system_error>

#include <gio/gio.h>

#include "EngineLimits.h"
#include "MemoryWatch.h"

namespace {

// The folders, under the base data folder, where the engine keeps what sites
// store, and how deep below each a site's own folder lies.
struct Kept {
    const char* folder;
    int depth;
};
constexpr Kept KeptBySites[] = {{"databases/indexeddb/v1", 1}, {"storage", 2}};

// How often a file being written is reported at most: a page that writes a
// gigabyte into one file is measured a few times a second meanwhile.
constexpr int ReportIntervalMs = 100;

struct Watch {
    std::string base;
    std::map<std::string, GFileMonitor*> monitors;  // by folder, for the program's life
    std::map<std::string, std::uintmax_t> sizes;     // of each site's folder, as last measured
    std::string ended;                               // the site the pages were last ended for
    gint64 endedAt = 0;                              // and when
};

Watch& TheWatch()
{
    static Watch* const watch = new Watch;
    return *watch;
}

void Follow(const std::string& folder, bool atStart);

// Whether `name` is one of SQLite's journals, which hold what is on its way
// into a database: a page that writes 4 MiB at a time keeps several MiB
// there for a moment, and the engine counts it once it is in the database.
bool Journal(const std::string& name)
{
    for (const char* end : {"-wal", "-shm", "-journal"})
        if (g_str_has_suffix(name.c_str(), end))
            return true;
    return false;
}

// Ends the engine's web content processes: the page shown has stored past a share.
void EndPages(const std::string& site, std::uintmax_t bytes, unsigned shareMiB, const char* whose)
{
    // What the ended page had on its way is still written to its site's
    // folder for a moment after: the process then shows the pane's notice,
    // and is not ended for it.
    Watch& watch = TheWatch();
    if (site == watch.ended && g_get_monotonic_time() - watch.endedAt < G_USEC_PER_SEC)
        return;
    watch.ended = site;
    watch.endedAt = g_get_monotonic_time();
    for (const EngineProcess& process : EngineProcesses())
        if (process.web)
            ProcessHandle(process.pid).Kill();
    g_printerr("%s: ended the engine's web content processes: the site kept in %s stored %ju MiB, past %s share of %u MiB\n",
               g_get_prgname(), site.c_str(), (bytes + (1 << 20) - 1) >> 20, whose, shareMiB);
}

// A file under the site's `folder` has been written: it is measured, and the
// pages ended where it has grown past the site's share, or all sites' past
// theirs.
void Measure(const std::string& folder)
{
    Watch& watch = TheWatch();
    const std::uintmax_t bytes = FolderBytes(folder);
    std::uintmax_t& known = watch.sizes[folder];
    const bool grew = bytes > known;
    known = bytes;
    if (!grew)
        return;
    // The engine's own files hold a little more than what it counts against
    // a share (a site stopped at 64 MiB left 65 MiB of files): room for that.
    const std::uintmax_t share = (std::uintmax_t(SiteStorageMiB) << 20) * 21 / 20,
                         all = (std::uintmax_t(AllSitesStorageMiB) << 20) * 21 / 20;
    std::uintmax_t total = 0;
    for (const auto& [site, size] : watch.sizes)
        total += size;
    if (bytes > share)
        EndPages(folder, bytes, SiteStorageMiB, "its");
    else if (total > all)
        EndPages(folder, total, AllSitesStorageMiB, "all sites'");
}

// `path` has gone (a site's data cleared, or evicted by the engine): what
// was known of it and of what lay under it goes too.
void Forget(const std::string& path)
{
    Watch& watch = TheWatch();
    const auto under = [&](const std::string& known) {
        return known == path || known.compare(0, path.size() + 1, path + "/") == 0;
    };
    for (auto monitor = watch.monitors.begin(); monitor != watch.monitors.end();)
        if (under(monitor->first)) {
            // Let go of once its signal, which may be the one that said so, is done.
            g_file_monitor_cancel(monitor->second);
            g_idle_add([](gpointer gone) {
                g_object_unref(gone);
                return G_SOURCE_REMOVE;
            }, monitor->second);
            monitor = watch.monitors.erase(monitor);
        } else {
            ++monitor;
        }
    for (auto site = watch.sizes.begin(); site != watch.sizes.end();)
        site = under(site->first) ? watch.sizes.erase(site) : std::next(site);
}

// `path` has come, or been written: a folder is followed, and the site it
// lies in measured again.
void Arrived(const std::string& path)
{
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK))
        Follow(path, false);
    const std::string site = SiteFolder(TheWatch().base, path);
    if (!site.empty() && g_file_test(site.c_str(), G_FILE_TEST_IS_DIR))
        Measure(site);
}

void OnChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer)
{
    g_autofree gchar* path = g_file_get_path(file);
    g_autofree gchar* renamed = other ? g_file_get_path(other) : nullptr;
    if (!path)
        return;
    switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
        Arrived(path);
        break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
        Forget(path);
        Arrived(path);  // the site it lay in, measured without it
        break;
    case G_FILE_MONITOR_EVENT_RENAMED:
        Forget(path);
        Arrived(path);
        if (renamed)
            Arrived(renamed);
        break;
    default:
        break;
    }
}

// Watches `folder` and every folder under it, as they are and as they come.
// What a site's folder found `atStart` holds was stored in earlier runs: it is
// known, but its growth from there is what counts. One found later is new,
// and measured as such: a page may have filled it before it was seen.
void Follow(const std::string& folder, bool atStart)
{
    Watch& watch = TheWatch();
    if (watch.monitors.count(folder))
        return;
    g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    if (!monitor)
        return;
    g_file_monitor_set_rate_limit(monitor, ReportIntervalMs);
    g_signal_connect(monitor, "changed", G_CALLBACK(OnChanged), nullptr);
    watch.monitors.emplace(folder, monitor);
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        if (entry.is_directory(failed) && !entry.is_symlink(failed))
            Follow(entry.path(), atStart);
    const std::string site = SiteFolder(watch.base, folder);
    if (site.empty() || watch.sizes.count(site))
        return;
    if (atStart)
        watch.sizes[site] = FolderBytes(site);
    else
        Measure(site);
}

} // namespace

std::string SiteFolder(const std::string& base, const std::string& path)
{
    for (const Kept& kept : KeptBySites) {
        const std::string root = base + "/" + kept.folder;
        if (path.compare(0, root.size() + 1, root + "/") != 0)
            continue;
        // The first `depth` names after the root.
        std::string::size_type end = root.size();
        for (int level = 0; level < kept.depth; ++level) {
            if (end == std::string::npos || end + 1 >= path.size())
                return {};
            end = path.find('/', end + 1);
        }
        return path.substr(0, end);
    }
    return {};
}

std::uintmax_t FolderBytes(const std::string& folder)
{
    std::uintmax_t bytes = 0;
    std::error_code failed, gone;  // a file may go while it is counted
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, failed);
         !failed && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failed))
        if (entry->is_regular_file(gone) && !Journal(entry->path().filename().string())) {
            const std::uintmax_t size = entry->file_size(gone);
            if (!gone)
                bytes += size;
        }
    return bytes;
}

void WatchSiteStorage(const std::string& base)
{
    Watch& watch = TheWatch();
    if (!watch.base.empty())
        return;
    watch.base = base;
    for (const Kept& kept : KeptBySites) {
        // Made now if need be, so that the first site's folder is seen as it comes.
        const std::string folder = base + "/" + kept.folder;
        g_mkdir_with_parents(folder.c_str(), 0700);
        Follow(folder, true);
    }
}

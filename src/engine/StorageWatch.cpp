#include "StorageWatch.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include <gio/gio.h>

#include "EngineLimits.h"
#include "SiteBytes.h"
#include "SiteTally.h"

namespace {

// How often a file being written is reported at most: a page that writes a
// gigabyte into one file is measured a few times a second meanwhile.
constexpr int ReportIntervalMs = 100;

// While many files are written, the desktop's notifications come in batches,
// a tenth of a second apart: a page that stores a few hundred MiB a second
// would be a batch's worth past its share before it was seen. So the folders
// written in the last StillMs (more than a batch's interval) of a site past
// half its share that grows are measured every PollMs as well, until it has
// not grown for StillMs; never more often than keeps these measures below a
// fifth of a processor.
constexpr gint64 PollMs = 10, StillMs = 250;

// How many folders below their own the sites may have followed by the
// desktop's notifications, each and all together. Each is one of the user's
// file watches, which the kernel counts for all the user's programs at once,
// and a page may make thousands of folders (one a database). A site with
// more ("wide") has its newest folders followed, where what a page writes
// first goes, and is measured whole every WideMs besides, never more often
// than keeps the thread below a fifth of a processor. Once it nears its share,
// its folders just written are measured every PollMs as any other site's
// are, and it is measured whole besides, as often as keeps that below a tenth
// of a processor (a whole measure of 1,500 databases' folders takes some
// 17 ms: measured whole at each poll instead, a page writing 240 MiB a second
// into its newest got 20 MiB further between two). So what a page writes into
// one of its older folders is seen within WideMs, and near the share within
// a few of its whole measures.
constexpr gint64 WholeRestPerCost = 9;  // after a whole measure, nine times as long without one
constexpr size_t SiteWatches = 64, AllWatches = 1024;
constexpr gint64 WideMs = 1000;

struct Watch {
    std::string base;
    GMainContext* context = nullptr;                 // the watch's thread's
    std::map<std::string, GFileMonitor*> monitors;  // by folder, for the program's life
    SiteTally tally;                                 // what each site holds
    std::map<std::string, std::deque<std::string>> followed;  // each site's followed folders below its own, oldest first
    size_t deep = 0;                                 // how many all sites have
    std::set<std::string> wide;                      // the sites with folders not followed
    std::set<std::string> written;                   // the folders written since they were measured
    std::map<std::string, gint64> recent;            // the folders written in the last StillMs, by when
    std::set<std::string> whole;                     // the sites to measure whole
    bool due = false;                                // whether a measure is on its way
    bool polling = false;                            // whether the wide sites' measure is on its way
    gint64 cost = 0;                                 // of the last measure of sites whole, in µs
    gint64 nextGrowing = 0;                          // when the sites near their share are next measured
    gint64 nextWhole = 0;                            // and when the wide ones among them are measured whole
    std::string ended;                               // the site the pages were last ended for
    gint64 endedAt = 0;                              // and when
};

Watch& TheWatch()
{
    static Watch* const watch = new Watch;
    return *watch;
}

// Runs `run` on the watch's thread after `delayMs`.
void Later(gint64 delayMs, GSourceFunc run, gpointer data)
{
    GSource* source = g_timeout_source_new(static_cast<guint>(delayMs));
    g_source_set_callback(source, run, data, nullptr);
    g_source_attach(source, TheWatch().context);
    g_source_unref(source);
}

void Follow(const std::string& folder, bool atStart);
gboolean MeasureWritten(gpointer);

std::atomic<void (*)(unsigned, bool)> onPastShare{nullptr};

gboolean OnPastShare(gpointer data)
{
    const std::unique_ptr<SiteTally::Past> past(static_cast<SiteTally::Past*>(data));
    onPastShare.load()(past->shareMiB, past->allSites);
    return G_SOURCE_REMOVE;
}

// Has the pane's view end its page, where the page shown has stored past a share.
void EndPages(const std::string& site, const std::optional<SiteTally::Past>& past)
{
    if (!past)
        return;
    const auto [bytes, shareMiB, allSites] = *past;
    // What the ended page had on its way is still written to its site's
    // folder for a moment after: the process then shows the pane's notice,
    // and is not ended for it.
    Watch& watch = TheWatch();
    if (site == watch.ended && g_get_monotonic_time() - watch.endedAt < G_USEC_PER_SEC)
        return;
    watch.ended = site;
    watch.endedAt = g_get_monotonic_time();
    g_printerr("%s: ended the page: the site kept in %s stored %ju MiB, past %s share of %u MiB\n", g_get_prgname(),
               site.c_str(), (bytes + (1 << 20) - 1) >> 20, allSites ? "all sites'" : "its", shareMiB);
    if (onPastShare.load())
        g_idle_add_full(G_PRIORITY_HIGH, OnPastShare, new SiteTally::Past(*past), nullptr);
}

// Counts the whole of a site's folder, and what each followed folder in it
// holds of its own.
std::optional<SiteTally::Past> Recount(const std::string& site, bool known = false)
{
    std::map<std::string, std::uintmax_t> byFolder;
    const std::uintmax_t bytes = FolderBytes(site, &byFolder);
    return TheWatch().tally.Recounted(site, bytes, byFolder, g_get_monotonic_time(), known);
}

// Measures what a followed folder's own files hold: its site's size changes
// by as much.
void MeasureFolder(const std::string& folder)
{
    Watch& watch = TheWatch();
    const std::string site = SiteFolder(watch.base, folder);
    if (site.empty() || !watch.monitors.count(folder) || !g_file_test(site.c_str(), G_FILE_TEST_IS_DIR))
        return;
    const bool there = g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR);
    EndPages(site, watch.tally.FolderMeasured(site, folder, there, there ? OwnBytes(folder) : 0, g_get_monotonic_time()));
}

// No longer follows the folder of `monitor`; the next one.
std::map<std::string, GFileMonitor*>::iterator Unfollow(std::map<std::string, GFileMonitor*>::iterator monitor)
{
    Watch& watch = TheWatch();
    // Let go of once its signal, which may be the one that said it went, is done.
    g_file_monitor_cancel(monitor->second);
    Later(0, [](gpointer gone) {
        g_object_unref(gone);
        return G_SOURCE_REMOVE;
    }, monitor->second);
    const std::string site = SiteFolder(watch.base, monitor->first);
    if (!site.empty() && monitor->first != site) {
        --watch.deep;
        std::erase(watch.followed[site], monitor->first);
    }
    return watch.monitors.erase(monitor);
}

// `path` has gone (a site's data cleared, or evicted by the engine): what
// was known of it and of what lay under it goes too.
void Forget(const std::string& path)
{
    Watch& watch = TheWatch();
    const auto under = [&](const std::string& known) { return Under(known, path); };
    for (auto monitor = watch.monitors.begin(); monitor != watch.monitors.end();)
        monitor = under(monitor->first) ? Unfollow(monitor) : std::next(monitor);
    watch.tally.Forget(path);
    std::erase_if(watch.followed, [&](const auto& site) { return under(site.first); });
    std::erase_if(watch.wide, under);
    std::erase_if(watch.whole, under);
    std::erase_if(watch.written, under);
    std::erase_if(watch.recent, [&](const auto& folder) { return under(folder.first); });
}

// Measure as soon as the desktop has said all it has to say now.
void Due()
{
    Watch& watch = TheWatch();
    if (!watch.due) {
        watch.due = true;
        Later(0, MeasureWritten, nullptr);
    }
}

// Measures the folders written since they were last measured, once for all
// that the desktop said of them at a time, and the sites near their share
// that still grow, and the wide sites when their time has come.
gboolean MeasureWritten(gpointer)
{
    Watch& watch = TheWatch();
    watch.due = false;
    const gint64 start = g_get_monotonic_time();
    const bool polled = start >= watch.nextGrowing;
    if (polled) {
        std::erase_if(watch.recent, [&](const auto& folder) { return folder.second < start - StillMs * 1000; });
        const std::set<std::string> growing = watch.tally.Growing();
        for (const auto& folder : watch.recent)
            if (growing.count(SiteFolder(watch.base, folder.first)))
                watch.written.insert(folder.first);
        if (start >= watch.nextWhole)
            for (const std::string& site : growing)
                if (watch.wide.count(site))
                    watch.whole.insert(site);
    }
    for (const std::string& folder : std::exchange(watch.written, {}))
        MeasureFolder(folder);
    const gint64 measured = g_get_monotonic_time();
    const bool whole = !watch.whole.empty();
    for (const std::string& site : std::exchange(watch.whole, {}))
        if (g_file_test(site.c_str(), G_FILE_TEST_IS_DIR))
            EndPages(site, Recount(site));
    const gint64 now = g_get_monotonic_time();
    if (whole) {
        watch.cost = now - measured;
        watch.nextWhole = now + std::max(PollMs * 1000, watch.cost * WholeRestPerCost);
    }
    if (polled)
        watch.nextGrowing = now + std::max(PollMs * 1000, (measured - start) * 4);
    if (watch.tally.KeepGrowing(now - StillMs * 1000)) {
        watch.due = true;
        Later(std::max<gint64>(0, watch.nextGrowing - now) / 1000, MeasureWritten, nullptr);
    }
    return G_SOURCE_REMOVE;
}

// The wide sites are measured whole every WideMs, for as long as there are any.
void PollWide()
{
    Watch& watch = TheWatch();
    if (watch.polling || watch.wide.empty())
        return;
    watch.polling = true;
    Later(std::max(WideMs, watch.cost * 4 / 1000), [](gpointer) {
        Watch& watch = TheWatch();
        watch.polling = false;
        watch.whole.insert(watch.wide.begin(), watch.wide.end());
        Due();
        PollWide();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

// `folder`, of a site, has been written: it is measured soon.
void Written(const std::string& folder)
{
    if (SiteFolder(TheWatch().base, folder).empty())
        return;
    TheWatch().written.insert(folder);
    TheWatch().recent[folder] = g_get_monotonic_time();
    Due();
}

// `path` has come, been written or gone: a folder is followed, and the
// folder it is or lies in measured again.
void Arrived(const std::string& path)
{
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
        Follow(path, false);
        Written(path);
    } else {
        Written(std::filesystem::path(path).parent_path().string());
    }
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
    case G_FILE_MONITOR_EVENT_RENAMED:
        if (renamed)  // its new name, within the folders watched
            Arrived(renamed);
        [[fallthrough]];
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
        Forget(path);
        Arrived(path);  // the folder it lay in, measured without it
        break;
    default:
        break;
    }
}

// Watches `folder` and every folder under it, as they are and as they come,
// but for a site's folders past its watches. What a site's folder found
// `atStart` holds was stored in earlier runs: it is known, but its growth
// from there is what counts. One found later is new, and measured as such: a
// page may have filled it before it was seen.
void Follow(const std::string& folder, bool atStart)
{
    Watch& watch = TheWatch();
    if (watch.monitors.count(folder))
        return;
    const std::string site = SiteFolder(watch.base, folder);
    const bool deep = !site.empty() && folder != site;
    if (deep && (watch.followed[site].size() >= SiteWatches || watch.deep >= AllWatches)) {
        watch.wide.insert(site);
        PollWide();
        // The site's oldest followed folder that `folder` does not lie in
        // (which tells when a folder comes in it) makes room for it; what
        // it holds is counted in the site's whole from now on.
        auto& followed = watch.followed[site];
        const auto oldest = std::find_if(followed.begin(), followed.end(),
                                         [&](const std::string& old) { return !Under(folder, old); });
        if (atStart || oldest == followed.end())
            return;
        watch.tally.Unfollow(*oldest);
        Unfollow(watch.monitors.find(*oldest));
    }
    g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    if (!monitor)
        return;
    g_file_monitor_set_rate_limit(monitor, ReportIntervalMs);
    g_signal_connect(monitor, "changed", G_CALLBACK(OnChanged), nullptr);
    watch.monitors.emplace(folder, monitor);
    if (deep) {
        ++watch.deep;
        watch.followed[site].push_back(folder);
    }
    if (!site.empty())
        watch.tally.Follow(folder);  // counted below: at start with its site's, later as written
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        if (entry.is_directory(failed) && !entry.is_symlink(failed))
            Follow(entry.path(), atStart);
    if (site.empty())
        return;
    if (atStart && !deep)
        Recount(site, true);
    else if (!atStart)
        Written(folder);
}

} // namespace

void WhenPastShare(void (*pastShare)(unsigned shareMiB, bool allSites))
{
    onPastShare = pastShare;
}

void WatchSiteStorage(const std::string& base)
{
    Watch& watch = TheWatch();
    if (!watch.base.empty())
        return;
    watch.base = base;
    // The folders are followed from here, so that what is written once this
    // returns is seen; the desktop's notifications come to the watch's
    // context, which its thread runs from then on, alone.
    watch.context = g_main_context_new();
    g_main_context_push_thread_default(watch.context);
    for (const std::string& folder : SitesFolders(base)) {
        // Made now if need be, so that the first site's folder is seen as it comes.
        g_mkdir_with_parents(folder.c_str(), 0700);
        Follow(folder, true);
    }
    g_main_context_pop_thread_default(watch.context);
    g_thread_unref(g_thread_new("storage-watch", [](gpointer context) -> gpointer {
        g_main_context_push_thread_default(static_cast<GMainContext*>(context));
        g_main_loop_run(g_main_loop_new(static_cast<GMainContext*>(context), FALSE));
        return nullptr;
    }, watch.context));
}

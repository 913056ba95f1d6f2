#include "WebEngineModule.h"

#include <algorithm>
#include <string>

#include <dlfcn.h>
#include <sys/statvfs.h>

#include <webkit2/webkit2.h>

#include "CookieCap.h"
#include "DownloadFiles.h"
#include "EngineEnvironment.h"
#include "EngineLimits.h"
#include "LaunchFailures.h"
#include "MemoryWatch.h"
#include "StorageWatch.h"
#include "PaneView.h"
#include "StartSteps.h"

namespace {

// The size of the volume that holds `folder`, in bytes; 0 where unknown.
double VolumeBytes(const std::string& folder)
{
    struct statvfs volume {};
    return statvfs(folder.c_str(), &volume) == 0 ? static_cast<double>(volume.f_blocks) * volume.f_frsize : 0;
}

// The engine's storage limits are shares of the volume that holds its data:
// `mib` as such a share, at most the whole volume.
double StorageRatio(unsigned mib, double volume)
{
    return volume > 0 ? std::min(1.0, mib * 1048576.0 / volume) : -1.0;  // -1: the engine's default
}

// A file to save is the pane's to save, when the user's own click in the pane
// asked for it.
void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (KORVANE_IS_PANE_VIEW(view))
        SaveDownload(KORVANE_PANE_VIEW(view), download);
    else
        webkit_download_cancel(download);
}

gboolean StartStorageWatch(gpointer data)
{
    WatchSiteStorage(*static_cast<std::string*>(data));
    return G_SOURCE_REMOVE;
}

gboolean RemoveWhatAKilledRunLeft(gpointer)
{
    RemoveHalfWrittenDownloads();
    return G_SOURCE_REMOVE;
}

// The folder of the module's part that runs in each page's process
// (page/PageExtension.cpp), beside the module's own file, installed or built.
std::string PageExtensionFolder()
{
    Dl_info module{};
    if (!dladdr(reinterpret_cast<void*>(&PageExtensionFolder), &module) || !module.dli_fname)
        return {};
    g_autofree gchar* folder = g_path_get_dirname(module.dli_fname);
    return std::string(folder) + "/page";
}

// One engine context for the program: every page's process in the engine's
// sandbox, and a process of its own for each site, which goes with its memory
// when the pane leaves the site; cookies and cache kept between runs in the
// standard per-user places, out of the page processes' sight (see SetUpStorage
// and SitesCacheFolder); a memory limit for each web
// content process and the network process, and a storage limit for each site
// (EngineLimits.h); downloads never saved behind the user's back, and what a
// killed run left half-written removed (DownloadFiles.h).
WebKitWebContext* SharedContext()
{
    static WebKitWebContext* context = [] {
        // With the web browser's cache model the engine keeps the process of a
        // site the pane has left for minutes, memory and all, in case the user
        // comes back; with this one it goes with the page, and the engine's
        // caches hold a moderate number of resources. The model is the same for
        // every context, and read when one is made: so it is set before the
        // program's own context is made, through the engine's default one,
        // which that makes too. Set on the program's context once made, it
        // keeps the default model (a program test holds the process to going).
        webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        // Made by the program before the module loads, which says where one
        // cannot be used; made here for any other host.
        MakeProgramFolders();
        const std::string data = ProgramFolder(g_get_user_data_dir()), cache = SitesCacheFolder();
        // GTK's list of recently used files, which its file chooser adds to, is not kept.
        g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
        // GTK 3's overlay scrollbars fade out on a timer that a scrolled
        // window can lose track of, and that then runs on after the window is
        // freed: seen a moment after the print dialog was answered, reading
        // freed memory in gtk_widget_get_mapped. What the pane shows (the
        // print dialog and file chooser, an option list, a long message) has
        // classic scrollbars, which keep no timer; a page's are the engine's.
        g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
        WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(memory, PageMemoryLimitMiB);
        webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
        // The network process, which unpacks what the pages receive, has the
        // same limit: set before it starts.
        webkit_website_data_manager_set_memory_pressure_settings(memory);
        // What a site may store (IndexedDB, the Cache API, local storage), and all sites together.
        const double volume = VolumeBytes(data);
        WebKitWebsiteDataManager* storage = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
            WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
            cache.c_str(), "origin-storage-ratio", StorageRatio(SiteStorageMiB, volume), "total-storage-ratio",
            StorageRatio(AllSitesStorageMiB, volume), nullptr));
        auto* shared = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", storage,
                                                       "memory-pressure-settings", memory,
                                                       "process-swap-on-cross-site-navigation-enabled", TRUE, nullptr));
        // The pages need no path of the user's: cookies and cache are the
        // network process's, which the engine leaves outside the sandbox.
        webkit_web_context_set_sandbox_enabled(shared, TRUE);
        // The module's part in each page's process, which the engine binds into its sandbox.
        webkit_web_context_set_web_extensions_directory(shared, PageExtensionFolder().c_str());
        webkit_memory_pressure_settings_free(memory);
        g_object_unref(storage);
        StartStep("context made");
        WatchEngineMemory();
        // Off the first page's way: it may have many folders to find.
        g_idle_add_full(G_PRIORITY_LOW, StartStorageWatch, new std::string(data),
                        [](gpointer data) { delete static_cast<std::string*>(data); });
        g_idle_add_full(G_PRIORITY_LOW, RemoveWhatAKilledRunLeft, nullptr, nullptr);

        g_signal_connect(shared, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
        return shared;
    }();
    return context;
}

// What the context keeps, and what it refuses to keep or send:
// - cookies, in an SQLite file in the program's data folder;
// - no cookie from a third party (the engine's own default, set so that it stays);
// - at most 180 cookies a site and 3,000 in all (CookieCap.h);
// - the engine's tracking prevention on;
// - no password or other HTTP credential written to the desktop's keyring.
// Done once, when the first view exists and before it loads anything: setting
// the storage starts the network process, and started while the context is
// being created, that process competes with it for the processor and delays
// the first page.
void SetUpStorage(WebKitWebContext* context)
{
    static const bool done = [context] {
        WebKitWebsiteDataManager* storage = webkit_web_context_get_website_data_manager(context);
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(storage);
        g_autofree gchar* file =
            g_build_filename(webkit_website_data_manager_get_base_data_directory(storage), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(cookies, file, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
        CapCookies(cookies);
        webkit_website_data_manager_set_itp_enabled(storage, TRUE);
        webkit_website_data_manager_set_persistent_credential_storage_enabled(storage, FALSE);
        return true;
    }();
    (void)done;
}

// The look of the page's view and of what the pane draws over the page: the
// desktop's font, a page's dialog, the sign of loading (the module's pane.css).
void StylePane()
{
    static const bool done = [] {
        g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
        gtk_css_provider_load_from_resource(style, "/korvane/webengine/pane.css");
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return true;
    }();
    (void)done;
}

// The pane's view (PaneView.h), made in a function that does nothing else:
// the engine keeps a few blocks of each view it makes (some 200 bytes) for
// good, and the leak check names them by this function (tests/sanitizers/lsan.supp).
[[gnu::noinline]] GtkWidget* NewEngineView(WebKitWebContext* context)
{
    return GTK_WIDGET(g_object_new(KORVANE_TYPE_PANE_VIEW, "web-context", context, nullptr));
}

} // namespace

GtkWidget* korvane_web_view_new()
{
    WebKitWebContext* context = SharedContext();
    GtkWidget* view = NewEngineView(context);
    StartStep("view made");
    SetUpStorage(context);
    StartStep("storage and cookies set");
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    if (!HasRenderNode())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A page left behind is not kept alive for going back: its memory and its
    // process go when the next page comes.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // An element may go fullscreen within the pane (Permissions.h).
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    gtk_widget_set_name(view, "pane-view");  // for the pane's style sheet
    StylePane();
    StartStep("style sheet");
    return view;
}

void korvane_web_view_load_uri(GtkWidget* view, const char* uri)
{
    LoadForUser(KORVANE_PANE_VIEW(view), uri);
}

void korvane_logv(const gchar* domain, GLogLevelFlags level, const gchar* format, va_list args)
{
    LogV(domain, level, format, args);
}

#include "WebEngine.h"

#include <string>

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include "Address.h"
#include "Shell.h"

namespace {

const char* const CrashNotice =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>-</title></head>"
    "<body style=\"font: 14px sans-serif; margin: 2em\">"
    "<p>网页已停止运行。请输入网址并点击“进入”重新打开。</p>"
    "<p>The page stopped working. Enter an address and press 进入 to load it again.</p>"
    "</body></html>";

// Hands `uri` to the desktop's browser when it is a web address; anything
// else a page asks for (file:, javascript:, about:) goes nowhere.
void OpenInDesktopBrowser(const char* uri)
{
    if (uri && IsWebAddress(uri))
        ShellOpen(uri);
}

// A per-user folder named after the program, readable by its owner alone.
std::string PrivateFolder(const char* base)
{
    const char* name = g_get_prgname();
    gchar* path = g_build_filename(base, name ? name : "korvane", nullptr);
    g_mkdir_with_parents(path, 0700);
    g_chmod(path, 0700);
    std::string folder = path;
    g_free(path);
    return folder;
}

// One engine context for the program: cookies and cache kept between runs in
// the standard per-user places (see KeepCookies); downloads never saved behind
// the user's back.
WebKitWebContext* SharedContext()
{
    static WebKitWebContext* context = [] {
        const std::string data = PrivateFolder(g_get_user_data_dir());
        const std::string cache = PrivateFolder(g_get_user_cache_dir());
        WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        WebKitWebContext* shared = webkit_web_context_new_with_website_data_manager(storage);
        g_object_unref(storage);

        // A file to save goes to the desktop's browser, which asks the user where.
        g_signal_connect(shared, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download) {
                             const char* requested = webkit_uri_request_get_uri(webkit_download_get_request(download));
                             const std::string uri = requested ? requested : "";  // copied: cancelling releases the request
                             webkit_download_cancel(download);
                             OpenInDesktopBrowser(uri.c_str());
                         }), nullptr);
        return shared;
    }();
    return context;
}

// Keeps the context's cookies in an SQLite file in the program's data folder.
// Done once, when the first view exists and before it loads anything: setting
// the storage starts the network process, and started while the context is
// being created, that process competes with it for the processor and delays
// the first page by about 70 ms.
void KeepCookies(WebKitWebContext* context)
{
    static const bool kept = [context] {
        WebKitWebsiteDataManager* storage = webkit_web_context_get_website_data_manager(context);
        gchar* cookies =
            g_build_filename(webkit_website_data_manager_get_base_data_directory(storage), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(storage), cookies,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
        return true;
    }();
    (void)kept;
}

// Hands an address that a page wants in a new window to the desktop's browser.
void OpenOutside(WebKitNavigationAction* action)
{
    OpenInDesktopBrowser(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        OpenOutside(webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
            return FALSE;
        SoupMessageHeaders* headers =
            webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(response));
        const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
        const bool attachment = disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
        if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response)) {
            OpenInDesktopBrowser(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* CreateWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer)
{
    OpenOutside(action);
    return nullptr;  // no window of the program's own
}

void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    webkit_web_view_load_alternate_html(view, CrashNotice, "about:blank", nullptr);
}

// Whether the machine has a GPU that the engine could draw with: a DRM render
// node. Without one, the engine's GL compositing runs on a software rasterizer,
// which here took 60 MiB more memory, half a second more CPU and longer to load
// a page than the engine's own CPU painter.
bool HasRenderNode()
{
    GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
    if (!devices)
        return false;
    bool found = false;
    while (const char* name = g_dir_read_name(devices))
        found = found || g_str_has_prefix(name, "renderD");
    g_dir_close(devices);
    return found;
}

} // namespace

GtkWidget* korvane_web_view_new()
{
    static const bool gpu = HasRenderNode();  // looked up once: every view draws the same way
    WebKitWebContext* context = SharedContext();
    GtkWidget* view = webkit_web_view_new_with_context(context);
    KeepCookies(context);
    if (!gpu)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(CreateWindow), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(ProcessTerminated), nullptr);
    return view;
}

void korvane_web_view_load_uri(GtkWidget* view, const char* uri)
{
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
}

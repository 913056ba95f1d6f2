#include "Shell.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include <gtk/gtk.h>

#include "ErrorBox.h"
#include "Messages.h"

namespace {

struct Launch {
    std::string address;
    LaunchFailed failed;
};

// A program is handed its address as one argument, which Linux takes up to
// 32 pages (MAX_ARG_STRLEN): a longer address could never be handed on.
constexpr std::size_t LongestArgument = 32 * 4096 - 1;

void Fail(const Launch& launch, const std::string& why, bool none)
{
    if (launch.failed) {
        launch.failed(why, none);
        return;
    }
    // As the desktop does, the box names the address; where no program is set
    // up for it at all, it first says so in plain words.
    const std::string cause = launch.address + ": " + why;
    ShowErrorBox(none ? Messages::NoBrowser.WithCause(cause) : cause);
}

void OnLaunched(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error))
        Fail(*launch, error->message, g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED));
}

} // namespace

void ShellOpen(const std::string& address, LaunchFailed failed)
{
    if (address.size() > LongestArgument) {
        Fail({address, std::move(failed)}, "longer than the 128 KiB a program can be handed", false);
        return;
    }
    // The display's launch context: the browser starts with the user's action's
    // time and a start-up notification, so that it comes to the front.
    g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(gdk_display_get_default());
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr, OnLaunched,
                                            new Launch{address, std::move(failed)});
}

std::string ShellProgramFor(const std::string& address)
{
    static constexpr const char* never[] = {"about", "blob", "data", "file", "filesystem", "ftp", "http", "https",
                                            "javascript", "resource", "view-source", "webkit", "ws", "wss"};
    g_autofree gchar* scheme = g_uri_parse_scheme(address.c_str());
    if (!scheme)
        return {};
    g_autofree gchar* lower = g_ascii_strdown(scheme, -1);
    if (std::any_of(std::begin(never), std::end(never), [&](const char* kind) { return g_str_equal(kind, lower); }))
        return {};
    g_autoptr(GAppInfo) program = g_app_info_get_default_for_uri_scheme(lower);
    return program ? g_app_info_get_display_name(program) : "";
}

#include "Shell.h"

#include <memory>

#include <gtk/gtk.h>

#include "ErrorBox.h"
#include "Messages.h"

namespace {

void OnLaunched(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<std::string> address(static_cast<std::string*>(data));
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error))
        return;
    // As the desktop does, the box names the address; where no program is set
    // up for it at all, it first says so in plain words.
    const bool none = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    const std::string cause = *address + ": " + error->message;
    ShowErrorBox(none ? Messages::NoBrowser.WithCause(cause) : cause);
}

} // namespace

void ShellOpen(const std::string& address)
{
    // The display's launch context: the browser starts with the user's action's
    // time and a start-up notification, so that it comes to the front.
    g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(gdk_display_get_default());
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr, OnLaunched,
                                            new std::string(address));
}

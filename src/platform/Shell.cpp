#include "Shell.h"

#include <gio/gio.h>

#include "ErrorBox.h"

void ShellOpen(const std::string& address)
{
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
        return;
    // As the desktop does when it has no program for an address: the box names
    // it. Shown once the caller is done, so that no engine callback waits on it.
    auto* message = new std::string(address + ": " + error->message);
    g_idle_add([](gpointer data) -> gboolean {
        auto* text = static_cast<std::string*>(data);
        ShowErrorBox(*text);
        delete text;
        return G_SOURCE_REMOVE;
    }, message);
}

#include "Shell.h"

#include <gio/gio.h>

void ShellOpen(const std::string& address)
{
    g_app_info_launch_default_for_uri(address.c_str(), nullptr, nullptr);
}

#include "LaunchFailures.h"

#include <array>
#include <cstdarg>
#include <cstdlib>

#include <gtk/gtk.h>

namespace {

void (*onEnded)(const std::string& cause) = nullptr;
unsigned contained = 0;

gboolean Report(gpointer cause)
{
    if (onEnded)
        onEnded(*static_cast<std::string*>(cause));
    return G_SOURCE_REMOVE;
}

// Goes on with the main loop in place of the engine's call (LaunchFailures.h),
// the view told from it first.
[[noreturn]] void Contain(const std::string& cause)
{
    ++contained;
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, Report, new std::string(cause),
                    [](gpointer cause) { delete static_cast<std::string*>(cause); });
    gtk_main();
    // Asked to end, as closing the window asks: what the program does at the
    // end of its main loop, it does here.
    std::exit(0);
}

} // namespace

void WhenEndedAsItStarted(void (*ended)(const std::string& cause))
{
    onEnded = ended;
}

std::optional<std::string> EndedAsItStarted(std::string_view message)
{
    // The engine's words where the process's id did not come (ProcessLauncherGLib.cpp).
    static constexpr std::array<std::string_view, 2> heads{"readPIDFromPeer: ",
                                                           "Failed to read pid from child process"};
    for (std::string_view head : heads) {
        if (message.substr(0, head.size()) != head)
            continue;
        // Its first sentence: the rest tells the engine's own developers where to look.
        const std::string_view said = message.substr(0, message.find(". "));
        return "a new page process ended as it started (the engine: " + std::string(said) + ")";
    }
    return std::nullopt;
}

void LogV(const gchar* domain, GLogLevelFlags level, const gchar* format, va_list args)
{
    if ((level & G_LOG_LEVEL_ERROR) && g_main_context_is_owner(nullptr) && contained < ContainedAtMost) {
        va_list copy;
        va_copy(copy, args);
        g_autofree gchar* message = g_strdup_vprintf(format, copy);
        va_end(copy);
        if (const std::optional<std::string> cause = EndedAsItStarted(message))
            Contain(*cause);
    }
    g_logv(domain, level, format, args);
}

// GLib's g_log, for the engine's libraries where they look their symbols up
// among themselves first (LaunchFailures.h).
extern "C" [[gnu::visibility("default")]] void g_log(const gchar* domain, GLogLevelFlags level, const gchar* format,
                                                     ...)
{
    va_list args;
    va_start(args, format);
    LogV(domain, level, format, args);
    va_end(args);
}

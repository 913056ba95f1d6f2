#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

// A new page process that ends as it starts ends nothing else. Part of the
// engine module.
//
// The engine starts each page process in bubblewrap, and learns the process's
// id from it over a socket once it runs. Where the process ends before it has
// said it (a signal, the out-of-memory killer, a library or a display it
// cannot reach), the engine calls g_error, which ends the whole program. No
// check can foresee a process killed as it starts, so the call is contained
// where it is made, in g_log: the module defines one, which the engine's
// libraries call before GLib's own where they look their symbols up among
// themselves first (RTLD_DEEPBIND, EngineLoader.cpp), and the program another,
// which they call where they look them up in the program's order (a library
// preloaded into the program, the address sanitizer); both hand the call to
// the module's entry point korvane_logv (WebEngineModule.h), which is LogV.
// Every other call goes on to GLib as it came.
//
// Why containing it is sound: the engine makes this call in one place only,
// the callback of its socket's watch, which the main loop runs for the
// launch alone; it holds no lock there, and what it has made of the process
// is a launch that has not finished. The call never returns: the main loop
// goes on inside it, as it goes on inside a modal dialog, and the pane's view
// is told (WhenEndedAsItStarted), which ends its page's process through the
// engine's own API. For a launch not yet finished the engine then drops the
// launch, stops its socket's watch and reports the process as ended, as for
// any other; its next page starts a new one. Each call contained keeps its
// frames, some 800 bytes of the main thread's stack, and the few blocks of
// the launch, for the program's life; after ContainedAtMost of them the next
// ends the program as the engine means it to. Once the main loop is asked to
// end (the window closed), the program ends there, with status 0.

// Has `ended` run on the main thread, with the cause in words, whenever a new
// page process has ended as it started.
void WhenEndedAsItStarted(void (*ended)(const std::string& cause));

// Fatal calls contained in one run, at most.
inline constexpr unsigned ContainedAtMost = 1000;

// The cause, where the engine's fatal `message` says that a new page process
// ended as it started; none for any other.
std::optional<std::string> EndedAsItStarted(std::string_view message);

// GLib's g_logv, but for the engine's fatal call where a new page process
// ended as it started, which it contains.
void LogV(const gchar* domain, GLogLevelFlags level, const gchar* format, va_list args);

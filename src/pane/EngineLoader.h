#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

// The web engine module (WebEngineModule.h), loaded once for the whole program.
// Its file is looked for at once; the module itself is mapped on a worker
// thread once the main loop is idle, after the first window is shown and drawn.
// When it cannot be loaded, every window goes, the error box says why and the
// program ends.

// The module's entry points, and whether pages can be shown at all: where the
// engine's sandbox cannot start (Sandbox.h), or one of the program's folders
// cannot be used, `noPages` holds the notice that says so, and no view is to
// be made.
struct LoadedEngine {
    GtkWidget* (*newView)();
    void (*loadUri)(GtkWidget* view, const char* uri);
    std::string noPages;
};

// Runs `up` once the engine is up: at once when it already is (returning 0),
// otherwise from the main loop once it has been loaded, which starts now
// (returning a number for CancelWhenEngineUp). `up` never runs when the engine
// cannot be loaded. Throws Exception, before anything is shown, when the
// module's file is missing.
unsigned WhenEngineUp(std::function<void(const LoadedEngine&)> up);

// Forgets a `WhenEngineUp` whose caller no longer waits.
void CancelWhenEngineUp(unsigned waiting);

#include "EngineLoader.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <cerrno>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gmodule.h>

#include "Application.h"
#include "EngineEnvironment.h"
#include "Exception.h"
#include "Messages.h"
#include "Sandbox.h"
#include "StartSteps.h"
#include "WebEngineModule.h"

namespace {

struct Loader {
    enum class State { Unloaded, Loading, Ready, Failed } state = State::Unloaded;
    LoadedEngine engine{};
    unsigned last = 0;
    std::map<unsigned, std::function<void(const LoadedEngine&)>> waiting;  // in the order asked
};

// Never destroyed: panes owned by the application object, which outlives any
// function's static, cancel their wait at exit.
Loader& TheLoader()
{
    static Loader* const loader = new Loader;
    return *loader;
}

// The module's file, found from the program's own (KORVANE_MODULE_FROM_PROGRAM,
// set by the build, is the module's folder relative to the program's), never
// through a search path. Empty when the program's own file is not known.
std::string ModulePath()
{
    const std::string program = ExecutablePath();
    if (!g_path_is_absolute(program.c_str()))
        return {};
    g_autofree gchar* folder = g_path_get_dirname(program.c_str());
    g_autofree gchar* relative = g_build_filename(folder, KORVANE_MODULE_FROM_PROGRAM, WebEngineModule, nullptr);
    g_autofree gchar* path = g_canonicalize_filename(relative, nullptr);
    return path;
}

// What the worker found: the module, or why it cannot be loaded, and whether
// the engine's sandbox can start.
struct Found {
    GModule* module = nullptr;
    std::string failure;
    std::string sandboxProblem;
    std::string folderProblem;
    std::string storeHealed;  // what was done to a damaged store of cookies
};

// On the worker thread: maps the module and the engine's libraries, while
// bubblewrap is asked beside it whether the sandbox can start; then has the
// module check the stored cookies before the engine opens them.
void LoadModule(GTask* task, gpointer, gpointer, GCancellable*)
{
    StartStep("module loading");
    auto* found = new Found;
    SandboxCheck sandbox;
    found->folderProblem = MakeProgramFolders();
    const std::string path = ModulePath();
    if (path.empty())
        found->failure = std::string(WebEngineModule) + ": the program's own file is unknown";
    else if (!(found->module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL)))
        found->failure = g_module_error();
    StartStep("module opened");
    char* (*healCookieStore)() = nullptr;
    if (found->module && g_module_symbol(found->module, "korvane_heal_cookie_store", reinterpret_cast<gpointer*>(&healCookieStore)))
        if (g_autofree char* healed = healCookieStore())
            found->storeHealed = healed;
    StartStep("cookie store checked");
    found->sandboxProblem = sandbox.Problem();
    StartStep("sandbox checked");
    g_task_return_pointer(task, found, [](gpointer found) { delete static_cast<Found*>(found); });
}

// In the main loop, once the worker is done.
void Loaded(GObject*, GAsyncResult* result, gpointer)
{
    StartStep("engine up");
    Loader& loader = TheLoader();
    const std::unique_ptr<Found> found(static_cast<Found*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
    GModule* module = found->module;
    std::string failure = found->failure;
    if (module && !(g_module_symbol(module, "korvane_web_view_new", reinterpret_cast<gpointer*>(&loader.engine.newView)) &&
                    g_module_symbol(module, "korvane_web_view_load_uri", reinterpret_cast<gpointer*>(&loader.engine.loadUri))))
        failure = std::string(WebEngineModule) + ": not the web engine module";
    const auto waiting = std::exchange(loader.waiting, {});
    if (!failure.empty()) {
        // The pane cannot work without its engine, and the pane is all the
        // program does: the box alone says why, as when the window cannot be made.
        loader.state = Loader::State::Failed;
        g_autoptr(GList) windows = gtk_window_list_toplevels();
        g_list_foreach(windows, [](gpointer window, gpointer) { gtk_widget_hide(GTK_WIDGET(window)); }, nullptr);
        Application->ShowException(Messages::NoEngine.WithCause(failure));
        Application->Terminate();
        return;
    }
    if (!found->storeHealed.empty())
        g_printerr("%s: %s\n", g_get_prgname(), found->storeHealed.c_str());
    if (!found->folderProblem.empty()) {
        loader.engine.noPages = Messages::FolderUnusable(found->folderProblem).Paragraphs();
        g_printerr("%s: a folder of the program's cannot be used, so no page is shown: %s\n", g_get_prgname(),
                   found->folderProblem.c_str());
    } else if (!found->sandboxProblem.empty()) {
        loader.engine.noPages = Messages::NoSandbox(found->sandboxProblem).Paragraphs();
        SaySandboxProblem(found->sandboxProblem);
    }
    loader.state = Loader::State::Ready;
    for (const auto& [number, up] : waiting)
        up(loader.engine);
}

} // namespace

unsigned WhenEngineUp(std::function<void(const LoadedEngine&)> up)
{
    Loader& loader = TheLoader();
    switch (loader.state) {
    case Loader::State::Ready:
        up(loader.engine);
        return 0;
    case Loader::State::Failed:
        return 0;
    case Loader::State::Unloaded: {
        // What can be found before the window is shown, cheaply: the module's
        // file. Without it the pane cannot be made, nor the window around it.
        const std::string module = ModulePath();
        if (!module.empty() && g_access(module.c_str(), R_OK) != 0)
            throw Exception(Messages::NoEngine.WithCause(module + ": " + g_strerror(errno)));
        // Once the loop has nothing more urgent to do: after the window is shown
        // and drawn. While the module is mapped the loader's lock is held, which
        // every new thread needs; started earlier, it would stall the toolkit's
        // own threads and the window with them.
        loader.state = Loader::State::Loading;
        g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
            GTask* task = g_task_new(nullptr, nullptr, Loaded, nullptr);
            g_task_run_in_thread(task, LoadModule);
            g_object_unref(task);
            return G_SOURCE_REMOVE;
        }, nullptr, nullptr);
        break;
    }
    case Loader::State::Loading:
        break;
    }
    loader.waiting.emplace(++loader.last, std::move(up));
    return loader.last;
}

void CancelWhenEngineUp(unsigned waiting)
{
    TheLoader().waiting.erase(waiting);
}

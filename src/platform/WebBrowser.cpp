#include "WebBrowser.h"

#include <dlfcn.h>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include "Address.h"
#include "Application.h"
#include "Exception.h"
#include "Scaling.h"
#include "WebEngine.h"

namespace {

// The engine module, loaded once for the whole program.
struct Engine {
    enum class State { Unloaded, Loading, Ready, Failed } state = State::Unloaded;
    decltype(&korvane_web_view_new) newView = nullptr;
    decltype(&korvane_web_view_load_uri) loadUri = nullptr;
    std::vector<TCppWebBrowser*> waiting;  // panes made while it loads
};

// Never destroyed: panes owned by the application object, which outlives any
// function's static, unregister themselves from it at exit.
Engine& TheEngine()
{
    static Engine* const engine = new Engine;
    return *engine;
}

// The module's file, found from the program's own (KORVANE_MODULE_FROM_PROGRAM,
// set by the build, is the module's folder relative to the program's), never
// through a search path. Empty when the program's own file is not known.
std::string ModulePath()
{
    const std::string program = ExecutablePath();
    if (!g_path_is_absolute(program.c_str()))
        return {};
    gchar* folder = g_path_get_dirname(program.c_str());
    gchar* relative = g_build_filename(folder, KORVANE_MODULE_FROM_PROGRAM, WebEngineModule, nullptr);
    gchar* path = g_canonicalize_filename(relative, nullptr);
    const std::string module = path;
    g_free(path);
    g_free(relative);
    g_free(folder);
    return module;
}

// On the worker thread: maps the module and the engine's libraries.
void LoadModule(GTask* task, gpointer, gpointer, GCancellable*)
{
    const std::string path = ModulePath();
    if (path.empty())
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s: the program's own file is unknown",
                                WebEngineModule);
    else if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        g_task_return_pointer(task, module, nullptr);
    else
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", dlerror());
}

// Loads the module on a worker thread; `loaded` runs in the main loop after.
void StartLoading(GAsyncReadyCallback loaded)
{
    GTask* task = g_task_new(nullptr, nullptr, loaded, nullptr);
    g_task_run_in_thread(task, LoadModule);
    g_object_unref(task);
}

} // namespace

TCppWebBrowser::TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>&) : Gtk::EventBox(host)
{
    // Like the engine's own control, the pane is as large as its extent at the screen's density.
    g_object_set_data(G_OBJECT(gobj()), SizeFollowsDensity, GINT_TO_POINTER(1));
    Engine& engine = TheEngine();
    switch (engine.state) {
    case Engine::State::Ready:
        AttachView();
        break;
    case Engine::State::Unloaded: {
        // What can be found before the window is shown, cheaply: the module's
        // file. Without it the pane cannot be made, nor the window around it.
        const std::string module = ModulePath();
        if (!module.empty() && g_access(module.c_str(), R_OK) != 0)
            throw Exception(module + ": " + g_strerror(errno));
        // Once the loop has nothing more urgent to do: after the window is shown
        // and drawn. While dlopen runs it holds the loader's lock, which every new
        // thread needs; started earlier, it would stall the toolkit's own threads
        // and the window with them.
        engine.state = Engine::State::Loading;
        g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
            StartLoading(EngineLoaded);
            return G_SOURCE_REMOVE;
        }, nullptr, nullptr);
        [[fallthrough]];
    }
    case Engine::State::Loading:
        engine.waiting.push_back(this);
        break;
    case Engine::State::Failed:
        break;
    }
}

TCppWebBrowser::~TCppWebBrowser()
{
    std::erase(TheEngine().waiting, this);
}

void TCppWebBrowser::EngineLoaded(GObject*, GAsyncResult* result, gpointer)
{
    Engine& engine = TheEngine();
    GError* error = nullptr;
    void* module = g_task_propagate_pointer(G_TASK(result), &error);
    std::string failure = error ? error->message : "";
    g_clear_error(&error);
    if (module) {
        engine.newView = reinterpret_cast<decltype(engine.newView)>(dlsym(module, "korvane_web_view_new"));
        engine.loadUri = reinterpret_cast<decltype(engine.loadUri)>(dlsym(module, "korvane_web_view_load_uri"));
        if (!engine.newView || !engine.loadUri)
            failure = std::string(WebEngineModule) + ": not the web engine module";
    }
    const std::vector<TCppWebBrowser*> waiting = std::exchange(engine.waiting, {});
    if (!failure.empty()) {
        // The pane cannot work without its engine, and the pane is all the
        // program does: the box alone says why, as when the window cannot be made.
        engine.state = Engine::State::Failed;
        GList* windows = gtk_window_list_toplevels();
        g_list_foreach(windows, [](gpointer window, gpointer) { gtk_widget_hide(GTK_WIDGET(window)); }, nullptr);
        g_list_free(windows);
        Application->ShowException(failure);
        Application->Terminate();
        return;
    }
    engine.state = Engine::State::Ready;
    for (TCppWebBrowser* pane : waiting)
        pane->AttachView();
}

void TCppWebBrowser::AttachView()
{
    view_ = TheEngine().newView();
    gtk_container_add(GTK_CONTAINER(gobj()), view_);
    gtk_widget_show(view_);
    for (const std::string& uri : std::exchange(pending_, {}))
        TheEngine().loadUri(view_, uri.c_str());
}

void TCppWebBrowser::Navigate(const Glib::ustring& address)
{
    std::string uri = AddressForLoading(address.raw());
    if (uri.empty())
        return;
    if (view_)
        TheEngine().loadUri(view_, uri.c_str());
    else
        pending_.push_back(std::move(uri));
}

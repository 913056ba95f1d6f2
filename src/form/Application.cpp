#include "Application.h"

#include <filesystem>
#include <iostream>

#include <unistd.h>

#include <gdk/gdkx.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "EngineEnvironment.h"
#include "ErrorBox.h"
#include "TextRules.h"

std::string ExecutablePath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("korvane") : path.string();
}

namespace {

TApplication application;

// Every window shows the application icon, MAINICON, from the program's
// resources, drawn at several sizes.
void SetApplicationIcon()
{
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> sizes;
    g_auto(GStrv) names = g_resources_enumerate_children("/korvane/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    for (gchar** name = names; name && *name; ++name)
        if (g_str_has_prefix(*name, "MAINICON-"))
            sizes.push_back(Gdk::Pixbuf::create_from_resource(std::string("/korvane/") + *name));
    Gtk::Window::set_default_icon_list(sizes);
}

// The program's exit status is 0, also when the display goes away. GDK's X11
// backend ends the process with status 1 when the X connection breaks, and on
// any X error nobody was waiting for, such as those that the late requests for
// a window destroyed by another client get. Here the lost connection ends the
// program with 0, and such errors fall into an error trap that stays open
// beneath GDK's own traps, which still get theirs first; the destroyed window
// then ends the program as closing it does.
void EndWithStatus0WhenTheDisplayGoes()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    gdk_x11_display_error_trap_push(display);
    XSetIOErrorHandler([](Display* lost) -> int {
        const std::string message = std::string(g_get_prgname()) + ": lost the connection to display " +
                                    DisplayString(lost) + "\n";
        (void)!write(STDERR_FILENO, message.data(), message.size());
        _exit(0);  // nothing more can be drawn, nor cleaned up through the display
    });
}

} // namespace

TApplication* Application = &application;

TApplication::TApplication() : title_(ApplicationTitle(ExecutablePath())) {}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    Glib::set_prgname(Glib::path_get_basename(ExecutablePath()));
    Glib::set_application_name(title_);
    // X11 first, wherever an X display is reachable (XWayland on a Wayland
    // session among them): only there does the window open where its layout
    // places it; a Wayland compositor places its clients' windows itself.
    // Without one, Wayland; a GDK_BACKEND the user set still decides.
    gdk_set_allowed_backends("x11,wayland,*");
    SetEngineEnvironment();  // before GTK starts its threads
    if (!gtk_init_check(nullptr, nullptr)) {
        const std::string display = Glib::getenv("DISPLAY");
        throw Exception(display.empty() ? "Cannot open display" : "Cannot open display " + display);
    }
    Gtk::Main::init_gtkmm_internals();
    EndWithStatus0WhenTheDisplayGoes();
    SetApplicationIcon();
    Glib::add_exception_handler([this] { HandleException(); });
    initialized_ = true;
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    TForm& created = *form;
    forms_.push_back(std::move(form));
    created.DoCreate();
}

void TApplication::Run()
{
    TForm* main = MainForm();
    if (!main || terminated_)
        return;
    main->Window().signal_hide().connect(sigc::ptr_fun(gtk_main_quit));
    main->Show();
    gtk_main();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void TApplication::ShowException(const std::string& message)
{
    if (!initialized_) {
        std::cerr << title_ << ": " << WithFullStop(message) << std::endl;
        return;
    }
    ShowErrorBox(message);
}

void TApplication::HandleException()
{
    std::string message;
    try {
        throw;
    } catch (const Glib::Error& error) {
        message = error.what();
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
    }
    ShowException(message);
}

#pragma once

#include <string>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/eventbox.h>

typedef struct _WebKitWebView WebKitWebView;

// The embedded browser pane. In a layout it is a GtkEventBox whose whole area
// the web view fills; everything that touches the web engine lives in the
// engine module (WebEngine.h), which the first pane loads on a worker thread.
// The pane takes addresses from the start: those asked for before the engine
// is up are loaded once it is, in the order asked, each once the one before it
// has arrived (or has had a few seconds), so that every one is requested and the
// pane ends on the last. When the module cannot be loaded, the error box says
// why and the program ends.
//
// What the engine does not settle by itself, the pane does (PageGuard.h):
// a page stays inside the pane, reaches the desktop only on the user's press,
// and never holds back the user's next address. On a machine without a GPU,
// pages are drawn by the engine's CPU painter instead of GL compositing on a
// software rasterizer. Cookies and the cache persist in $XDG_DATA_HOME and
// $XDG_CACHE_HOME, in a folder named after the program that only its owner
// can read.
class TCppWebBrowser : public Gtk::EventBox {
public:
    TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>& builder);
    ~TCppWebBrowser() override;

    // Loads `address` in the pane's top-level frame: a plain GET with no extra
    // headers. The address is read as an address bar reads it (AddressForLoading);
    // an empty one loads nothing. Works before the pane is on screen. Nothing
    // about the load is reported back.
    void Navigate(const Glib::ustring& address);

    // The engine's view, once the engine is up; null before.
    WebKitWebView* View() const { return reinterpret_cast<WebKitWebView*>(view_); }

private:
    static void EngineLoaded(GObject* source, GAsyncResult* result, gpointer data);
    void AttachView();

    GtkWidget* view_ = nullptr;
    std::vector<std::string> pending_;  // the addresses to load once the engine is up
};

#pragma once

#include <string>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/eventbox.h>

struct LoadedEngine;
typedef struct _WebKitWebView WebKitWebView;

// The embedded browser pane: a GtkEventBox in the layout, which the engine's
// web view fills once the engine is up (EngineLoader.h), in an overlay where the
// page's dialogs are drawn over the page; what the view does is
// the engine module's (WebEngineModule.h). The pane takes addresses from the start:
// those asked for before the engine is up are loaded once it is, in the order
// asked (the engine module sees that each is requested), and the pane ends on
// the last. Where the engine's sandbox cannot start, the pane shows a notice
// saying why, and no page.
class TCppWebBrowser : public Gtk::EventBox {
public:
    TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>& builder);
    ~TCppWebBrowser() override;

    // Loads `address` in the pane's top-level frame: a plain GET with no extra
    // headers. The address is read as an address bar reads it (AddressForLoading);
    // an empty one loads nothing. Works before the pane is on screen. Nothing
    // about the load is reported back.
    void Navigate(const Glib::ustring& address);

    // The engine's view, once the engine is up; null before, and where the
    // sandbox cannot start.
    WebKitWebView* View() const { return reinterpret_cast<WebKitWebView*>(view_); }

private:
    void AttachView(const LoadedEngine& engine);

    const LoadedEngine* engine_ = nullptr;
    GtkWidget* view_ = nullptr;
    unsigned waiting_ = 0;               // for the engine to come up
    std::vector<std::string> pending_;  // the addresses to load once it is
};

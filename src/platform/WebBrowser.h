#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/eventbox.h>

typedef struct _WebKitWebView WebKitWebView;

// The embedded browser pane. In a layout it is a GtkEventBox whose whole area
// the web view fills; everything that touches the web engine lives here.
class TCppWebBrowser : public Gtk::EventBox {
public:
    TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>& builder);

    // Loads `address` in the pane's top-level frame: a plain GET with no extra
    // headers. The address is passed on as it stands. Works before the pane is
    // on screen. Nothing about the load is reported back.
    void Navigate(const Glib::ustring& address);

    WebKitWebView* View() const { return view_; }

private:
    WebKitWebView* view_;
};

#include "WebBrowser.h"

#include <webkit2/webkit2.h>

#include "Scaling.h"

TCppWebBrowser::TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>&)
    : Gtk::EventBox(host), view_(WEBKIT_WEB_VIEW(webkit_web_view_new()))
{
    // Like the engine's own control, the pane is as large as its extent at the screen's density.
    g_object_set_data(G_OBJECT(gobj()), SizeFollowsDensity, GINT_TO_POINTER(1));
    gtk_container_add(GTK_CONTAINER(gobj()), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
}

void TCppWebBrowser::Navigate(const Glib::ustring& address)
{
    webkit_web_view_load_uri(view_, address.c_str());
}

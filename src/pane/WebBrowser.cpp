#include "WebBrowser.h"

#include <utility>

#include <gtk/gtk.h>

#include "Address.h"
#include "EngineLoader.h"
#include "Sandbox.h"
#include "Scaling.h"

TCppWebBrowser::TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>&) : Gtk::EventBox(host)
{
    // Like the engine's own control, the pane is as large as its extent at the screen's density.
    g_object_set_data(G_OBJECT(gobj()), SizeFollowsDensity, GINT_TO_POINTER(1));
    waiting_ = WhenEngineUp([this](const LoadedEngine& engine) {
        waiting_ = 0;
        AttachView(engine);
    });
}

TCppWebBrowser::~TCppWebBrowser()
{
    if (waiting_)
        CancelWhenEngineUp(waiting_);
}

void TCppWebBrowser::AttachView(const LoadedEngine& engine)
{
    engine_ = &engine;
    if (!engine.noPages.empty()) {
        // No page at all, rather than one outside the sandbox or one that
        // would end the program; the addresses asked for go.
        pending_.clear();
        GtkWidget* notice = NewNoPagesNotice(engine.noPages);
        gtk_container_add(GTK_CONTAINER(gobj()), notice);
        gtk_widget_show(notice);
        return;
    }
    view_ = engine.newView();
    // The page's own dialogs are drawn over the page, in the overlay.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), view_);
    gtk_container_add(GTK_CONTAINER(gobj()), overlay);
    gtk_widget_show_all(overlay);
    for (const std::string& uri : std::exchange(pending_, {}))
        engine.loadUri(view_, uri.c_str());
}

void TCppWebBrowser::Navigate(const Glib::ustring& address)
{
    std::string uri = AddressForLoading(address.raw());
    if (uri.empty())
        return;
    if (view_)
        engine_->loadUri(view_, uri.c_str());
    else if (!engine_)
        pending_.push_back(std::move(uri));
}

/*
 * Puts the engine's web view into a GTK event box once the engine is up, and keeps the addresses
 * asked for before that. Navigate either loads at once or adds to pending_; AttachView creates the
 * view, shows it and loads what has queued up, oldest first.
 */
#include "WebBrowser.h"

#include <utility>

#include <gtk/gtk.h>

#include "Address.h"
#include "EngineLoader.h"
#include "Scaling.h"

TCppWebBrowser::TCppWebBrowser(BaseObjectType* host, const Glib::RefPtr<Gtk::Builder>&) : Gtk::EventBox(host)
{
    // Like the engine's own control, the pane is as large as its extent at the screen's density.
    g_object_set_data(G_OBJECT(gobj()), SizeFollowsDensity, GINT_TO_POINTER(1));
    waiting_ = WhenEngineUp([this](const WebEngine& engine) {
        waiting_ = 0;
        AttachView(engine);
    });
}

TCppWebBrowser::~TCppWebBrowser()
{
    // The callback captures this, so one still registered must not outlive the pane.
    if (waiting_)
        CancelWhenEngineUp(waiting_);
}

void TCppWebBrowser::AttachView(const WebEngine& engine)
{
    engine_ = &engine;
    view_ = engine.newView();
    gtk_container_add(GTK_CONTAINER(gobj()), view_);
    gtk_widget_show(view_);
    // The exchange empties pending_ before the first load, so the loop walks a list of its own.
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
    else
        pending_.push_back(std::move(uri));
}

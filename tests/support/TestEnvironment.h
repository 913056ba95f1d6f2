#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <glibmm/ustring.h>
#include <gtk/gtk.h>

#include "RecordingBrowser.h"
#include "Form.h"
#include "TestSite.h"

// What every window test runs against: the local site and the recording
// default browser, set up once by the test program's main.
TestSite& Site();
RecordingBrowser& Browser();

// The start page's request target, as the site logs it.
inline const std::string startTarget = std::string(TEST_START_PAGE).substr(std::string(TEST_START_PAGE).find("/r/"));

// Shows `form` and runs the main loop until it is on screen and settled.
void ShowAndWait(TForm& form);

// Whether any top-level window is shown, but those `except` says to leave out.
inline bool AnyWindowShownBut(const std::function<bool(GtkWidget*)>& except = [](GtkWidget*) { return false; })
{
    GList* toplevels = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* it = toplevels; it; it = it->next)
        shown = shown || (gtk_widget_get_visible(GTK_WIDGET(it->data)) && !except(GTK_WIDGET(it->data)));
    g_list_free(toplevels);
    return shown;
}

namespace Glib {
// How a failing comparison prints a toolkit text: as the UTF-8 it is. Glib's own
// operator<< converts it to the locale's character set, which throws for the
// window's Chinese texts in a plain ASCII locale ("C", or no LANG at all).
inline void PrintTo(const ustring& text, std::ostream* out)
{
    *out << '"' << text.raw() << '"';
}
} // namespace Glib

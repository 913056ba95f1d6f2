#include "Keyboard.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace {

// +1 for Right and Down, -1 for Left and Up, 0 for any other key.
int ArrowStep(guint key)
{
    switch (key) {
    case GDK_KEY_Right: case GDK_KEY_KP_Right: case GDK_KEY_Down: case GDK_KEY_KP_Down: return 1;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: case GDK_KEY_Up: case GDK_KEY_KP_Up: return -1;
    default: return 0;
    }
}

bool IsVertical(guint key)
{
    return key == GDK_KEY_Up || key == GDK_KEY_KP_Up || key == GDK_KEY_Down || key == GDK_KEY_KP_Down;
}

bool IsTab(guint key)
{
    return key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab;
}

void Focus(GtkWidget* control, int step)
{
    if (gtk_widget_get_can_focus(control))
        gtk_widget_grab_focus(control);
    else
        gtk_widget_child_focus(control, step > 0 ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
}

gboolean OnKeynavFailed(GtkWidget*, GtkDirectionType)
{
    return TRUE;  // at either end of its text the focus stays where it is
}

struct Rules {
    std::vector<GtkWidget*> tabOrder;
    guint32 tabGivenToPane = 0;  // time of the last Tab that went to a control holding widgets
};

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    auto& rules = *static_cast<Rules*>(data);
    const auto& tabOrder = rules.tabOrder;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    const auto at = std::find_if(tabOrder.begin(), tabOrder.end(), [focus](GtkWidget* control) {
        return focus && (control == focus || gtk_widget_is_ancestor(focus, control));
    });
    if (at != tabOrder.end() && *at != focus) {
        // Inside a control that holds widgets (the web pane): it has the key first.
        if (IsTab(event->keyval))
            rules.tabGivenToPane = event->time;
        return FALSE;
    }

    const bool ctrlOrAlt = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK);
    if (IsTab(event->keyval)) {
        // The pane hands a Tab it did not take back twice: it moves the focus on
        // itself, then passes the same key event up again. The second must not
        // move the focus once more.
        if (event->time == rules.tabGivenToPane && rules.tabGivenToPane != 0) {
            rules.tabGivenToPane = 0;
            return TRUE;
        }
        return ctrlOrAlt;
    }
    if (at == tabOrder.end())
        return FALSE;
    const int step = ArrowStep(event->keyval);
    if (!step || ctrlOrAlt)
        return FALSE;
    if (GTK_IS_ENTRY(focus))
        return IsVertical(event->keyval);  // Left and Right move the edit box's cursor
    if (!GTK_IS_BUTTON(focus))
        return FALSE;
    const auto count = static_cast<long>(tabOrder.size());
    Focus(tabOrder[((at - tabOrder.begin()) + step + count) % count], step);
    return TRUE;
}

} // namespace

void InstallKeyboardRules(GtkWindow* window, std::vector<GtkWidget*> tabOrder)
{
    if (tabOrder.empty())
        return;

    GList* chain = nullptr;
    for (GtkWidget* control : tabOrder)
        chain = g_list_append(chain, control);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(gtk_widget_get_parent(tabOrder.front())), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);

    for (GtkWidget* control : tabOrder)
        if (GTK_IS_ENTRY(control))
            g_signal_connect(control, "keynav-failed", G_CALLBACK(OnKeynavFailed), nullptr);

    g_signal_connect_data(window, "key-press-event", G_CALLBACK(OnKeyPress), new Rules{std::move(tabOrder)},
                          [](gpointer data, GClosure*) { delete static_cast<Rules*>(data); }, GConnectFlags(0));
}

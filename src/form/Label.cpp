#include "Label.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include "LayoutSize.h"

namespace {

G_DECLARE_FINAL_TYPE(KorvaneLabel, korvane_label, KORVANE, LABEL, GtkLabel)

struct _KorvaneLabel {
    GtkLabel parent;
};

guint clickedSignal;

G_DEFINE_FINAL_TYPE(KorvaneLabel, korvane_label, GTK_TYPE_LABEL)

gboolean Draw(GtkWidget* widget, cairo_t* cr)
{
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);

    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    gtk_render_background(gtk_widget_get_style_context(toplevel), cr, 0, 0, width, height);

    GtkLabel* label = GTK_LABEL(widget);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, gtk_label_get_text(label));
    pango_layout_set_attributes(layout, gtk_label_get_attributes(label));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    gtk_render_layout(gtk_widget_get_style_context(widget), cr, 0, 0, layout);
    g_object_unref(layout);
    return FALSE;
}

// A label placed in an event box that lies above it is a link: the box shows the
// hand over it and takes its clicks. A click is a left press and release inside
// the box; of a double-click only the first counts (a triple-click is a click, a
// double-click and a click again).
void OnReleased(GtkGestureMultiPress* gesture, gint presses, gdouble x, gdouble y, gpointer label)
{
    GtkWidget* box = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    const bool inside =
        x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(box) && y < gtk_widget_get_allocated_height(box);
    if (presses % 2 == 1 && inside)
        g_signal_emit(label, clickedSignal, 0);
}

gboolean OnEntered(GtkWidget* box, GdkEventCrossing* event)
{
    GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(box), "pointer");
    gdk_window_set_cursor(event->window, hand);  // the box's own input window
    if (hand)
        g_object_unref(hand);
    return FALSE;
}

void ParentSet(GtkWidget* widget, GtkWidget*)
{
    GtkWidget* box = gtk_widget_get_parent(widget);
    if (!GTK_IS_EVENT_BOX(box))
        return;
    GtkGesture* click = gtk_gesture_multi_press_new(box);
    g_signal_connect_object(click, "released", G_CALLBACK(OnReleased), widget, GConnectFlags{});
    g_object_set_data_full(G_OBJECT(box), "korvane-label-click", click, g_object_unref);
    g_signal_connect(box, "enter-notify-event", G_CALLBACK(OnEntered), nullptr);
}

// The label's accessible object. A label whose role is "link" also offers the
// action "click", which does what a mouse click does.
struct KorvaneLabelAccessible {
    GtkLabelAccessible parent;
};

struct KorvaneLabelAccessibleClass {
    GtkLabelAccessibleClass parent;
};

void InitAction(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(KorvaneLabelAccessible, korvane_label_accessible, GTK_TYPE_LABEL_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, InitAction))

void korvane_label_accessible_class_init(KorvaneLabelAccessibleClass*) {}
void korvane_label_accessible_init(KorvaneLabelAccessible*) {}

gint ActionCount(AtkAction* action)
{
    return atk_object_get_role(ATK_OBJECT(action)) == ATK_ROLE_LINK ? 1 : 0;
}

gboolean DoAction(AtkAction* action, gint i)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (i != 0 || !widget || ActionCount(action) == 0)
        return FALSE;
    // Run from the loop, as a click would, not inside the assistive technology's call.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                    [](gpointer label) -> gboolean {
                        g_signal_emit(label, clickedSignal, 0);
                        return G_SOURCE_REMOVE;
                    },
                    g_object_ref(widget), g_object_unref);
    return TRUE;
}

const gchar* ActionName(AtkAction* action, gint i)
{
    return i == 0 && ActionCount(action) ? "click" : nullptr;
}

void InitAction(AtkActionIface* iface)
{
    iface->get_n_actions = ActionCount;
    iface->do_action = DoAction;
    iface->get_name = ActionName;
}

void korvane_label_class_init(KorvaneLabelClass* klass)
{
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    SizeOnlyByLayout(widgetClass);  // the size is the one the layout sets, never the text's
    widgetClass->draw = Draw;
    widgetClass->parent_set = ParentSet;

    gtk_widget_class_set_accessible_type(widgetClass, korvane_label_accessible_get_type());

    clickedSignal = g_signal_new("clicked", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                                 nullptr, G_TYPE_NONE, 0);
}

void korvane_label_init(KorvaneLabel*) {}

} // namespace

void RegisterLabelType()
{
    g_type_ensure(korvane_label_get_type());
}

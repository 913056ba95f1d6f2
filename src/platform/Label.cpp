/*
 * Draws a GtkLabel itself and turns raw button events into a "clicked" signal. A GtkLabel normally
 * has no window of its own to receive input, so realizing makes an invisible input-only window,
 * mapping shows it, allocation moves it, unmapping hides it and unrealizing destroys it. The press
 * and release handlers share two flags, and the release decides whether a click took place. The
 * accessible object emits the same signal from an idle callback. RegisterLabelType has to run
 * before a layout names the class, since GObject finds by name only types already registered.
 */
#include "Label.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include "LayoutSize.h"

namespace {

G_DECLARE_FINAL_TYPE(KorvaneLabel, korvane_label, KORVANE, LABEL, GtkLabel)

struct _KorvaneLabel {
    GtkLabel parent;
    // Null except between Realize and Unrealize, so the handlers that can run outside that span
    // test it first.
    GdkWindow* eventWindow;
    // The label's own copy, freed by SetProperty and Finalize; null when no shape was named.
    gchar* cursor;
    gboolean pressed;        // the left button went down inside and is still held
    gboolean doubleClick;    // the press being held is the second one of a double-click
};

enum { PROP_0, PROP_CURSOR, N_PROPS };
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
    // No width is set on this layout, so Pango neither wraps nor shortens the text; the clip cuts
    // what is too long. Single-paragraph mode keeps a line break in the text from starting a
    // second line.
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, gtk_label_get_text(label));
    pango_layout_set_attributes(layout, gtk_label_get_attributes(label));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    gtk_render_layout(gtk_widget_get_style_context(widget), cr, 0, 0, layout);
    g_object_unref(layout);
    return FALSE;
}

void Realize(GtkWidget* widget)
{
    GTK_WIDGET_CLASS(korvane_label_parent_class)->realize(widget);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);

    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK;
    // GDK ignores the position and the cursor in the attributes unless their mask bits are set. An
    // unknown cursor name gives null and leaves its bit unset, and the parent window's pointer
    // shape shows.
    int mask = GDK_WA_X | GDK_WA_Y;
    auto* self = KORVANE_LABEL(widget);
    if (self->cursor) {
        attributes.cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), self->cursor);
        if (attributes.cursor)
            mask |= GDK_WA_CURSOR;
    }
    self->eventWindow = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes, mask);
    // Without this GTK would not know which widget the window's events belong to.
    gtk_widget_register_window(widget, self->eventWindow);
    if (attributes.cursor)
        g_object_unref(attributes.cursor);
}

void Unrealize(GtkWidget* widget)
{
    auto* self = KORVANE_LABEL(widget);
    if (self->eventWindow) {
        gtk_widget_unregister_window(widget, self->eventWindow);
        gdk_window_destroy(self->eventWindow);
        self->eventWindow = nullptr;
    }
    GTK_WIDGET_CLASS(korvane_label_parent_class)->unrealize(widget);
}

void Map(GtkWidget* widget)
{
    GTK_WIDGET_CLASS(korvane_label_parent_class)->map(widget);
    if (GdkWindow* events = KORVANE_LABEL(widget)->eventWindow)
        gdk_window_show(events);
}

void Unmap(GtkWidget* widget)
{
    auto* self = KORVANE_LABEL(widget);
    if (self->eventWindow)
        gdk_window_hide(self->eventWindow);
    // A press cut short by hiding must not count as a click when a later release arrives.
    self->pressed = FALSE;
    GTK_WIDGET_CLASS(korvane_label_parent_class)->unmap(widget);
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation)
{
    GTK_WIDGET_CLASS(korvane_label_parent_class)->size_allocate(widget, allocation);
    // Before Realize there is no window to move; Realize then starts from the allocation stored by
    // the parent call.
    if (GdkWindow* events = KORVANE_LABEL(widget)->eventWindow)
        gdk_window_move_resize(events, allocation->x, allocation->y, allocation->width, allocation->height);
}

gboolean ButtonPress(GtkWidget* widget, GdkEventButton* event)
{
    if (event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    auto* self = KORVANE_LABEL(widget);
    // X delivers a double-click as press, release, press, double-press, release:
    // the double-press marks the second press so that its release opens nothing.
    if (event->type == GDK_BUTTON_PRESS)
        self->pressed = TRUE;
    else if (event->type == GDK_2BUTTON_PRESS)
        self->doubleClick = TRUE;
    return TRUE;
}

gboolean ButtonRelease(GtkWidget* widget, GdkEventButton* event)
{
    if (event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    auto* self = KORVANE_LABEL(widget);
    // The pointer is grabbed while the button is down, so a release outside still arrives here. On
    // a label 100 wide, x = 99.5 is inside and x = 100 is not.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < gtk_widget_get_allocated_width(widget) &&
                        event->y < gtk_widget_get_allocated_height(widget);
    // In a double-click the first release finds pressed set and doubleClick clear, and emits; the
    // second finds both set and does not. Both flags are cleared before the signal, so a handler
    // finds the press already over.
    const bool click = self->pressed && !self->doubleClick && inside;
    self->pressed = FALSE;
    self->doubleClick = FALSE;
    if (click)
        g_signal_emit(widget, clickedSignal, 0);
    return TRUE;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id != PROP_CURSOR) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    auto* self = KORVANE_LABEL(object);
    // A null value leaves the cursor null. Realize reads the name, so set it before then.
    g_free(self->cursor);
    self->cursor = g_value_dup_string(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id != PROP_CURSOR) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    g_value_set_string(value, KORVANE_LABEL(object)->cursor);
}

void Finalize(GObject* object)
{
    g_free(KORVANE_LABEL(object)->cursor);
    G_OBJECT_CLASS(korvane_label_parent_class)->finalize(object);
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
    // The role is looked up at each call, so the action comes and goes with it.
    return atk_object_get_role(ATK_OBJECT(action)) == ATK_ROLE_LINK ? 1 : 0;
}

gboolean DoAction(AtkAction* action, gint i)
{
    // The widget is null once the label is gone while an assistive technology still holds this
    // object.
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (i != 0 || !widget || ActionCount(action) == 0)
        return FALSE;
    // Run from the loop, as a click would, not inside the assistive technology's call.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                    [](gpointer label) -> gboolean {
                        // The reference taken when this was queued keeps the label alive until the
                        // source is removed, after one run.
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
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    objectClass->finalize = Finalize;
    GParamSpec* properties[N_PROPS] = {
        nullptr,
        g_param_spec_string("cursor", "Cursor", "Name of the pointer shape shown over the label", nullptr,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)),
    };
    g_object_class_install_properties(objectClass, N_PROPS, properties);

    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    SizeOnlyByLayout(widgetClass);  // the size is the one the layout sets, never the text's
    widgetClass->draw = Draw;
    widgetClass->realize = Realize;
    widgetClass->unrealize = Unrealize;
    widgetClass->map = Map;
    widgetClass->unmap = Unmap;
    widgetClass->size_allocate = SizeAllocate;
    widgetClass->button_press_event = ButtonPress;
    widgetClass->button_release_event = ButtonRelease;

    gtk_widget_class_set_accessible_type(widgetClass, korvane_label_accessible_get_type());

    clickedSignal = g_signal_new("clicked", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                                 nullptr, G_TYPE_NONE, 0);
}

// GObject zero-fills new instances, so the pointers start null and the flags FALSE.
void korvane_label_init(KorvaneLabel*) {}

} // namespace

void RegisterLabelType()
{
    g_type_ensure(korvane_label_get_type());
}

#include "Form.h"

#include "Keyboard.h"
#include "LayoutSize.h"
#include "Scaling.h"

#include <glibmm/regex.h>
#include <gtkmm/cssprovider.h>
#include <glibmm/exceptionhandler.h>

#include <gtk/gtk.h>

namespace {

// The top-level window type of a layout: see TForm.
G_DECLARE_FINAL_TYPE(KorvaneForm, korvane_form, KORVANE, FORM, GtkWindow)

struct _KorvaneForm {
    // GObject treats a pointer to this struct as a pointer to its parent, so the parent must stay
    // the first member.
    GtkWindow parent;
    gint left;
    gint top;
    // An owned copy, or null when the layout sets none; replaced in SetProperty and freed in
    // Finalize.
    gchar* tabOrder;
    gint textHeight;
};

// GObject reserves property id 0, so the real ids start at 1 and PROP_0 only fills the gap.
enum { PROP_0, PROP_LEFT, PROP_TOP, PROP_TAB_ORDER, PROP_TEXT_HEIGHT, N_PROPS };
// Set when the window class is initialised, which happens before any instance exists, so DoCreate
// can rely on it.
guint createSignal;

G_DEFINE_FINAL_TYPE(KorvaneForm, korvane_form, GTK_TYPE_WINDOW)

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    KorvaneForm* self = KORVANE_FORM(object);
    switch (id) {
    case PROP_LEFT: self->left = g_value_get_int(value); break;
    case PROP_TOP: self->top = g_value_get_int(value); break;
    case PROP_TEXT_HEIGHT: self->textHeight = g_value_get_int(value); break;
    case PROP_TAB_ORDER:
        g_free(self->tabOrder);
        self->tabOrder = g_value_dup_string(value);
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    KorvaneForm* self = KORVANE_FORM(object);
    switch (id) {
    case PROP_LEFT: g_value_set_int(value, self->left); break;
    case PROP_TOP: g_value_set_int(value, self->top); break;
    case PROP_TEXT_HEIGHT: g_value_set_int(value, self->textHeight); break;
    case PROP_TAB_ORDER: g_value_set_string(value, self->tabOrder); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void Finalize(GObject* object)
{
    g_free(KORVANE_FORM(object)->tabOrder);
    G_OBJECT_CLASS(korvane_form_parent_class)->finalize(object);
}

// A fixed frame: the window manager offers moving, minimising and closing only.
void Realize(GtkWidget* widget)
{
    // The parent's realize creates the GdkWindow that the calls below change, so it must run
    // first.
    GTK_WIDGET_CLASS(korvane_form_parent_class)->realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    // Without GDK_FUNC_ALL the bits list what is allowed; adding it would turn them into a list of
    // what is taken away.
    gdk_window_set_functions(window,
                             static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(
        window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU |
                                             GDK_DECOR_MINIMIZE));
}

void korvane_form_class_init(KorvaneFormClass* klass)
{
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    objectClass->finalize = Finalize;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    GParamSpec* properties[N_PROPS] = {
        nullptr,
        g_param_spec_int("left", "Left", "Screen x of the outer top-left corner", G_MININT, G_MAXINT, 0, flags),
        g_param_spec_int("top", "Top", "Screen y of the outer top-left corner", G_MININT, G_MAXINT, 0, flags),
        g_param_spec_string("tab-order", "Tab order", "Names of the controls in tab order, space-separated", nullptr,
                            flags),
        g_param_spec_int("text-height", "Text height",
                         "Line height of \"0\" in the window font the layout was made with; 0: never rescale", 0,
                         G_MAXINT, 0, flags),
    };
    g_object_class_install_properties(objectClass, N_PROPS, properties);
    GTK_WIDGET_CLASS(klass)->realize = Realize;
    createSignal = g_signal_new("create", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                                nullptr, G_TYPE_NONE, 0);
}

void korvane_form_init(KorvaneForm*) {}

// The client area of a layout: a GtkFixed exactly as large as its layout says,
// whatever its children need; what lies beyond its edges is cut off.
G_DECLARE_FINAL_TYPE(KorvaneClientArea, korvane_client_area, KORVANE, CLIENT_AREA, GtkFixed)

struct _KorvaneClientArea {
    GtkFixed parent;
};

G_DEFINE_FINAL_TYPE(KorvaneClientArea, korvane_client_area, GTK_TYPE_FIXED)

void korvane_client_area_class_init(KorvaneClientAreaClass* klass)
{
    SizeOnlyByLayout(GTK_WIDGET_CLASS(klass));
}

void korvane_client_area_init(KorvaneClientArea*) {}

// Every bound event has the shape void(sender): run the handler and let the
// application report what it raises.
void OnBoundSignal(GObject* sender, gpointer handler)
{
    // The caller is GLib's C signal code, which an exception must not unwind through. The handlers
    // invoked in the catch block rethrow the current exception to read it, so the call has to stay
    // inside that block.
    try {
        (*static_cast<TForm::Handler*>(handler))(Glib::wrap(GTK_WIDGET(sender)));
    } catch (...) {
        Glib::exception_handlers_invoke();
    }
}

struct Binding {
    std::map<std::string, TForm::Handler>* handlers;
    // The callback runs inside the builder's C code and cannot throw, so it leaves the name here
    // for the constructor to check; with several missing, the last one is reported.
    std::string missing;
};

void Connect(GtkBuilder*, GObject* object, const gchar* signal, const gchar* handlerName, GObject*,
             GConnectFlags flags, gpointer data)
{
    auto* binding = static_cast<Binding*>(data);
    const auto found = binding->handlers->find(handlerName);
    if (found == binding->handlers->end()) {
        binding->missing = handlerName;
        return;
    }
    // The address of a map element stays valid while other elements come and go, so it can serve
    // as the signal's data for the life of the window.
    g_signal_connect_data(object, signal, G_CALLBACK(OnBoundSignal), &found->second, nullptr, flags);
}

bool HasResource(const std::string& path)
{
    return g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
}

} // namespace

TForm::TForm(const std::string& unit, std::map<std::string, Handler> handlers) : handlers_(std::move(handlers))
{
    g_type_ensure(korvane_form_get_type());
    g_type_ensure(korvane_client_area_get_type());
    RegisterLabelType();

    const std::string base = "/korvane/" + unit;
    if (HasResource(base + ".css")) {
        auto style = Gtk::CssProvider::create();
        style->load_from_resource(base + ".css");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    builder_ = Gtk::Builder::create_from_resource(base + ".ui");

    GSList* objects = gtk_builder_get_objects(builder_->gobj());
    for (GSList* it = objects; it && !window_; it = it->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(it->data, korvane_form_get_type()))
            builder_->get_widget(gtk_buildable_get_name(GTK_BUILDABLE(it->data)), window_);
    g_slist_free(objects);
    if (!window_)
        throw Exception("The layout " + unit + " has no window");
    if (GtkWidget* client = gtk_bin_get_child(GTK_BIN(window_->gobj()))) {
        GtkWidget* overlay = gtk_overlay_new();
        gtk_widget_set_name(overlay, "form-overlay");
        g_object_ref(client);
        gtk_container_remove(GTK_CONTAINER(window_->gobj()), client);
        gtk_container_add(GTK_CONTAINER(overlay), client);
        g_object_unref(client);
        gtk_container_add(GTK_CONTAINER(window_->gobj()), overlay);
        gtk_widget_show(overlay);
    }

    Binding binding{&handlers_, {}};
    gtk_builder_connect_signals_full(builder_->gobj(), Connect, &binding);
    if (!binding.missing.empty())
        throw Exception("The layout " + unit + " names a missing handler " + binding.missing);

    std::vector<GtkWidget*> tabOrder;
    const gchar* order = KORVANE_FORM(window_->gobj())->tabOrder;
    for (const auto& name : Glib::Regex::split_simple("\\s+", order ? order : "")) {
        if (name.empty())
            continue;
        GObject* control = gtk_builder_get_object(builder_->gobj(), name.c_str());
        if (!GTK_IS_WIDGET(control))
            throw Exception("The tab order of " + unit + " names a missing control " + name);
        tabOrder.push_back(GTK_WIDGET(control));
    }
    InstallKeyboardRules(window_->gobj(), std::move(tabOrder));

    window_->signal_delete_event().connect(sigc::mem_fun(*this, &TForm::OnDeleteEvent));
}

bool TForm::OnDeleteEvent(GdkEventAny*)
{
    window_->hide();
    // True stops GTK's default handling, which would destroy the window while the form still
    // points to it.
    return true;
}

TForm::~TForm()
{
    delete window_;
}

void TForm::DoCreate()
{
    const int textHeight = KORVANE_FORM(window_->gobj())->textHeight;
    // Scaling comes before the creation event, so its handler meets the final layout. A second
    // call would emit the event again but not scale twice.
    if (!scaled_ && textHeight > 0)
        ScaleLayout(*window_, textHeight);
    scaled_ = true;
    g_signal_emit(window_->gobj(), createSignal, 0);
}

void TForm::Show()
{
    auto* form = KORVANE_FORM(window_->gobj());
    // With this gravity the position means the frame's corner, not the client area's: left 100 and
    // top 50 ask for the outer corner at (100, 50).
    window_->set_gravity(Gdk::GRAVITY_NORTH_WEST);
    window_->move(form->left, form->top);
    window_->show();
}

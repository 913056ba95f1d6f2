#include "Scaling.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>

#include <gtk/gtk.h>

int MulDiv(int value, int numerator, int denominator)
{
    const double exact = static_cast<double>(static_cast<std::int64_t>(value) * numerator) / denominator;
    return static_cast<int>(std::round(exact));
}

Rect ScaleRect(Rect rect, int numerator, int denominator)
{
    const int left = MulDiv(rect.left, numerator, denominator);
    const int top = MulDiv(rect.top, numerator, denominator);
    const int right = MulDiv(rect.left + rect.width, numerator, denominator);
    const int bottom = MulDiv(rect.top + rect.height, numerator, denominator);
    return {left, top, right - left, bottom - top};
}

int WindowFontPixels(int pixelsAt96, double dpi)
{
    const int density = static_cast<int>(std::lround(dpi));
    const int defaultFontPixels = MulDiv(8, density, 72);
    if (density == 96 || defaultFontPixels == pixelsAt96)
        return pixelsAt96;
    return MulDiv(pixelsAt96, density, 96);
}

namespace {

struct Placed {
    GtkWidget* widget;
    Rect rect;
};

double FontDensity(GtkWidget* widget)
{
    const double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(widget));
    return dpi > 0 ? dpi : 96.0;
}

// Scales the pixel sizes of the fonts that a label's own attributes set.
void ScaleLabelFonts(GtkLabel* label, int numerator, int denominator)
{
    PangoAttrList* attributes = gtk_label_get_attributes(label);
    if (!attributes)
        return;
    PangoAttrList* scaled = pango_attr_list_new();
    GSList* list = pango_attr_list_get_attributes(attributes);
    for (GSList* it = list; it; it = it->next) {
        auto* attribute = static_cast<PangoAttribute*>(it->data);
        if (attribute->klass->type == PANGO_ATTR_FONT_DESC) {
            PangoFontDescription* font = reinterpret_cast<PangoAttrFontDesc*>(attribute)->desc;
            if (pango_font_description_get_size_is_absolute(font))
                pango_font_description_set_absolute_size(
                    font, MulDiv(pango_font_description_get_size(font) / PANGO_SCALE, numerator, denominator) *
                              PANGO_SCALE);
        }
        pango_attr_list_insert(scaled, attribute);
    }
    g_slist_free(list);
    gtk_label_set_attributes(label, scaled);
    pango_attr_list_unref(scaled);
}

} // namespace

void ScaleLayout(Gtk::Window& gtkmmWindow, int textHeight)
{
    GtkWidget* window = GTK_WIDGET(gtkmmWindow.gobj());
    GtkWidget* client = gtk_bin_get_child(GTK_BIN(window));
    if (GTK_IS_OVERLAY(client))  // the form's overlay (Form.h), over its client area
        client = gtk_bin_get_child(GTK_BIN(client));
    if (!GTK_IS_FIXED(client))
        return;  // only a layout of fixed rectangles is scaled
    const int density = static_cast<int>(std::lround(FontDensity(window)));

    // 1. The window font.
    PangoFontDescription* font = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    // The toolkit hands a font given in CSS pixels back in points at the screen's density.
    const double size = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
    const int layoutPixels = static_cast<int>(
        std::lround(pango_font_description_get_size_is_absolute(font) ? size : size * FontDensity(window) / 72));
    const int fontPixels = WindowFontPixels(layoutPixels, density);
    if (fontPixels != layoutPixels) {
        auto css = Gtk::CssProvider::create();
        css->load_from_data("#" + gtkmmWindow.get_name() + " { font-size: " + std::to_string(fontPixels) + "px; }");
        gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css->gobj()),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }

    // 2. The line height of "0" in it.
    pango_font_description_set_absolute_size(font, fontPixels * PANGO_SCALE);
    PangoLayout* zero = gtk_widget_create_pango_layout(window, "0");
    pango_layout_set_font_description(zero, font);
    int zeroWidth = 0, measured = 0;
    pango_layout_get_pixel_size(zero, &zeroWidth, &measured);
    g_object_unref(zero);
    pango_font_description_free(font);

    // The controls as laid out.
    std::vector<Placed> controls;
    GList* children = gtk_container_get_children(GTK_CONTAINER(client));
    for (GList* it = children; it; it = it->next) {
        auto* child = GTK_WIDGET(it->data);
        Rect rect{};
        gtk_container_child_get(GTK_CONTAINER(client), child, "x", &rect.left, "y", &rect.top, nullptr);
        gtk_widget_get_size_request(child, &rect.width, &rect.height);
        controls.push_back({child, rect});
        // An edit box is as high as its font's line in every locale. The
        // toolkit measures that line for the locale's language, which in a
        // Chinese one brings in the Chinese face's taller line; text typed in
        // it is still drawn in the face its script needs.
        if (GTK_IS_ENTRY(child))
            pango_context_set_language(gtk_widget_get_pango_context(child), pango_language_from_string("en"));
    }
    g_list_free(children);

    // 3. Everything, when the font's text height is not the layout's.
    if (measured != textHeight) {
        for (const auto& [child, rect] : controls) {
            const Rect scaled = ScaleRect(rect, measured, textHeight);
            gtk_fixed_move(GTK_FIXED(client), child, scaled.left, scaled.top);
            gtk_widget_set_size_request(child, scaled.width, GTK_IS_ENTRY(child) ? -1 : scaled.height);
            GtkWidget* content = GTK_IS_EVENT_BOX(child) ? gtk_bin_get_child(GTK_BIN(child)) : child;
            if (GTK_IS_LABEL(content))
                ScaleLabelFonts(GTK_LABEL(content), measured, textHeight);
        }
        int width = 0, height = 0;
        gtk_widget_get_size_request(client, &width, &height);
        gtk_widget_set_size_request(client, MulDiv(width, measured, textHeight), MulDiv(height, measured, textHeight));
    }

    // 4. Sizes that follow the density alone.
    for (const auto& [child, rect] : controls)
        if (g_object_get_data(G_OBJECT(child), SizeFollowsDensity))
            gtk_widget_set_size_request(child, MulDiv(rect.width, density, 96), MulDiv(rect.height, density, 96));
}

#pragma once

#include <gtk/gtk.h>

// Makes a widget class as large as its layout sets it (width-request and
// height-request), never as large as its content needs.
inline void SizeOnlyByLayout(GtkWidgetClass* widgetClass)
{
    widgetClass->get_request_mode = [](GtkWidget*) { return GTK_SIZE_REQUEST_CONSTANT_SIZE; };
    widgetClass->get_preferred_width = [](GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; };
    widgetClass->get_preferred_height = [](GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; };
    widgetClass->get_preferred_width_for_height = [](GtkWidget*, gint, gint* minimum, gint* natural) {
        *minimum = *natural = 0;
    };
    widgetClass->get_preferred_height_for_width = [](GtkWidget*, gint, gint* minimum, gint* natural) {
        *minimum = *natural = 0;
    };
}

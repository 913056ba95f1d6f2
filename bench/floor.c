/* The floor of the benchmark: what it costs just to show a GTK window of
   Korvane's size, with no web view in it. */
#include <gtk/gtk.h>

int main(void)
{
    gtk_init(NULL, NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_size_request(window, 1208, 650);
    gtk_window_move(GTK_WINDOW(window), 203, 158);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}

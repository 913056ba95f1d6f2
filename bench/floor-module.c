/* The module's floor: a bare window of Korvane's size whose only child is one
   web view made by Korvane's own engine module (so with all the module does:
   the sandbox, the painter, the storage, the memory watch, the cookie cap, the
   style sheet), loading the start page at once. Against the bare engine
   (enginefloor.c) it shows what the module adds; it runs the program's code,
   so it is no floor for the program.
     floor-module MODULE URL */
#include <dlfcn.h>
#include <stdio.h>

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: floor-module MODULE URL\n");
        return 2;
    }
    gtk_init(NULL, NULL);
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    GtkWidget* (*new_view)(void) = module ? (GtkWidget * (*)(void)) dlsym(module, "korvane_web_view_new") : NULL;
    void (*load_uri)(GtkWidget*, const char*) =
        module ? (void (*)(GtkWidget*, const char*))dlsym(module, "korvane_web_view_load_uri") : NULL;
    if (!new_view || !load_uri) {
        fprintf(stderr, "floor-module: %s\n", dlerror());
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "module floor");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_size_request(window, 1208, 650);
    gtk_window_move(GTK_WINDOW(window), 203, 158);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = new_view();
    gtk_container_add(GTK_CONTAINER(window), view);
    load_uri(view, argv[2]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// The bare engine of enginefloor.c, with the program's engine settings added
// one at a time, each named in SETTINGS (a comma-separated list):
//   cache      the document browser's cache model
//   memory     a memory limit of MEMORY_MIB (2048 unless told) for the web
//              and network processes, killed at the limit; the engine's
//              conservative and strict thresholds at MEMORY_THRESHOLDS
//              ("C,S", fractions of the limit; its own unless told)
//   cookies    no third party's cookies, tracking prevention, no credentials kept
//   swap       a new process on each cross-site navigation
// The web process sandbox is always on; W and H are the window's size.
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean has(const char* setting)
{
    const char* all = g_getenv("SETTINGS");
    gchar** names = g_strsplit(all ? all : "", ",", -1);
    const gboolean found = g_strv_contains((const gchar* const*)names, setting);
    g_strfreev(names);
    return found;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2)
        return 2;
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    if (has("cache"))
        webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    if (has("memory")) {
        webkit_memory_pressure_settings_set_memory_limit(memory, g_getenv("MEMORY_MIB") ? atoi(g_getenv("MEMORY_MIB")) : 2048);
        webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
        if (g_getenv("MEMORY_THRESHOLDS")) {
            gchar** fractions = g_strsplit(g_getenv("MEMORY_THRESHOLDS"), ",", 2);
            webkit_memory_pressure_settings_set_strict_threshold(memory, g_ascii_strtod(fractions[1], NULL));
            webkit_memory_pressure_settings_set_conservative_threshold(memory, g_ascii_strtod(fractions[0], NULL));
            g_strfreev(fractions);
        }
        webkit_website_data_manager_set_memory_pressure_settings(memory);
    }
    gchar* data = g_build_filename(g_get_user_data_dir(), "enginesettings", NULL);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), "enginesettings", NULL);
    WebKitWebsiteDataManager* storage =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, NULL);
    // Each property given only where its setting is named: the engine's default otherwise.
    const char* names[3] = {"website-data-manager"};
    GValue values[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
    guint count = 1;
    g_value_init(&values[0], WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    g_value_set_object(&values[0], storage);
    if (has("memory")) {
        names[count] = "memory-pressure-settings";
        g_value_init(&values[count], WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS);
        g_value_set_boxed(&values[count++], memory);
    }
    if (has("swap")) {
        names[count] = "process-swap-on-cross-site-navigation-enabled";
        g_value_init(&values[count], G_TYPE_BOOLEAN);
        g_value_set_boolean(&values[count++], TRUE);
    }
    WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new_with_properties(WEBKIT_TYPE_WEB_CONTEXT, count, names, values));
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "enginesettings");
    gtk_window_set_default_size(GTK_WINDOW(window), g_getenv("W") ? atoi(g_getenv("W")) : 1209,
                                g_getenv("H") ? atoi(g_getenv("H")) : 505);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(storage);
    gchar* file = g_build_filename(data, "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(cookies, file, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    if (has("cookies")) {
        webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
        webkit_website_data_manager_set_itp_enabled(storage, TRUE);
        webkit_website_data_manager_set_persistent_credential_storage_enabled(storage, FALSE);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// Leaks on purpose, as the program could: a string and an object, each made
// through GLib in a callback that GLib's main loop runs, and never freed. The
// leak check, with the suite's suppressions, has to report both.
#include <glib-object.h>

namespace {

[[gnu::noinline]] void LeakAString()
{
    (void)g_strdup_printf("forgotten %d", g_random_int_range(0, 10));
}

[[gnu::noinline]] void LeakAnObject()
{
    (void)g_object_new(G_TYPE_OBJECT, nullptr);
}

gboolean Leak(gpointer loop)
{
    LeakAString();
    LeakAnObject();
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

int main()
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(Leak, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}

/* mapwatch COMMAND [ARG...]: starts COMMAND and reports, on standard output,
   the CLOCK_MONOTONIC time of the exec ("exec NS"), the child's process id
   ("pid N") and, when the first top-level window of the display is mapped, the
   milliseconds from exec to that MapNotify event ("mapped MS"). It waits for
   the X event itself; nothing is polled. The command keeps running. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const long long start = now_ns();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    printf("exec %lld\npid %d\n", start, (int)child);
    fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width >= 200) {
            printf("mapped %.1f\n", (now_ns() - start) / 1e6);
            fflush(stdout);
            return 0;
        }
    }
}

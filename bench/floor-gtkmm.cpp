// The floor again, written with gtkmm as Korvane is: the same bare window,
// plus what the C++ bindings cost to load and start.
#include <gtkmm/main.h>
#include <gtkmm/window.h>

int main()
{
    Gtk::Main kit;
    Gtk::Window window;
    window.set_title("floor");
    window.set_resizable(false);
    window.set_size_request(1208, 650);
    window.move(203, 158);
    window.show();
    Gtk::Main::run(window);
    return 0;
}

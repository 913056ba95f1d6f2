#pragma once

#include <functional>
#include <map>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "Exception.h"
#include "Label.h"

using TObject = Gtk::Widget;
using TEdit = Gtk::Entry;
using TCheckBox = Gtk::CheckButton;
using TButton = Gtk::Button;

// A window built from a layout compiled into the program's resources.
//
// The layout's top-level object is a "KorvaneForm": a GtkWindow whose child is
// a "KorvaneClientArea" (a GtkFixed of exactly its requested size), with the
// properties "left" and "top" (where its outer top-left corner goes when it is
// first shown) and "tab-order" (the names of its controls in tab order; see
// InstallKeyboardRules), and a "create" signal, emitted once the whole form is built. The
// window has a fixed frame with close and minimise only. Every <signal> in the
// layout names its handler; a derived form supplies the handlers by name and
// loading fails when one is missing. Errors that a handler raises are reported
// by the application and do not leave the handler.
//
// Once loaded, the client area lies in an overlay of the window's whole extent
// (a GtkOverlay named "form-overlay"), where a control may draw beyond its own
// extent, above the rest of the window.
class TForm {
public:
    using Handler = std::function<void(TObject* Sender)>;

    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    // Fits the layout to the screen and its fonts (see ScaleLayout; the layout's
    // "text-height" property is the font's text height it was made for), then
    // runs the form's creation event.
    void DoCreate();
    // Places the window where its layout says and shows it.
    void Show();

    Gtk::Window& Window() const { return *window_; }

protected:
    // Loads "/korvane/<unit>.ui" (and "/korvane/<unit>.css", when the resources hold
    // it) and binds the layout's signals to `handlers`.
    TForm(const std::string& unit, std::map<std::string, Handler> handlers);

    // Points `control` at the layout's object named `name`. A class that wraps an
    // existing widget (constructible from its C object and the builder) is created
    // around it and belongs to the widget.
    template <class Control>
    void FindComponent(Control*& control, const char* name)
    {
        if constexpr (std::is_constructible_v<Control, typename Control::BaseObjectType*,
                                              const Glib::RefPtr<Gtk::Builder>&>)
            builder_->get_widget_derived(name, control);
        else
            builder_->get_widget(name, control);
        if (!control)
            throw Exception("Component " + std::string(name) + " is missing from the layout");
    }

private:
    // Closing the window hides it, which ends the program for its main window.
    bool OnDeleteEvent(GdkEventAny*);

    Glib::RefPtr<Gtk::Builder> builder_;
    Gtk::Window* window_ = nullptr;
    bool scaled_ = false;
    std::map<std::string, Handler> handlers_;
};

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Form.h"

// The application object: brings up the toolkit, owns the forms, runs the
// event loop until the main form closes, and shows errors in the error box.
class TApplication {
public:
    TApplication();
    ~TApplication();

    // Opens the display. The command line is not read: no toolkit option is taken
    // from it. Throws when no display can be opened.
    void Initialize();

    // Creates a form and runs its creation event. The first form created is the
    // main form. The application owns the form until it ends.
    template <class Form>
    void CreateForm(Form*& form)
    {
        auto created = std::make_unique<Form>();
        form = created.get();
        Adopt(std::move(created));
    }

    // Shows the main form and runs the event loop until it is closed.
    void Run();

    // Ends the program: the event loop returns, or, when it is not running yet,
    // does not start and the main form is never shown.
    void Terminate();

    // The error box: `message` with a full stop added by the usual rule, the
    // title as caption, an error icon and one OK button; modal. Without a display
    // the message goes to standard error.
    void ShowException(const std::string& message);

    // Reports the exception being handled: its message when it is an Exception,
    // a Glib::Error or a std::exception, and an empty box for anything else. Call
    // it only from inside a catch block.
    void HandleException();

    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

private:
    void Adopt(std::unique_ptr<TForm> form);

    std::string title_;
    bool initialized_ = false;
    bool terminated_ = false;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The program's own file, from /proc/self/exe ("korvane" when that cannot be read).
std::string ExecutablePath();

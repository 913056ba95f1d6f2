#pragma once

#include <optional>

#include <webkit2/webkit2.h>

#include "Downloads.h"
#include "FailedLoads.h"
#include "FileChooser.h"
#include "FocusGuard.h"
#include "Messages.h"
#include "OptionMenu.h"
#include "PageDialogs.h"
#include "PaneKeys.h"
#include "Permissions.h"
#include "SandboxWatch.h"
#include "UserGesture.h"
#include "UserLoad.h"

// The pane's view's own state (PaneView.h): what the pane knows of its page,
// one part for each concern, in the order they are made and go. Part of the
// engine module; only the view's class handlers use it.
// What the pane knows of its page, one part for each concern.
struct Parts {
    explicit Parts(WebKitWebView* view)
        : focus(view), downloads(view), load(view, gesture, [this](bool newPage) { ClosePageShows(newPage); }), loadWatch(view, load),
          sandbox(view)
    {
    }

    // What the page shows over the pane goes: its dialogs, its file chooser,
    // its option menu, its print dialog. For a new page, nothing the user did
    // on the page before counts.
    void ClosePageShows(bool newPage)
    {
        if (newPage) {
            dialogs.NewPage();
            gesture.NewPage();
        } else {
            dialogs.CloseAll();
        }
        chooser.Cancel();
        optionMenu.Close();
        printing.Close();
    }

    // A load that needs a new process goes nowhere: its sandbox cannot start
    // (SandboxWatch.h). So does what the page shows over the pane.
    void Refused(bool newPage)
    {
        loadWatch.Stop();
        ClosePageShows(newPage);
        load.Answered();
    }

    UserGesture gesture;  // first: the others' dialogs may answer it as they go
    std::optional<Message> endedFor;  // why the pane ended its page's process, until the engine says it has
    FocusGuard focus;
    PaneQuestion clearing;       // whether to clear what sites stored
    PaneQuestion openElsewhere;  // whether a link goes to another program
    Downloads downloads;
    PageDialogs dialogs;
    FileChooser chooser;
    OptionMenu optionMenu;
    Printing printing;
    UserLoad load;
    LoadWatch loadWatch;
    SandboxWatch sandbox;
    PageFirst pageFirst;
};


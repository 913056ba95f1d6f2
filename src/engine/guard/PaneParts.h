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
#include "PaneView.h"
#include "PaneKeys.h"
#include "PaneQuestion.h"
#include "ProgressLine.h"
#include "Permissions.h"
#include "SandboxWatch.h"
#include "UserGesture.h"
#include "UserLoad.h"

// The pane's view's own state (PaneView.h): what the pane knows of its page,
// one part for each concern, in the order they are made and go. Part of the
// engine module; only the view's class handlers use it, and no part knows of
// another: the view hands each what it needs, and acts on what each answers.
// The user's gesture is the view's record that the parts ask (UserGesture.h).
struct Parts {
    // `asked`: what the view does once the user's address is asked of the engine.
    Parts(WebKitWebView* view, UserLoad::Asked asked)
        : focus(view), downloads(view), load(view, asked), loadWatch(view), progress(view), sandbox(view)
    {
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
    ProgressLine progress;
    SandboxWatch sandbox;
    PageFirst pageFirst;
};

// The view's instance: its engine's, then its own.
struct _KorvanePaneView {
    WebKitWebView parent_instance;
    Parts* parts;
};

inline Parts& PartsOf(gpointer view)
{
    return *KORVANE_PANE_VIEW(view)->parts;
}

// The engine's own class handlers, which the view's hand on to.
inline WebKitWebViewClass* Engine()
{
    return WEBKIT_WEB_VIEW_CLASS(g_type_class_peek(WEBKIT_TYPE_WEB_VIEW));
}

inline GtkWidgetClass* EngineWidget()
{
    return GTK_WIDGET_CLASS(g_type_class_peek(WEBKIT_TYPE_WEB_VIEW));
}

#pragma once

#include <webkit2/webkit2.h>

// What a page may not have, or only on the user's press. Part of the engine
// module. A page prints only in answer to the user's press in the pane, once
// per press: the engine then shows the desktop's print dialog, as it does by
// itself. A page cannot lock the pointer, nor go fullscreen, which the view's
// settings leave out (WebEngineModule.cpp). Other permissions are the engine's
// to refuse. Each says whether it has dealt with the request; the engine deals
// with the rest.

// The user's presses that a page's print request may answer.
class Printing {
public:
    // The user's press in the pane.
    void Press() { pressedAt_ = g_get_monotonic_time(); }
    // Takes the press for one print, and says whether there was one, recent enough.
    bool TakePress();

private:
    gint64 pressedAt_ = 0;  // 0 once spent
};

gboolean OnPrint(WebKitPrintOperation* operation, Printing& printing);
gboolean OnPermissionRequest(WebKitPermissionRequest* request);

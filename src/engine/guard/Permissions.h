#pragma once

#include <webkit2/webkit2.h>

// What a page may not have. Part of the engine module. A page cannot print or
// lock the pointer; it cannot go fullscreen either, which the view's settings
// leave out (WebEngineModule.cpp). Other permissions are the engine's to refuse.
// Each says whether it has dealt with the request; the engine deals with the rest.
gboolean OnPrint(WebKitPrintOperation* operation);
gboolean OnPermissionRequest(WebKitPermissionRequest* request);

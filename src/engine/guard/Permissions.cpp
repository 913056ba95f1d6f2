#include "Permissions.h"

#include <utility>

#include "PressLifetimes.h"

bool Printing::TakePress()
{
    return g_get_monotonic_time() - std::exchange(pressedAt_, 0) < PrintAfterPressUs;
}

gboolean OnPrint(WebKitPrintOperation*, Printing& printing)
{
    return !printing.TakePress();  // refused, or left to the engine's print dialog
}

gboolean OnPermissionRequest(WebKitPermissionRequest* request)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

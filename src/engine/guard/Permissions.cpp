#include "Permissions.h"

gboolean OnPrint(WebKitPrintOperation*)
{
    return TRUE;
}

gboolean OnPermissionRequest(WebKitPermissionRequest* request)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

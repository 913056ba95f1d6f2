#pragma once

#include <webkit2/webkit2.h>

// Whether a load that ended with `error` was only cut off: cancelled, or
// replaced by the next load. It got no answer, and what cut it off is on its
// way: neither a failure nor an answer.
inline bool CutOff(const GError* error)
{
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

#pragma once

#include <webkit2/webkit2.h>

#include "platform/WebBrowser.h"

// Whether the pane's engine is up and its page has finished loading.
inline bool PaneSettled(const TCppWebBrowser& pane)
{
    WebKitWebView* view = pane.View();
    return view && !webkit_web_view_is_loading(view);
}

#pragma once

#include <string>

#include <webkit2/webkit2.h>

// A script of the pane's own, which runs in every frame's document as it
// starts, in a script world that no page's script can see or reach, and
// reports to the pane by posting `message` (window.webkit.messageHandlers).
struct PaneScript {
    const char* message;
    const char* source;
};

// Adds `script` to `view`'s documents from now on, and calls `handler` with
// `view` for each report, for as long as the view lives.
inline void AddPaneScript(WebKitWebView* view, const PaneScript& script,
                          void (*handler)(WebKitWebView* view, WebKitJavascriptResult* report))
{
    constexpr char World[] = "korvane";
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect_object(content, (std::string("script-message-received::") + script.message).c_str(),
                            G_CALLBACK(handler), view, G_CONNECT_SWAPPED);
    webkit_user_content_manager_register_script_message_handler_in_world(content, script.message, World);
    WebKitUserScript* added = webkit_user_script_new_for_world(script.source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, World,
                                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, added);
    webkit_user_script_unref(added);
}

#include "PaneHandlers.h"

#include <utility>

#include "FramesMessage.h"
#include "PaneParts.h"

namespace {

gboolean ScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog)
{
    Parts& parts = PartsOf(view);
    return OnScriptDialog(view, dialog, parts.dialogs, parts.gesture, parts.load.OnItsWay()) ||
           (Engine()->script_dialog && Engine()->script_dialog(view, dialog));
}

gboolean Authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request)
{
    Parts& parts = PartsOf(view);
    OnAuthenticate(request, parts.dialogs);
    const bool forUser = parts.load.OnAuthenticate(request);
    const gboolean shown = Engine()->authenticate && Engine()->authenticate(view, request);  // the engine's dialog, in the pane
    if (forUser)
        parts.focus.FocusPasswordDialogForUser();
    return shown;
}

gboolean RunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request)
{
    return OnRunFileChooser(view, request, PartsOf(view).chooser) ||
           (Engine()->run_file_chooser && Engine()->run_file_chooser(view, request));
}

gboolean ShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkEvent* event, GdkRectangle* element)
{
    Parts& parts = PartsOf(view);
    return OnShowOptionMenu(view, menu, element, parts.optionMenu, parts.gesture, parts.load.OnItsWay()) ||
           (Engine()->show_option_menu && Engine()->show_option_menu(view, menu, event, element));
}

// How long a print request waits for the page's process to say which frame
// asks (FramesMessage.h): its message is sent before the request, but handed
// on after it for a frame that the page's script has just made, and now and
// then for others; it comes within a tenth of a millisecond (measured in the
// window tests' print cases).
constexpr guint PrintReportLimitMs = 1000;

// Runs the main loop until `done`, for `limitMs` at most: a loop within the
// engine's signal, as its print dialog runs one.
template <typename Done>
void RunLoopUntil(Done done, guint limitMs)
{
    bool late = false;
    const guint timer = g_timeout_add(limitMs, [](gpointer late) {
        *static_cast<bool*>(late) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(timer);
}

// The page's process says where the user's press landed, and which frame asks
// to print (FramesMessage.h).
gboolean UserMessageReceived(WebKitWebView* view, WebKitUserMessage* message)
{
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING_ARRAY))
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    UserGesture::Frames frames;
    g_autofree const gchar** ids = g_variant_get_strv(parameters, nullptr);
    for (const gchar** id = ids; *id; ++id)
        frames.emplace_back(*id);
    if (g_str_equal(name, FramesMessage::Pressed))
        PartsOf(view).gesture.LandedIn(std::move(frames));
    else if (g_str_equal(name, FramesMessage::Printing))
        PartsOf(view).gesture.Printing(std::move(frames));
    else
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    return TRUE;
}

// What it may not have, or only on the user's press.
gboolean Print(WebKitWebView* view, WebKitPrintOperation* operation)
{
    // The engine's dialog, run here as the engine would run it once the
    // signal is done; one at a time. The press is spent either way. The page's
    // process says which frame asks right before it asks, but its word may be
    // handed on after the request: it is waited for, a moment at most.
    Parts& parts = PartsOf(view);
    RunLoopUntil([&parts] { return parts.gesture.PrintingReported(); }, PrintReportLimitMs);
    if (parts.gesture.Allows(UserGesture::Request::Print) && !parts.printing.Running())
        parts.printing.RunDialog(operation, GTK_WIDGET(view));
    return TRUE;
}

gboolean PermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request)
{
    return OnPermissionRequest(request) || (Engine()->permission_request && Engine()->permission_request(view, request));
}

} // namespace

void InstallShowHandlers(WebKitWebViewClass* view)
{
    view->script_dialog = ScriptDialog;
    view->authenticate = Authenticate;
    view->run_file_chooser = RunFileChooser;
    view->show_option_menu = ShowOptionMenu;
    view->print = Print;
    view->permission_request = PermissionRequest;
    view->user_message_received = UserMessageReceived;
}

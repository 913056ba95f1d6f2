#include "PaneHandlers.h"

#include <utility>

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

// What it may not have, or only on the user's press.
gboolean Print(WebKitWebView* view, WebKitPrintOperation* operation)
{
    // The engine's dialog, run here as the engine would run it once the
    // signal is done; one at a time. The press is spent either way. The page's
    // process says which frame asks right before it asks, but its word may be
    // handed on after the request: it is waited for, a moment at most.
    Parts& parts = PartsOf(view);
    parts.gesture.AwaitReport(UserGesture::Request::Print);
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
    view->enter_fullscreen = OnEnterFullscreen;
}

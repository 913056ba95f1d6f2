#include "DesktopHandOff.h"

#include <algorithm>
#include <memory>

#include "Address.h"
#include "Messages.h"
#include "PaneOverlay.h"
#include "Shell.h"
#include "Site.h"

namespace {

constexpr char NotOpenedBar[] = "not-opened-bar";
constexpr char AskedKey[] = "korvane-open-elsewhere-uri";  // what it asks about

// Says `text` in the bar over the page in `view` that tells of addresses the
// desktop's browser could not open (one at a time; the user closes it).
void SayNotOpened(WebKitWebView* view, const std::string& text)
{
    GtkOverlay* pane = PaneOverlay(view);
    if (!pane)
        return;
    GtkWidget* bar = nullptr;
    gtk_container_forall(GTK_CONTAINER(pane), [](GtkWidget* child, gpointer found) {
        if (g_str_equal(gtk_widget_get_name(child), NotOpenedBar))
            *static_cast<GtkWidget**>(found) = child;
    }, &bar);
    if (!bar) {
        bar = NewPaneBar(pane, NotOpenedBar, GTK_MESSAGE_WARNING);
        gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
        g_signal_connect(bar, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    }
    gtk_label_set_text(PaneBarLabel(bar), text.c_str());
}

// Hands a page's `uri` to the desktop's program for it. Where that cannot be
// started, the pane's bar says so (`notHanded`, or `noProgram` where the
// desktop has none), with the address cut to a readable length: never a modal
// box, which would hold the window for a page, with the page's text in it.
// The view may go before the desktop answers.
void HandToDesktop(WebKitWebView* view, const std::string& uri, const Message& notHanded, const Message& noProgram)
{
    std::shared_ptr<GWeakRef> pane(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    g_weak_ref_init(pane.get(), view);
    ShellOpen(uri, [pane, address = ShortAddress(uri), notHanded, noProgram](const std::string& why, bool none) {
        auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(pane.get()));
        if (!view)
            return;
        SayNotOpened(view, (none ? noProgram : notHanded).OneLine() + ": " + address + ": " + ShortAddress(why));
        g_object_unref(view);
    });
}

// A page's web address, to the desktop's browser.
void OpenOnDesktop(WebKitWebView* view, const char* uri)
{
    if (uri && IsWebAddress(uri))
        HandToDesktop(view, uri, Messages::NotHandedToBrowser, Messages::NoBrowser);
}

// The user answered the question below: Open hands the link on.
void OnOpenElsewhereAnswered(GtkDialog* asking, int answer, WebKitWebView* view)
{
    if (answer == GTK_RESPONSE_ACCEPT)
        HandToDesktop(view, static_cast<const char*>(g_object_get_data(G_OBJECT(asking), AskedKey)),
                      Messages::NotHandedToProgram, Messages::NotHandedToProgram);
    gtk_widget_destroy(GTK_WIDGET(asking));
}

// Asks, in a window of the program's own, whether the link `uri` that the
// user clicked in the page goes to the desktop's `program`, and hands it on
// if so: one question at a time, gone with the pane. A failure is said in the
// pane's bar.
void AskToOpen(WebKitWebView* view, const char* uri, const std::string& program, PaneQuestion& question)
{
    if (question.Asking())
        return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const std::string asked = Messages::OpenInProgram(program, OriginOf(webkit_web_view_get_uri(view))).OneLine();
    GtkWidget* asking = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", asked.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(asking), "%s", ShortAddress(uri).c_str());
    gtk_window_set_title(GTK_WINDOW(asking), program.c_str());
    gtk_widget_set_name(asking, "open-elsewhere");
    gtk_dialog_add_button(GTK_DIALOG(asking), Messages::Cancel.OneLine().c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(asking), Messages::Open.OneLine().c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(asking), GTK_RESPONSE_CANCEL);  // Enter opens nothing
    g_object_set_data_full(G_OBJECT(asking), AskedKey, g_strdup(uri), g_free);
    g_signal_connect_object(asking, "response", G_CALLBACK(OnOpenElsewhereAnswered), view, G_CONNECT_DEFAULT);
    question.Hold(asking, GTK_WIDGET(view));
    gtk_window_present_with_time(GTK_WINDOW(asking), gtk_get_current_event_time());
}

// The menu's `item`, with the program's own words for what it does.
void Relabel(WebKitContextMenu* menu, WebKitContextMenuItem* item, const Message& label)
{
    const gint at = g_list_index(webkit_context_menu_get_items(menu), item);
    webkit_context_menu_insert(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                         webkit_context_menu_item_get_stock_action(item), label.OneLine().c_str()),
                               at);
    webkit_context_menu_remove(menu, item);
}

bool IsPost(WebKitURIRequest* request)
{
    const char* method = webkit_uri_request_get_http_method(request);
    return method && g_ascii_strcasecmp(method, "POST") == 0;
}

} // namespace

PolicyOutcome OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             UserGesture& gesture, PaneQuestion& question)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (webkit_navigation_action_is_user_gesture(action) && gesture.Allows(UserGesture::Request::Desktop))
            gesture.Started(uri);
        // A link for another program of the desktop's, that the user clicked
        // (or typed): asked about, and the page stays. Without the user, the
        // engine refuses it, as every address it cannot show.
        const std::string program = ShellProgramFor(uri);
        if (!program.empty() && gesture.TakeStarted(uri)) {
            webkit_policy_decision_ignore(decision);
            AskToOpen(view, uri, program, question);
            return {true, webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER};
        }
        // Its request carries the site's cookies: used once they are within their cap.
        return {.useAfterCookies = true};
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        webkit_policy_decision_ignore(decision);
        if (IsPost(request))  // the desktop could not send it again: it loads here, data and all
            webkit_web_view_load_request(view, request);
        else if (webkit_navigation_action_is_user_gesture(action) && gesture.Allows(UserGesture::Request::Desktop))
            OpenOnDesktop(view, webkit_uri_request_get_uri(request));
        return {true};
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        SoupMessageHeaders* headers =
            webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(response));
        g_autofree char* disposition = nullptr;
        const bool attachment = headers && soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
                                g_ascii_strcasecmp(disposition, "attachment") == 0;
        const char* uri = webkit_uri_request_get_uri(request);
        if (!attachment && webkit_response_policy_decision_is_mime_type_supported(response)) {
            gesture.Ended(uri);  // the user's navigation, if it is, is shown here
            return {};
        }
        // A file to save: the page stays; a file for the top-level load is the
        // user's address answered. Saved when it answers the navigation the
        // user started, a form's answer too (the engine has it: nothing is
        // sent again); else the bar says that it was not (but for a form's,
        // which the pane's notice explains).
        const bool topLevel = webkit_response_policy_decision_is_main_frame_main_resource(response);
        if (gesture.TakeFileAnswer(uri)) {
            webkit_policy_decision_download(decision);
            return {true, topLevel, false};
        }
        webkit_policy_decision_ignore(decision);
        if (IsPost(request))
            return {true, topLevel, true};
        return {true, topLevel, false, webkit_response_policy_decision_get_response(response)};
    }
    default:
        return {};
    }
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, UserGesture& gesture)
{
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (gesture.TakePointedAt(uri) ||
        (webkit_navigation_action_is_user_gesture(action) && gesture.Allows(UserGesture::Request::NewWindow)))
        OpenOnDesktop(view, uri);
    return nullptr;  // no window of the program's own
}

void OnContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit, UserGesture& gesture)
{
    // The user's right click asks for what it is on: a link, in the desktop's
    // browser or as a file, and an image, a video or a sound as a file, should
    // the user choose any.
    gesture.PointedAt({webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr,
                    webkit_hit_test_result_context_is_image(hit) ? webkit_hit_test_result_get_image_uri(hit) : nullptr,
                    webkit_hit_test_result_context_is_media(hit) ? webkit_hit_test_result_get_media_uri(hit) : nullptr});
    g_autoptr(GList) items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
        auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        switch (webkit_context_menu_item_get_stock_action(entry)) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            // The new window it asks for is the desktop's browser's (OnCreate).
            Relabel(menu, entry, Messages::OpenLinkInBrowser);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            Relabel(menu, entry, Messages::SaveLinkedFile);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            Relabel(menu, entry, Messages::SaveImage);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
            Relabel(menu, entry, Messages::SaveVideo);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            Relabel(menu, entry, Messages::SaveAudio);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            webkit_context_menu_remove(menu, WEBKIT_CONTEXT_MENU_ITEM(item->data));
            break;
        default:
            break;
        }
    }
}

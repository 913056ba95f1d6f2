#include "PageDialogs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Messages.h"
#include "PaneOverlay.h"
#include "Site.h"
#include "UserGesture.h"

namespace {

constexpr char DialogKey[] = "korvane-script-dialog";
constexpr char EntryKey[] = "korvane-script-dialog-entry";
constexpr char GestureKey[] = "korvane-page-dialogs-gesture";
constexpr char AnsweredKey[] = "korvane-script-dialog-answered";
constexpr char CoverKey[] = "korvane-script-dialog-cover";
constexpr char ViewKey[] = "korvane-script-dialog-view";
constexpr char WhoseKey[] = "korvane-script-dialog-whose";

// The widest a dialog's text is laid out, in characters: the dialog stays
// clear of the window's address box and 进入 (a test holds it to that).
constexpr int DialogTextChars = 60;

// A page's text as a dialog shows it: at most this many characters, so that a
// page's endless message costs no time to lay out.
constexpr glong DialogTextLimit = 1000;

GtkWidget* DialogLabel(const char* text)
{
    // Cut only a longer text: GLib reads a substring's end past a shorter one's.
    g_autofree gchar* head = g_utf8_strlen(text, -1) > DialogTextLimit ? g_utf8_substring(text, 0, DialogTextLimit) : nullptr;
    g_autofree gchar* shown = head ? g_strconcat(head, "…", nullptr) : nullptr;
    GtkWidget* label = gtk_label_new(shown ? shown : text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

// The user answered the page's dialog drawn as `drawn`: its answer goes to the page as the dialog goes.
void OnDialogAnswered(GtkWidget* drawn, bool ok)
{
    // Answered by the user's own key or click, not by the program.
    if (UserInputNow())
        static_cast<UserGesture*>(g_object_get_data(G_OBJECT(drawn), GestureKey))->Answer();
    auto* dialog = static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(drawn), DialogKey));
    g_object_set_data(G_OBJECT(drawn), AnsweredKey, GINT_TO_POINTER(TRUE));
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, ok);
    if (ok && type == WEBKIT_SCRIPT_DIALOG_PROMPT)
        webkit_script_dialog_prompt_set_text(
            dialog, gtk_entry_get_text(GTK_ENTRY(g_object_get_data(G_OBJECT(drawn), EntryKey))));
    // The keyboard focus, where the dialog had it, goes back to the page.
    GtkWidget* toplevel = gtk_widget_get_toplevel(drawn);
    GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    if (focus && gtk_widget_is_ancestor(focus, drawn))
        gtk_widget_grab_focus(GTK_WIDGET(g_object_get_data(G_OBJECT(drawn), ViewKey)));
    gtk_widget_destroy(drawn);
}

// Escape cancels the dialog drawn as `drawn`.
gboolean OnDialogKey(GtkWidget* drawn, GdkEventKey* key, gpointer)
{
    if (key->keyval != GDK_KEY_Escape)
        return FALSE;
    OnDialogAnswered(drawn, false);
    return TRUE;
}

void OnDialogEntryActivated(GtkEntry*, GtkWidget* drawn)
{
    OnDialogAnswered(drawn, true);
}

void OnDialogOkClicked(GtkButton*, GtkWidget* drawn)
{
    OnDialogAnswered(drawn, true);
}

void OnDialogCancelClicked(GtkButton*, GtkWidget* drawn)
{
    OnDialogAnswered(drawn, false);
}

// The page's dialog goes, answered or not; unanswered, an alert is dismissed,
// a confirmation refused and a prompt cancelled.
void OnDialogDestroyed(GtkWidget* drawn, PageDialogs* dialogs)
{
    if (dialogs->drawn == drawn)
        dialogs->drawn = nullptr;
    // The cover is held until then: the window may destroy it first.
    if (auto* cover = static_cast<GtkWidget*>(g_object_steal_data(G_OBJECT(drawn), CoverKey))) {
        gtk_widget_destroy(cover);
        g_object_unref(cover);
    }
    // Answered, then let go: closing answers the page but keeps the reference taken when it showed.
    if (auto* dialog = static_cast<WebKitScriptDialog*>(g_object_steal_data(G_OBJECT(drawn), DialogKey))) {
        // Closed by the program, not the user (the user's address, or the page
        // going): a page that asked before it is left is left.
        if (!g_object_get_data(G_OBJECT(drawn), AnsweredKey) &&
            webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    }
}

// Where the page's dialog `drawn` goes in the window's overlay: centred on the
// page's area and across its top edge, so that the line that says whose it is
// lies above the page, where no page can draw, and the rest within the page's area.
gboolean PlaceDialog(GtkOverlay* window, GtkWidget* widget, GdkRectangle* place, GtkWidget* drawn)
{
    if (widget != drawn)
        return FALSE;
    auto* cover = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(drawn), CoverKey));
    GtkWidget* pane = cover ? gtk_widget_get_parent(cover) : nullptr;  // none once the window destroys it
    int left = 0, top = 0;
    if (!pane || !gtk_widget_translate_coordinates(pane, GTK_WIDGET(window), 0, 0, &left, &top))
        return FALSE;
    const int paneWidth = gtk_widget_get_allocated_width(pane), paneHeight = gtk_widget_get_allocated_height(pane);
    // Above the page: the dialog's edge, its padding and the line of whose it
    // is, and half the space below that line.
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(drawn));
    GtkBorder border{}, padding{};
    gtk_style_context_get_border(gtk_widget_get_style_context(drawn), gtk_widget_get_state_flags(drawn), &border);
    gtk_style_context_get_padding(gtk_widget_get_style_context(box), gtk_widget_get_state_flags(box), &padding);
    int whose = 0;
    gtk_widget_get_preferred_height(GTK_WIDGET(g_object_get_data(G_OBJECT(drawn), WhoseKey)), nullptr, &whose);
    const int above = border.top + padding.top + whose + gtk_box_get_spacing(GTK_BOX(box)) / 2;
    constexpr int Margin = 12;  // from the page's other edges
    int least = 0, natural = 0;
    gtk_widget_get_preferred_width(drawn, &least, &natural);
    place->width = std::max(least, std::min(natural, paneWidth - 2 * Margin));
    gtk_widget_get_preferred_height_for_width(drawn, place->width, &least, &natural);
    place->height = std::max(least, std::min(natural, above + paneHeight - Margin));
    place->x = left + (paneWidth - place->width) / 2;
    place->y = std::max(0, top - above);
    return TRUE;
}

// Draws the page's `dialog` for the view in `pane` (its overlay), until the
// user answers it or it goes with the page: across the page's top edge, in the
// window's overlay where there is one (PlaceDialog), over a cover that dims the
// whole page, which takes no input meanwhile. Enter answers OK, Escape cancels.
void ShowDialog(PageDialogs& dialogs, UserGesture& gesture, GtkOverlay* pane, WebKitScriptDialog* dialog)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(pane)));
    GtkWidget* cover = gtk_event_box_new();
    gtk_widget_set_name(cover, "page-dialog-cover");
    gtk_overlay_add_overlay(pane, cover);
    gtk_widget_show(cover);
    GtkWidget* drawn = gtk_event_box_new();
    gtk_widget_set_name(drawn, "page-dialog");
    SetPanePart(drawn, pane);
    g_object_set_data_full(G_OBJECT(drawn), CoverKey, g_object_ref(cover), g_object_unref);
    g_object_set_data(G_OBJECT(drawn), ViewKey, view);
    g_object_set_data(G_OBJECT(drawn), DialogKey, webkit_script_dialog_ref(dialog));
    g_object_set_data(G_OBJECT(drawn), GestureKey, &gesture);
    g_signal_connect(drawn, "destroy", G_CALLBACK(OnDialogDestroyed), &dialogs);
    g_signal_connect(drawn, "key-press-event", G_CALLBACK(OnDialogKey), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_add(GTK_CONTAINER(drawn), box);
    // Whose dialog it is: the page's origin, which the page cannot choose.
    const std::string origin = OriginOf(webkit_web_view_get_uri(view));
    const std::string whose = dialogs.framed ? Messages::PageOrFrame(origin).OneLine() : origin;
    // For assistive technologies, an alert or a dialog, named for whose it is.
    AtkObject* accessible = gtk_widget_get_accessible(drawn);
    atk_object_set_role(accessible, type == WEBKIT_SCRIPT_DIALOG_ALERT ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG);
    atk_object_set_name(accessible, whose.c_str());
    GtkWidget* from = DialogLabel(whose.c_str());
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(from), bold);
    pango_attr_list_unref(bold);
    gtk_label_set_ellipsize(GTK_LABEL(from), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(from), DialogTextChars);
    g_object_set_data(G_OBJECT(drawn), WhoseKey, from);
    gtk_container_add(GTK_CONTAINER(box), from);
    // Before the page is left, the program's own words: a page's are not shown.
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    GtkWidget* message = DialogLabel(leaving ? Messages::LeavePage.Paragraphs().c_str() : webkit_script_dialog_get_message(dialog));
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(message), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(message), DialogTextChars);
    gtk_label_set_width_chars(GTK_LABEL(message), 30);
    // A message taller than the page's area scrolls; the rest of the dialog
    // keeps its size, so that its buttons stay in view.
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_container_add(GTK_CONTAINER(scroller), message);
    gtk_container_add(GTK_CONTAINER(box), scroller);
    GtkWidget* first = nullptr;  // where the keyboard focus goes
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        first = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(first), webkit_script_dialog_prompt_get_default_text(dialog));
        g_signal_connect(first, "activate", G_CALLBACK(OnDialogEntryActivated), drawn);
        g_object_set_data(G_OBJECT(drawn), EntryKey, first);
        gtk_container_add(GTK_CONTAINER(box), first);
    }
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 6);
    gtk_container_add(GTK_CONTAINER(box), buttons);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
        GtkWidget* cancel = leaving ? gtk_button_new_with_label(Messages::Stay.OneLine().c_str())
                                    : gtk_button_new_with_mnemonic(g_dgettext("gtk30", "_Cancel"));
        g_signal_connect(cancel, "clicked", G_CALLBACK(OnDialogCancelClicked), drawn);
        gtk_container_add(GTK_CONTAINER(buttons), cancel);
    }
    GtkWidget* ok = leaving ? gtk_button_new_with_label(Messages::Leave.OneLine().c_str())
                            : gtk_button_new_with_mnemonic(g_dgettext("gtk30", "_OK"));
    g_signal_connect(ok, "clicked", G_CALLBACK(OnDialogOkClicked), drawn);
    gtk_container_add(GTK_CONTAINER(buttons), ok);
    dialogs.drawn = drawn;
    GtkOverlay* window = WindowOverlay(view);
    if (window != pane)
        g_signal_connect_object(window, "get-child-position", G_CALLBACK(PlaceDialog), drawn, G_CONNECT_DEFAULT);
    else {
        gtk_widget_set_halign(drawn, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(drawn, GTK_ALIGN_CENTER);
    }
    gtk_overlay_add_overlay(window, drawn);
    gtk_widget_show_all(drawn);
    // Taken only where the user's own input has put the focus in the page (FocusGuard.h).
    gtk_widget_grab_focus(first ? first : ok);
}

// Answers a dialog without showing it: an alert is dismissed, a confirmation
// refused, a prompt cancelled, and a leave-page prompt answered "leave".
gboolean AnswerUnseen(WebKitScriptDialog* dialog)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    return TRUE;
}

} // namespace

PageDialogs::~PageDialogs()
{
    CloseAll();
}

void PageDialogs::CloseAll()
{
    if (drawn)
        gtk_widget_destroy(drawn);
    // The engine's dialogs for a password go with their requests.
    for (WebKitAuthenticationRequest* request : std::exchange(asking, {})) {
        webkit_authentication_request_cancel(request);
        g_object_unref(request);
    }
}

void PageDialogs::NewPage()
{
    CloseAll();
    framed = false;
}

const PaneScript ForeignFrameReport = {"korvaneForeignFrame", R"(if (window !== window.top) {
  const ancestors = location.ancestorOrigins;
  if (!ancestors || !ancestors.length || self.origin !== ancestors[ancestors.length - 1])
    window.webkit.messageHandlers.korvaneForeignFrame.postMessage(self.origin);
})"};

gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, PageDialogs& dialogs, UserGesture& gesture,
                        bool userLoadOnItsWay)
{
    // A page the user never touched never holds the user back from leaving it.
    if ((webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM &&
         !gesture.Allows(UserGesture::Request::LeavePage)) ||
        userLoadOnItsWay)
        return AnswerUnseen(dialog);
    GtkOverlay* pane = PaneOverlay(view);
    if (!pane || dialogs.drawn || !gesture.Allows(UserGesture::Request::Dialog))  // nowhere to show it, one shows already, or past the count
        return AnswerUnseen(dialog);
    ShowDialog(dialogs, gesture, pane, dialog);
    return TRUE;
}

void OnAuthenticate(WebKitAuthenticationRequest* request, PageDialogs& dialogs)
{
    dialogs.asking.push_back(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)));
}

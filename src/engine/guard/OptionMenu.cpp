#include "OptionMenu.h"

#include <algorithm>
#include <string>
#include <utility>

#include "PaneOverlay.h"
#include "UserGesture.h"

namespace {

constexpr char MenuKey[] = "korvane-option-menu";
constexpr char TypedKey[] = "korvane-option-menu-typed";

// At most this many rows show at once, as in the engine's own list; fewer
// where the pane has no room for them.
constexpr int MostRows = 20;
// Keys typed within this long of each other make one start of an item's text.
constexpr gint64 TypeAheadUs = G_USEC_PER_SEC;

enum Column { Label, Sensitive, Weight, Indent, Columns };

// The menu drawn as `drawn` goes; unanswered, the page's choice stays as it was.
void OnMenuDestroyed(GtkWidget* drawn, OptionMenu* menus)
{
    if (menus->drawn == drawn)
        menus->drawn = nullptr;
    if (auto* menu = static_cast<WebKitOptionMenu*>(g_object_steal_data(G_OBJECT(drawn), MenuKey))) {
        g_signal_handlers_disconnect_by_data(menu, drawn);
        webkit_option_menu_close(menu);
        g_object_unref(menu);
    }
}

// The page closed its menu itself (its element went, say).
void OnClosedByPage(WebKitOptionMenu* menu, GtkWidget* drawn)
{
    g_object_steal_data(G_OBJECT(drawn), MenuKey);
    g_signal_handlers_disconnect_by_data(menu, drawn);
    g_object_unref(menu);
    gtk_widget_destroy(drawn);
}

void OnChosen(GtkTreeView* list, GtkTreePath* path, GtkTreeViewColumn*, GtkWidget* drawn)
{
    GtkTreeModel* items = gtk_tree_view_get_model(list);
    GtkTreeIter item;
    gboolean sensitive = FALSE;
    if (!gtk_tree_model_get_iter(items, &item, path))
        return;
    gtk_tree_model_get(items, &item, Sensitive, &sensitive, -1);
    if (!sensitive)  // a group's title, or an item the page disabled
        return;
    auto* menu = static_cast<WebKitOptionMenu*>(g_object_get_data(G_OBJECT(drawn), MenuKey));
    webkit_option_menu_activate_item(menu, gtk_tree_path_get_indices(path)[0]);
    gtk_widget_destroy(drawn);
}

// The menu's items, as a list the user chooses from.
GtkWidget* ItemList(WebKitOptionMenu* menu)
{
    g_autoptr(GtkListStore) items = gtk_list_store_new(Columns, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_INT, G_TYPE_UINT);
    int selected = -1;
    for (guint i = 0, n = webkit_option_menu_get_n_items(menu); i < n; ++i) {
        WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu, i);
        const bool title = webkit_option_menu_item_is_group_label(item);
        if (webkit_option_menu_item_is_selected(item))
            selected = static_cast<int>(i);
        gtk_list_store_insert_with_values(items, nullptr, -1, Label, webkit_option_menu_item_get_label(item), Sensitive,
                                          !title && webkit_option_menu_item_is_enabled(item), Weight,
                                          title ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, Indent,
                                          webkit_option_menu_item_is_group_child(item) ? 18u : 4u, -1);
    }
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(items));
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
        "", text, "text", Label, "sensitive", Sensitive, "weight", Weight, "xpad", Indent, nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list), column);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(list), TRUE);  // a long list costs no time to measure
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list), FALSE);      // no window of its own for typing
    gtk_tree_view_set_activate_on_single_click(GTK_TREE_VIEW(list), TRUE);
    atk_object_set_role(gtk_widget_get_accessible(list), ATK_ROLE_LIST);  // for assistive technologies
    if (selected >= 0) {
        // In the middle of the list, once it is laid out.
        g_autoptr(GtkTreePath) path = gtk_tree_path_new_from_indices(selected, -1);
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(list), path, nullptr, FALSE);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list), path, nullptr, TRUE, 0.5, 0);
    }
    return list;
}

// The keys typed so far towards the start of an item's text, and when the last came.
struct Typed {
    std::string text;
    gint64 at = 0;
};

// Moves the cursor of `list` to the first item the user can choose whose text
// starts with `typed` (letters in any case), from the cursor on, around.
void SeekTyped(GtkTreeView* list, const std::string& typed, bool fromNext)
{
    GtkTreeModel* items = gtk_tree_view_get_model(list);
    const int count = gtk_tree_model_iter_n_children(items, nullptr);
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(list, &cursor, nullptr);
    const int from = (cursor ? gtk_tree_path_get_indices(cursor)[0] : 0) + (fromNext ? 1 : 0);
    if (cursor)
        gtk_tree_path_free(cursor);
    g_autofree gchar* wanted = g_utf8_casefold(typed.c_str(), -1);
    for (int step = 0; step < count; ++step) {
        GtkTreeIter item;
        if (!gtk_tree_model_iter_nth_child(items, &item, nullptr, (from + step) % count))
            continue;
        g_autofree gchar* label = nullptr;
        gboolean sensitive = FALSE;
        gtk_tree_model_get(items, &item, Label, &label, Sensitive, &sensitive, -1);
        g_autofree gchar* folded = g_utf8_casefold(label ? g_strstrip(label) : "", -1);
        if (sensitive && g_str_has_prefix(folded, wanted)) {
            g_autoptr(GtkTreePath) path = gtk_tree_path_new_from_indices((from + step) % count, -1);
            gtk_tree_view_set_cursor(list, path, nullptr, FALSE);
            gtk_tree_view_scroll_to_cell(list, path, nullptr, TRUE, 0.5, 0);
            return;
        }
    }
}

// Escape closes the menu drawn as `drawn`, unanswered; a letter or digit goes
// to the item whose text starts with what the user has typed.
gboolean OnMenuKey(GtkWidget* list, GdkEventKey* key, GtkWidget* drawn)
{
    if (key->keyval == GDK_KEY_Escape) {
        gtk_widget_destroy(drawn);
        return TRUE;
    }
    const gunichar c = gdk_keyval_to_unicode(key->keyval);
    if (!c || !g_unichar_isprint(c) || (key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
        return FALSE;  // the list's own keys: arrows, Home, End, Page Up and Down, Enter
    auto* typed = static_cast<Typed*>(g_object_get_data(G_OBJECT(drawn), TypedKey));
    const gint64 now = g_get_monotonic_time();
    const bool again = now - typed->at > TypeAheadUs;
    if (again)
        typed->text.clear();
    typed->at = now;
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    typed->text += utf8;
    // A new start looks from the next item on, so that one letter pressed
    // again goes through the items it starts.
    SeekTyped(GTK_TREE_VIEW(list), typed->text, again);
    return TRUE;
}

// The height of `count` rows of `list`.
int RowsHeight(GtkWidget* list, int count)
{
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(list), 0);
    g_autoptr(GList) cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    int row = 0, separator = 0;
    gtk_cell_renderer_get_preferred_height(GTK_CELL_RENDERER(cells->data), list, nullptr, &row);
    gtk_widget_style_get(list, "vertical-separator", &separator, nullptr);
    return count * (row + separator);
}

// Draws `menu` over the page in `pane` (the view's overlay), by the page's
// element at `element`, sized to its items and to the room there is.
void ShowMenu(OptionMenu& menus, GtkOverlay* pane, WebKitOptionMenu* menu, const GdkRectangle& element)
{
    GtkWidget* drawn = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_name(drawn, "option-menu");
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(drawn), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    g_object_set_data(G_OBJECT(drawn), MenuKey, g_object_ref(menu));
    g_signal_connect(drawn, "destroy", G_CALLBACK(OnMenuDestroyed), &menus);
    g_signal_connect(menu, "close", G_CALLBACK(OnClosedByPage), drawn);
    GtkWidget* list = ItemList(menu);
    g_signal_connect(list, "row-activated", G_CALLBACK(OnChosen), drawn);
    g_signal_connect(list, "key-press-event", G_CALLBACK(OnMenuKey), drawn);
    g_object_set_data_full(G_OBJECT(drawn), TypedKey, new Typed, [](gpointer typed) { delete static_cast<Typed*>(typed); });
    gtk_container_add(GTK_CONTAINER(drawn), list);

    GtkAllocation room;
    gtk_widget_get_allocation(GTK_WIDGET(pane), &room);
    int width = 0;
    gtk_widget_get_preferred_width(list, nullptr, &width);
    // A list of fixed rows is measured by its rows.
    int height = RowsHeight(list, std::min<int>(MostRows, webkit_option_menu_get_n_items(menu))) + 2;  // the border
    width = std::min(std::max(width + 20, element.width), room.width);  // room for the scroll bar
    const int below = room.height - (element.y + element.height), above = element.y;
    const bool under = height <= below || below >= above;
    height = std::max(1, std::min(height, under ? below : above));
    gtk_widget_set_size_request(drawn, width, height);
    gtk_widget_set_halign(drawn, GTK_ALIGN_START);
    gtk_widget_set_valign(drawn, GTK_ALIGN_START);
    gtk_widget_set_margin_start(drawn, std::clamp(element.x, 0, room.width - width));
    gtk_widget_set_margin_top(drawn, under ? element.y + element.height : element.y - height);
    menus.drawn = drawn;
    gtk_overlay_add_overlay(pane, drawn);
    gtk_widget_show_all(drawn);
    // The user's press put the keyboard focus in the page: the menu takes it,
    // for its keys, and the page cannot take it back (PageDialogs.h); the
    // view, which takes it at the button's release, gives it back after
    // (OnReleaseBesideMenu).
    gtk_widget_grab_focus(list);
}

gboolean FocusList(gpointer list)
{
    if (gtk_widget_get_parent(GTK_WIDGET(list)))  // still open
        gtk_widget_grab_focus(GTK_WIDGET(list));
    return G_SOURCE_REMOVE;
}

gboolean CloseMenu(gpointer menu)
{
    webkit_option_menu_close(WEBKIT_OPTION_MENU(menu));
    return G_SOURCE_REMOVE;
}

} // namespace

OptionMenu::~OptionMenu()
{
    Close();
}

void OptionMenu::Close()
{
    if (drawn)
        gtk_widget_destroy(drawn);
}

void OnReleaseBesideMenu(OptionMenu& menus)
{
    // Once the view has handled it, which stops its emission.
    if (GtkWidget* drawn = menus.drawn)
        g_idle_add_full(G_PRIORITY_DEFAULT, FocusList, g_object_ref(gtk_bin_get_child(GTK_BIN(drawn))), g_object_unref);
}

gboolean OnShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkRectangle* element, OptionMenu& menus,
                          UserGesture& gesture, bool userLoadOnItsWay)
{
    const bool pressed = gesture.Allows(UserGesture::Request::OptionMenu);
    GtkOverlay* pane = PaneOverlay(view);
    if (!pressed || !pane || menus.drawn || userLoadOnItsWay) {
        // Closed once the engine has taken it as shown: closed while it is
        // being shown, the engine would keep it as open for good.
        g_idle_add_full(G_PRIORITY_DEFAULT, CloseMenu, g_object_ref(menu), g_object_unref);
        return TRUE;
    }
    ShowMenu(menus, pane, menu, *element);
    return TRUE;
}

#include "OptionMenu.h"

#include <algorithm>
#include <utility>

#include "PaneOverlay.h"
#include "PressLifetimes.h"

namespace {

constexpr char MenuKey[] = "korvane-option-menu";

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
    if (selected >= 0) {
        g_autoptr(GtkTreePath) path = gtk_tree_path_new_from_indices(selected, -1);
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(list), path, nullptr, FALSE);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list), path, nullptr, FALSE, 0, 0);
    }
    return list;
}

// Escape closes the menu drawn as `drawn`, unanswered.
gboolean OnMenuKey(GtkWidget*, GdkEventKey* key, GtkWidget* drawn)
{
    if (key->keyval != GDK_KEY_Escape)
        return FALSE;
    gtk_widget_destroy(drawn);
    return TRUE;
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
    gtk_container_add(GTK_CONTAINER(drawn), list);

    GtkAllocation room;
    gtk_widget_get_allocation(GTK_WIDGET(pane), &room);
    int width = 0, height = 0;
    gtk_widget_get_preferred_width(list, nullptr, &width);
    gtk_widget_get_preferred_height(list, nullptr, &height);
    height += 2;  // the border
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

} // namespace

OptionMenu::~OptionMenu()
{
    Close();
}

void OptionMenu::Press()
{
    pressedAt = drawn ? 0 : g_get_monotonic_time();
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
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer list) {
            if (gtk_widget_get_parent(GTK_WIDGET(list)))  // still open
                gtk_widget_grab_focus(GTK_WIDGET(list));
            return G_SOURCE_REMOVE;
        }, g_object_ref(gtk_bin_get_child(GTK_BIN(drawn))), g_object_unref);
}

gboolean OnShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkRectangle* element, OptionMenu& menus,
                          bool userLoadOnItsWay)
{
    const bool pressed = g_get_monotonic_time() - std::exchange(menus.pressedAt, 0) < MenuAfterPressUs;
    GtkOverlay* pane = PaneOverlay(view);
    if (!pressed || !pane || menus.drawn || userLoadOnItsWay) {
        // Closed once the engine has taken it as shown: closed while it is
        // being shown, the engine would keep it as open for good.
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer menu) {
            webkit_option_menu_close(WEBKIT_OPTION_MENU(menu));
            return G_SOURCE_REMOVE;
        }, g_object_ref(menu), g_object_unref);
        return TRUE;
    }
    ShowMenu(menus, pane, menu, *element);
    return TRUE;
}

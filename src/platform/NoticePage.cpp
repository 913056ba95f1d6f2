/*
 * Builds the notice page by loading an HTML template from the program's resources and putting the
 * two texts in place of its marks.
 */
#include "NoticePage.h"

#include <cstring>
#include <utility>

#include <gio/gio.h>

std::string NoticePage(const char* chinese, const char* english)
{
    g_autoptr(GBytes) notice =
        g_resources_lookup_data("/korvane/webengine/notice.html", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    std::string page(static_cast<const char*>(g_bytes_get_data(notice, nullptr)), g_bytes_get_size(notice));
    for (const auto& [mark, text] : {std::pair{"{chinese}", chinese}, {"{english}", english}}) {
        // Escaping turns "&" into "&amp;", so the texts show as written and add no markup.
        g_autofree gchar* escaped = g_markup_escape_text(text, -1);
        page.replace(page.find(mark), std::strlen(mark), escaped);
    }
    return page;
}

#include "NoticePage.h"

#include <gio/gio.h>

std::string NoticePage(const Notice& notice)
{
    g_autoptr(GBytes) bytes =
        g_resources_lookup_data("/korvane/webengine/notice.html", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    const std::string page(static_cast<const char*>(g_bytes_get_data(bytes, nullptr)), g_bytes_get_size(bytes));
    // In the template's order, each mark searched for after the text before it,
    // so that no text filled in is taken for a mark.
    const std::pair<std::string, const std::string*> marks[] = {
        {"{chinese}", &notice.text.chinese}, {"{english}", &notice.text.english},
        {"{address}", &notice.address}, {"{detail}", &notice.detail}};
    std::string filled;
    std::size_t from = 0;
    for (const auto& [mark, text] : marks) {
        const std::size_t at = page.find(mark, from);
        g_autofree gchar* escaped = g_markup_escape_text(text->c_str(), -1);
        filled.append(page, from, at - from).append(escaped);
        from = at + mark.size();
    }
    return filled.append(page, from);
}

#include "NoticePage.h"

#include <gio/gio.h>

std::string InLogicalOrder(const std::string& text)
{
    std::string shown;
    for (const char* at = text.c_str(); *at;) {
        const char* next = g_utf8_find_next_char(at, nullptr);
        const gunichar c = g_utf8_get_char_validated(at, next - at);
        if (!ReordersText(c)) {
            shown.append(at, next);
            at = next;
            continue;
        }
        for (; at < next; ++at) {
            char encoded[4];
            g_snprintf(encoded, sizeof encoded, "%%%02X", static_cast<unsigned char>(*at));
            shown += encoded;
        }
    }
    return shown;
}

std::string NoticePage(const Notice& notice)
{
    g_autoptr(GBytes) bytes =
        g_resources_lookup_data("/korvane/webengine/notice.html", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    const std::string page(static_cast<const char*>(g_bytes_get_data(bytes, nullptr)), g_bytes_get_size(bytes));
    // In the template's order, each mark searched for after the text before it,
    // so that no text filled in is taken for a mark.
    // The address and the engine's words, which may quote it, in logical order.
    const std::string address = InLogicalOrder(notice.address), detail = InLogicalOrder(notice.detail);
    const std::pair<std::string, const std::string*> marks[] = {
        {"{chinese}", &notice.text.chinese}, {"{english}", &notice.text.english},
        {"{address}", &address}, {"{detail}", &detail}};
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

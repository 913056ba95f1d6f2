#pragma once

#include <webkit2/webkit2.h>

#include "PaneQuestion.h"

// Clearing what sites stored. Part of the engine module.
//
// Ctrl+Shift+Delete in the pane, before the page sees it, asks whether to
// clear what every site has stored: cookies, the caches, what sites keep
// (IndexedDB, local storage, the Cache API), service workers, HSTS and the
// tracking prevention's records. It asks in a window of the program's own, tied
// to the program's window, which no page can draw or cover. "清除 / Clear"
// clears it all; "取消 / Cancel", Escape or closing the question clears
// nothing. One question at a time: the key again brings it to the front.

// Says whether `key` was the one that asks (and, if so, asks, as `question`).
gboolean OnClearSiteDataKey(WebKitWebView* view, GdkEventKey* key, PaneQuestion& question);

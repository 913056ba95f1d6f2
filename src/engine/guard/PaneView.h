#pragma once

#include <webkit2/webkit2.h>

// The pane is the boundary of what a page can do. Part of the engine module.
// Its view is a web view of its own type, which holds what the pane knows
// about its page beyond what the engine keeps, one part for each concern, all
// in its own structure (PaneParts.h). Its class handlers of the view's signals
// (PaneView.cpp, and by what they handle PaneHandlers.h) hand each event to
// the parts it concerns, in a fixed order, and act on what they answer; no
// part calls another. What the user's gesture allows is decided in one place
// (UserGesture.h), which the parts ask:
// - what reaches the desktop, only on the user's press (DesktopHandOff.h), and
//   the files the user asks for (Downloads.h);
// - the page's dialogs (PageDialogs.h), its file chooser (FileChooser.h), its
//   option menus (OptionMenu.h), and where the keyboard goes (FocusGuard.h);
// - the questions the pane asks in windows of its own (PaneQuestion.h):
//   clearing what sites stored (ClearSiteData.h), a link for another program;
// - what the page may not have, or only on the user's press: printing, the
//   pointer, the screen (Permissions.h);
// - the user's own address, which always wins (UserLoad.h);
// - what the pane shows when a page cannot be loaded (FailedLoads.h);
// - the sign of loading (ProgressLine.h), and the keys and buttons it answers
//   as a browser control (PaneKeys.h).
// The parts know the view; none knows the pane or another part. Handlers that
// others connect to the view's signals run before the pane's own, as for any
// class handler; those connected after it see what the pane left.

G_BEGIN_DECLS
#define KORVANE_TYPE_PANE_VIEW (korvane_pane_view_get_type())
G_DECLARE_FINAL_TYPE(KorvanePaneView, korvane_pane_view, KORVANE, PANE_VIEW, WebKitWebView)
G_END_DECLS

// Loads `uri` in the pane's view for the user (UserLoad.h).
void LoadForUser(KorvanePaneView* view, const char* uri);

// A file to save that the engine started for `view`: saved when it answers
// the user's gesture (UserGesture.h, Downloads.h), else cancelled, which the
// download bar says.
void SaveDownload(KorvanePaneView* view, WebKitDownload* download);

#pragma once

#include <glib.h>

// How long the user's press in the pane still counts for what a page answers
// to it, in microseconds of the monotonic clock.

// A navigation the user started may hand a file to save to the desktop this
// long after: a slow server answers a download link late.
inline constexpr gint64 FileAfterPressUs = 10 * G_USEC_PER_SEC;

// A page's option menu may open this long after the press: a busy page answers
// a click late, and a menu much later was not asked for.
inline constexpr gint64 MenuAfterPressUs = 2 * G_USEC_PER_SEC;

// A page's print request may answer the press this long after: a page may
// prepare what it prints first (a document viewer draws its pages).
inline constexpr gint64 PrintAfterPressUs = 10 * G_USEC_PER_SEC;

// The page's report that it left the user's Alt+arrow or turn of the wheel
// with Ctrl alone acts this long after the press: a busy page answers late,
// and a step back much later was not asked for.
inline constexpr gint64 LeftAloneAfterPressUs = 2 * G_USEC_PER_SEC;

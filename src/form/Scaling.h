#pragma once

// The layout rule for screens and fonts that differ from the ones the window
// was laid out for (96 dots per inch, a font whose "0" is 13 pixels high).

// value × numerator ÷ denominator, rounded to the nearest integer, halves away
// from zero.
int MulDiv(int value, int numerator, int denominator);

struct Rect {
    int left, top, width, height;
    bool operator==(const Rect&) const = default;
};

// `rect` with its left and top edges and its right and bottom edges each
// scaled by numerator ÷ denominator (so its size follows from the scaled edges).
Rect ScaleRect(Rect rect, int numerator, int denominator);

// The pixel height of the window font at `dpi`: a font given in pixels for 96
// dots per inch is scaled by dpi ÷ 96 unless the desktop's default font (8
// points) comes to the same pixel height at that density.
int WindowFontPixels(int pixelsAt96, double dpi);

namespace Gtk {
class Window;
}

// Marks a widget whose size follows the screen's density alone (its layout
// size is for 96 dots per inch), whatever the font does: set as object data.
inline constexpr const char* SizeFollowsDensity = "korvane-size-follows-density";

// Applies the rule to a window laid out in a GtkFixed, for the layout's text
// height `textHeight` (the line height of "0" in the window font it was laid
// out with):
// 1. the window font's pixel height goes by WindowFontPixels at the screen's
//    font density;
// 2. the line height of "0" in that font is measured;
// 3. only if it is not `textHeight`, every control's rectangle (ScaleRect), the
//    client area and the label fonts given in pixels are scaled by measured ÷
//    textHeight; edit boxes keep the height their font gives them (its line
//    for Latin text, in any locale), and the window's position is not scaled;
// 4. widgets marked SizeFollowsDensity take their layout size × density ÷ 96.
void ScaleLayout(Gtk::Window& window, int textHeight);

#pragma once

// The messages the page's process sends the pane's view (PageExtension.cpp),
// each with its frames: an array of strings, the engine's id of one frame
// first, then those of its ancestors of the same origin, nearest first.
namespace FramesMessage {

// The user's press landed in the frame.
inline constexpr char Pressed[] = "korvane-pressed";

// The frame asks to print, right before the engine's print request.
inline constexpr char Printing[] = "korvane-printing";

// The frame's script opens a window, right before the engine's new page.
inline constexpr char Opening[] = "korvane-opening";

} // namespace FramesMessage

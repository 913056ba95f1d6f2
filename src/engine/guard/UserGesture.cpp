/*
 * Keeps what the user's last press, last answer, started navigation and context menu still permit,
 * and spends each permission as a request uses it. Press opens fresh shares, and Allows judges a
 * request against them. For Print and NewWindow, the reports of where the press landed and which
 * frame asks have to arrive first, which AwaitReport waits for. Started navigations and pointed-at
 * addresses are kept apart from the shares, and the Take methods spend them.
 */
#include "UserGesture.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>

bool UserInputNow()
{
    return gtk_get_current_event_device() != nullptr;
}

namespace {

// Whether the frames `asking` are where the press that landed in `landed` counts.
bool Counts(const UserGesture::Frames& landed, const UserGesture::Frames& asking)
{
    const auto has = [](const UserGesture::Frames& frames, const std::string& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    };
    // Each list starts with the frame itself, so one of the two must be the other or its ancestor:
    // two sibling frames under one parent do not count for each other. An empty list, not yet
    // reported, refuses.
    return !landed.empty() && !asking.empty() && (has(landed, asking.front()) || has(asking, landed.front()));
}

// Which of a press's three shares (UserGesture::spent_) `request` spends: a
// script's new window is one of the desktop's.
int ShareOf(UserGesture::Request request)
{
    switch (request) {
    case UserGesture::Request::Desktop:
    case UserGesture::Request::NewWindow:
        return 0;
    case UserGesture::Request::Print:
        return 1;
    default:
        return 2;
    }
}

} // namespace

void UserGesture::Press()
{
    pressedAt_ = clock_();
    // The old landing must not vouch for the new press; until the new one is reported, Print and
    // NewWindow are refused.
    landedIn_.clear();
    std::fill(std::begin(spent_), std::end(spent_), false);
    touched_ = true;
    dialogs_ = 0;
}

// Leaves pressedAt_ and spent_ alone: an answer renews the dialogs, but not a print or a window.
void UserGesture::Answer()
{
    touched_ = true;
    dialogs_ = 0;
}

void UserGesture::NewPage()
{
    // Zero refuses every share, so spent_ can stay as it is until Press resets it.
    pressedAt_ = 0;
    landedIn_.clear();
    printing_.clear();
    opening_.clear();
    touched_ = false;
    dialogs_ = 0;
    started_.clear();
}

bool UserGesture::Allows(Request request)
{
    gint64 lifetime = G_MAXINT64;  // until the next press
    bool where = true;             // from where the press counts
    switch (request) {
    case Request::LeavePage:
        return touched_;
    case Request::Dialog:
        if (dialogs_ >= DialogsPerPress)
            return false;
        ++dialogs_;
        return true;
    case Request::Print:
        lifetime = PrintAfterPressUs;
        where = Counts(landedIn_, std::exchange(printing_, {}));
        break;
    case Request::OptionMenu:
        lifetime = MenuAfterPressUs;
        break;
    case Request::NewWindow:
        where = Counts(landedIn_, std::exchange(opening_, {}));
        break;
    case Request::Desktop:
        break;
    }
    bool& spent = spent_[ShareOf(request)];
    const bool allowed = pressedAt_ && !spent && clock_() - pressedAt_ < lifetime && where;
    // Spent even when refused: a print asked for 11 s after the press fails, and so does another
    // before the next press.
    spent = true;
    return allowed;
}

void UserGesture::AwaitReport(Request request)
{
    // Judged before the landing of a press it may still have is known, a
    // request would be refused and spend that press.
    const auto reported = [this, request] {
        return !AskingFor(request).empty() && (!pressedAt_ || spent_[ShareOf(request)] || !landedIn_.empty());
    };
    bool late = false;
    const guint timer = g_timeout_add(ReportWaitMs, [](gpointer late) {
        *static_cast<bool*>(late) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (!reported() && !late)
        g_main_context_iteration(nullptr, TRUE);
    // A timer that has fired is already removed; one still pending would write to this call's
    // stack after it returns.
    if (!late)
        g_source_remove(timer);
}

void UserGesture::Started(const std::string& uri)
{
    started_ = uri;
}

bool UserGesture::TakeStarted(const char* uri)
{
    if (started_.empty() || !uri || started_ != uri)
        return false;
    started_.clear();
    return true;
}

void UserGesture::PointedAt(std::initializer_list<const char*> uris)
{
    pointedAt_.clear();
    for (const char* uri : uris)
        if (uri && *uri)
            pointedAt_.emplace_back(uri);
    pointedAtUntil_ = clock_() + ChosenFromMenuUs;
}

bool UserGesture::PointsAt(const char* uri) const
{
    return uri && clock_() < pointedAtUntil_ && std::find(pointedAt_.begin(), pointedAt_.end(), uri) != pointedAt_.end();
}

bool UserGesture::TakePointedAt(const char* uri)
{
    const auto found = uri ? std::find(pointedAt_.begin(), pointedAt_.end(), uri) : pointedAt_.end();
    if (found == pointedAt_.end() || clock_() >= pointedAtUntil_)
        return false;
    pointedAt_.erase(found);
    return true;
}

bool UserGesture::TakeFileAnswer(const char* uri)
{
    // The address is not compared with started_, since a redirect may have changed it.
    if (started_.empty() || !uri)
        return false;
    started_.clear();
    fileAnswer_ = uri;
    return true;
}

bool UserGesture::TakeDownload(const char* uri)
{
    if (uri && !fileAnswer_.empty() && fileAnswer_ == uri) {
        fileAnswer_.clear();
        return true;
    }
    // A pointed-at address is tried first, and a match leaves started_ unspent. Otherwise started_
    // is spent whatever its address.
    return TakePointedAt(uri) || !std::exchange(started_, {}).empty();
}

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
    return !landed.empty() && !asking.empty() && (has(landed, asking.front()) || has(asking, landed.front()));
}

} // namespace

void UserGesture::Press()
{
    pressedAt_ = clock_();
    landedIn_.clear();
    std::fill(std::begin(spent_), std::end(spent_), false);
    touched_ = true;
    dialogs_ = 0;
}

void UserGesture::Answer()
{
    touched_ = true;
    dialogs_ = 0;
}

void UserGesture::NewPage()
{
    pressedAt_ = 0;
    landedIn_.clear();
    printing_.clear();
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
    case Request::Desktop:
        break;
    }
    static_assert(static_cast<int>(Request::Desktop) == 0 && static_cast<int>(Request::OptionMenu) == 2);
    bool& spent = spent_[static_cast<int>(request)];
    const bool allowed = pressedAt_ && !spent && clock_() - pressedAt_ < lifetime && where;
    spent = true;
    return allowed;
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
    return TakePointedAt(uri) || !std::exchange(started_, {}).empty();
}

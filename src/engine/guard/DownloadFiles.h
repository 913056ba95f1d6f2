#pragma once

#include <string>
#include <vector>

// The downloads' files on disk: the names they are saved under, and the
// journal of what is on its way. Part of the engine module.

// The user's download folder (XDG's, else ~/Downloads).
std::string DownloadFolder();

// The name a file is saved under: the last part of `suggested` (the name the
// page gave), with no leading dots, and control characters and those that
// reorder the text around them replaced; "download" if nothing is left.
std::string SafeFileName(const char* suggested);

// A path in `folder` for a file named `name` where no file is: the name
// itself, else "name (1).ext", "name (2).ext", and so on; each cut to 244
// bytes, where longer, at the end of its stem (with the engine's
// ".wkdownload", 255 bytes).
std::string FreePath(const std::string& folder, const std::string& name);

// What a pane has on its way, written down in a journal of its own in the
// program's data folder, locked while the program runs, and removed with it:
// what a run that was killed left half-written is removed at the next start
// (RemoveHalfWrittenDownloads).
class DownloadJournal {
public:
    DownloadJournal() = default;
    ~DownloadJournal();
    DownloadJournal(const DownloadJournal&) = delete;
    DownloadJournal& operator=(const DownloadJournal&) = delete;

    // Writes down the paths of the files now on their way.
    void Write(const std::vector<std::string>& paths);

private:
    int file_ = -1;  // open and locked, once a file was on its way
    std::string path_;
};

// Removes what an earlier run of the program left half-written in the
// download folder, as its journal says: the empty file under the page's name
// and the engine's NAME.wkdownload beside it; says so in one line on standard
// error. A run that is still going keeps its own; nothing else is touched.
void RemoveHalfWrittenDownloads();

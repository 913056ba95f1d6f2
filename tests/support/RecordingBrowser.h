#pragma once

#include <string>
#include <vector>

// Registers record-browser as the desktop's default web browser, in private
// XDG data and configuration folders, and reads back what it was handed.
// Construct it before anything reads the XDG folders (before the toolkit starts).
class RecordingBrowser {
public:
    RecordingBrowser();
    ~RecordingBrowser();
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // The addresses opened so far, in order.
    std::vector<std::string> Opened() const;
    // The start-up notification that each of them was opened with ("" for none).
    std::vector<std::string> StartupIds() const;
    // Runs the main loop until `count` addresses have been opened in all.
    bool WaitForCount(std::size_t count) const;
    // The desktop's download folder (made by the first file saved there).
    std::string DownloadFolder() const { return folder_ + "/Downloads"; }

private:
    std::string folder_;
    std::string log_;
};

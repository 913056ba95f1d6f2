#include "RecordingBrowser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Loop.h"

RecordingBrowser::RecordingBrowser()
{
    char pattern[] = "/tmp/korvane-desktop-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create the desktop folders");
    folder_ = pattern;
    log_ = folder_ + "/opened.log";
    const auto data = std::filesystem::path(folder_) / "data";
    const auto config = std::filesystem::path(folder_) / "config";
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);

    std::ofstream(data / "applications" / "korvane-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recording browser\n"
        << "Exec=" << KORVANE_TEST_SUPPORT_DIR << "/record-browser %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=korvane-test-browser.desktop\n"
        << "x-scheme-handler/https=korvane-test-browser.desktop\n";
    std::ofstream(log_).flush();

    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    setenv("KORVANE_BROWSER_LOG", log_.c_str(), 1);
}

RecordingBrowser::~RecordingBrowser()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> RecordingBrowser::Opened() const
{
    std::vector<std::string> opened;
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);)
        opened.push_back(line);
    return opened;
}

bool RecordingBrowser::WaitForCount(std::size_t count) const
{
    return RunLoopUntil([&] { return Opened().size() >= count; });
}

/*
 * Runs site.py as a child process and follows it through one temporary log file: first a READY
 * line with the TLS port, then tab-separated request lines. The constructor returns only once the
 * READY line is there. Requests(), and through it Count() and WaitFor(), parses the whole log
 * again on each call. The destructor stops the child and removes the log.
 */
#include "TestSite.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "Loop.h"

#ifndef KORVANE_TEST_SUPPORT_DIR
#error "KORVANE_TEST_SUPPORT_DIR must name the folder of site.py"
#endif

TestSite::TestSite(int port)
{
    char pattern[] = "/tmp/korvane-site-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        throw std::runtime_error("cannot create the site's log");
    close(fd);
    log_ = pattern;

    const std::string script = std::string(KORVANE_TEST_SUPPORT_DIR) + "/site.py";
    const std::string portText = std::to_string(port);
    pid_ = fork();
    if (pid_ == 0) {
        execlp("python3", "python3", script.c_str(), portText.c_str(), log_.c_str(), nullptr);
        // Reached only if execlp failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    const bool ready = RunLoopUntil([this] {
        std::ifstream log(log_);
        std::string word;
        return log >> word >> tlsPort_ && word == "READY";
    });
    if (!ready)
        throw std::runtime_error("the local site did not start on port " + portText);
}

TestSite::~TestSite()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child, so no zombie stays and the site has ended before its log goes.
        waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
}

std::vector<TestSite::Request> TestSite::Requests() const
{
    std::vector<Request> requests;
    std::ifstream log(log_);
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        Request request;
        // A line counts only with its first three fields; the later three may be missing and stay
        // empty.
        if (std::getline(fields, request.method, '\t') && std::getline(fields, request.target, '\t') &&
            std::getline(fields, request.host, '\t')) {
            std::getline(fields, request.headerNames, '\t');
            std::getline(fields, request.cookie, '\t');
            std::getline(fields, request.body, '\t');
            requests.push_back(request);
        }
    }
    return requests;
}

int TestSite::Count(const std::string& target) const
{
    int count = 0;
    for (const auto& request : Requests())
        count += request.target == target;
    return count;
}

bool TestSite::WaitFor(const std::string& target, int times) const
{
    return RunLoopUntil([&] { return Count(target) >= times; });
}

#pragma once

#include <string>

// Standard error, at the level of its file descriptor, goes to a file of its
// own from construction until Take(): what this process writes there, and what
// the processes it starts meanwhile (such as the engine's) write all their
// life. For a test that provokes a warning on purpose: it checks what came
// instead of letting it through to the suite's output. If the test has failed
// by then, the text is passed on too, for the reader of the failure.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Stops capturing and returns what came so far.
    std::string Take();

private:
    int saved_ = -1;
    int file_ = -1;
};

/*
 * Swaps file descriptor 2 for a temporary file and restores it in Take(), which the destructor
 * calls if nobody has.
 */
#include "Stderr.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

CapturedStderr::CapturedStderr()
{
    char name[] = "/tmp/korvane-stderr-XXXXXX";
    file_ = mkstemp(name);
    if (file_ < 0)
        throw std::runtime_error("cannot make a file for standard error");
    unlink(name);
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(file_, STDERR_FILENO);
}

CapturedStderr::~CapturedStderr()
{
    if (saved_ >= 0)
        Take();
    close(file_);
}

std::string CapturedStderr::Take()
{
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[4096];
    ssize_t got;
    // pread takes its own offset, so reading starts at 0 although the shared file position stands
    // after the last write.
    for (off_t at = 0; (got = pread(file_, buffer, sizeof buffer, at)) > 0; at += got)
        text.append(buffer, got);
    if (testing::Test::HasFailure())
        fprintf(stderr, "%s", text.c_str());
    return text;
}

#pragma once

#include <string>

#include "RecordingBrowser.h"
#include "platform/Form.h"
#include "TestSite.h"

// What every window test runs against: the local site and the recording
// default browser, set up once by the test program's main.
TestSite& Site();
RecordingBrowser& Browser();

// The start page's request target, as the site logs it.
inline const std::string startTarget = std::string(TEST_START_PAGE).substr(std::string(TEST_START_PAGE).find("/r/"));

// Shows `form` and runs the main loop until it is on screen and settled.
void ShowAndWait(TForm& form);

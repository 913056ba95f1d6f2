#pragma once

#include "RecordingBrowser.h"
#include "platform/Form.h"
#include "TestSite.h"

// What every window test runs against: the local site and the recording
// default browser, set up once by the test program's main.
TestSite& Site();
RecordingBrowser& Browser();

// Shows `form` and runs the main loop until it is on screen and settled.
void ShowAndWait(TForm& form);

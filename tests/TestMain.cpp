#include <gtest/gtest.h>

#include "Loop.h"
#include "TestEnvironment.h"
#include "Application.h"

namespace {
TestSite* site;
RecordingBrowser* browser;
} // namespace

TestSite& Site() { return *site; }
RecordingBrowser& Browser() { return *browser; }

void ShowAndWait(TForm& form)
{
    form.Show();
    // A failed assertion leaves this function only; the calling test goes on.
    ASSERT_TRUE(RunLoopUntil([&] { return form.Window().get_mapped(); }));
    RunLoopFor(std::chrono::milliseconds(200));
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();  // lists the cases: no display, no site
    RecordingBrowser recordingBrowser;  // before the toolkit reads the XDG folders
    browser = &recordingBrowser;
    Application->Initialize();
    TestSite localSite(TEST_PORT);
    site = &localSite;
    return RUN_ALL_TESTS();
}

#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "Loop.h"
#include "TestEnvironment.h"
#include "Unit1.h"
#include "WebBrowser.h"

// Whether the pane's engine is up and its page has finished loading.
inline bool PaneSettled(const TCppWebBrowser& pane)
{
    WebKitWebView* view = pane.View();
    return view && !webkit_web_view_is_loading(view);
}

// The main window shown, with its start page loaded.
class ShownWindow : public testing::Test {
protected:
    void SetUp() override
    {
        form.DoCreate();
        ShowAndWait(form);
        ASSERT_TRUE(WaitUntilLoaded());
    }

    bool WaitUntilLoaded() { return RunLoopUntil([&] { return PaneSettled(*form.CppWebBrowser1); }); }

    TForm1 form;
};

#include <gtest/gtest.h>

#include "platform/TextRules.h"

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(ApplicationTitle, IsTheFileNameUpToTheFirstFullStopWithTheRestInLowerCase)
{
    const TitleCase cases[] = {
        {"/usr/bin/korvane", "korvane"},
        {"korvane", "korvane"},
        {"/opt/KORVANE", "Korvane"},
        {"/opt/kORVANE.exe", "korvane"},
        {"/home/u/Kor.Va.Ne", "Kor"},
        {"/tmp/a.b/Korvane-Test_2.bin", "Korvane-test_2"},
        {"/tmp/.hidden", ""},
        {"/tmp/ÉCRAN.bin", "Écran"},
        {"/tmp/改地址IP", "改地址ip"},
        {"/usr/bin/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

struct StopCase {
    const char* message;
    const char* shown;
};

TEST(WithFullStop, AddsOneWhenTheLastByteSortsAfterAFullStop)
{
    const StopCase cases[] = {
        {"", ""},
        {"Failed", "Failed."},
        {"Error 42", "Error 42."},
        {"Reason:", "Reason:."},
        {"Really?", "Really?."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(see log)", "(see log)"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"trailing ", "trailing "},
        {"a/", "a/."},
        {"无法打开", "无法打开."},
        {"地址：", "地址：."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFullStop(c.message), c.shown) << '"' << c.message << '"';
}

} // namespace

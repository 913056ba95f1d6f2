/*
 * Checks the program's rules for text, numbers and addresses by calling plain functions with fixed
 * inputs, so no window, main loop or web site takes part. Most tests walk a table whose rows pair
 * an input with the exact result expected, and the two address predicates use one list for true
 * and one for false. The checks are EXPECT ones and print their input, so a failing row is named
 * and the rows after it still run. No test leaves state for another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Address.h"
#include "Scaling.h"
#include "ErrorBox.h"
#include "TextRules.h"

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(ApplicationTitle, IsTheFileNameUpToTheFirstFullStopWithTheRestInLowerCase)
{
    // Only the part after the last slash counts, so the full stop in the folder a.b cuts nothing,
    // and a path ending in a slash gives an empty title. The first character keeps its case while
    // the rest is lowered, beyond ASCII too: kORVANE becomes korvane, but ÉCRAN becomes Écran.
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
    // The full stop is byte 0x2E. A slash (0x2F) or colon (0x3A) sorts after it and gets one
    // added; a space, '!', ')', ',' or '-' sorts before it and does not. Bytes must compare as
    // unsigned: the last byte of a Chinese character is 0x80 or more, which a signed char would
    // make negative. Empty text stays empty.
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

TEST(MulDiv, RoundsToTheNearestWithHalvesAwayFromZero)
{
    struct Case {
        int value, numerator, denominator, result;
    };
    // 11 x 144 / 96 is 16.5 and gives 17, and -13 / 2 is -6.5 and gives -7, so adding a half and
    // rounding down would fail on the negative rows.
    const Case cases[] = {
        {496, 13, 13, 496}, {11, 120, 96, 14},   {11, 144, 96, 17},  {-8, 16, 13, -10},
        {-8, 20, 13, -12},  {13, 1, 2, 7},       {-13, 1, 2, -7},    {1209, 120, 96, 1511},
        {505, 144, 96, 758}, {8, 96, 72, 11},    {0, 7, 3, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.result)
            << c.value << " x " << c.numerator << " / " << c.denominator;
    }
    // The product is 3000000000, beyond a 32-bit int, though the quotient fits one.
    EXPECT_EQ(MulDiv(300000000, 10, 20), 150000000) << "no overflow in the product";
}

TEST(ScaleRect, ScalesTheEdgesAndTakesTheSizeFromThem)
{
    struct Case {
        Rect rect;
        int numerator, denominator;
        Rect scaled;
    };
    // The size is the difference of the rounded edges, not the rounded size. At 16/13 the left
    // edge 496 goes to 610 and the right edge 553 to 681, so the width is 71, where scaling 57
    // alone would give 70.
    const Case cases[] = {
        {{496, 16, 57, 13}, 13, 13, {496, 16, 57, 13}},          // ratio 1: unchanged
        {{496, 16, 57, 13}, 16, 13, {610, 20, 71, 16}},          // larger
        {{496, 16, 57, 13}, 10, 13, {382, 12, 43, 10}},          // smaller
        {{-8, 128, 1209, 505}, 16, 13, {-10, 158, 1488, 621}},   // negative left edge
        {{-8, 128, 1209, 505}, 10, 13, {-6, 98, 930, 389}},
        {{13, 13, 13, 13}, 1, 2, {7, 7, 6, 6}},                  // halves away from zero: 6.5 -> 7
        {{1, 1, 2, 2}, 3, 2, {2, 2, 3, 3}},                      // 1.5 -> 2, 4.5 -> 5
    };
    for (const auto& c : cases) {
        const Rect r = ScaleRect(c.rect, c.numerator, c.denominator);
        EXPECT_EQ(r, c.scaled) << c.rect.left << "," << c.rect.top << " " << c.rect.width << "x" << c.rect.height
                               << " by " << c.numerator << "/" << c.denominator << " gave " << r.left << ","
                               << r.top << " " << r.width << "x" << r.height;
    }
}

TEST(WindowFontPixels, FollowsTheDensityUnlessTheDefaultFontMatches)
{
    struct Case {
        double dpi;
        int pixels;
    };
    // The other rows are 11 x dpi / 96, rounded. 110 dpi tells the two rules apart: 12.6 gives 13,
    // while 8 points would be 12.2 and give 12.
    const Case cases[] = {
        {96, 11}, {97, 11}, {100, 11},  // 8 points come to 11 pixels: the font is the default one
        {120, 14}, {144, 17}, {192, 22}, {72, 8}, {110, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowFontPixels(11, c.dpi), c.pixels) << c.dpi << " dpi";
}

TEST(AddressForLoading, ReadsATypedAddressAsABrowsersAddressBarDoes)
{
    struct Case {
        const char* typed;
        const char* loaded;
    };
    const Case cases[] = {
        {"http://www.example.com/", "http://www.example.com/"},
        {"  http://www.example.com/ \t\n", "http://www.example.com/"},
        {"www.example.com", "http://www.example.com"},
        {" example.com/a b ", "http://example.com/a b"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"127.0.0.1:47311", "http://127.0.0.1:47311"},
        {"localhost:8080?q=1", "http://localhost:8080?q=1"},
        {"HTTPS://Example.com/", "HTTPS://Example.com/"},
        {"about:blank", "about:blank"},
        // A typed script would run in the shown page's origin: it loads nothing.
        {"javascript:void(0)", ""},
        {" JavaScript:alert(document.cookie)", ""},
        {"jAvAsCrIpT:x", ""},
        {"javascript-x:y", "javascript-x:y"},
        {"file:///etc/hosts", "file:///etc/hosts"},
        {"view-source:http://a/", "view-source:http://a/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"网址.中国/路径", "http://网址.中国/路径"},
        {"", ""},
        {" \t ", ""},
        {"://", "http://://"},
        {"1abc:x", "http://1abc:x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressForLoading(c.typed), c.loaded) << '"' << c.typed << '"';
}

TEST(IsWebAddress, TakesHttpAndHttpsOnly)
{
    for (const char* address : {"http://a/", "https://a/", "HTTP://A/", "HtTpS://a"})
        EXPECT_TRUE(IsWebAddress(address)) << address;
    // Nothing is trimmed here, unlike in AddressForLoading, so a leading space is enough to fail.
    for (const char* address : {"", "file:///etc/passwd", "javascript:alert(1)", "about:blank", "ftp://a/",
                                "httpx://a", "http:/a", " http://a/", "data:text/html,x", "smb://host/share"})
        EXPECT_FALSE(IsWebAddress(address)) << address;
}

TEST(IsOnRefusedPort, TakesWebAddressesOnBadPortsOnly)
{
    for (const char* address : {"http://127.0.0.1:1/", "https://a:25/x", "http://a:0", "HTTP://a:10080/?q", "http://[::1]:6667/"})
        EXPECT_TRUE(IsOnRefusedPort(address)) << address;
    // Ports 2 and 10081 sit right beside refused ones. A port that is out of range or no number
    // does not count as refused, nor does port 21 under ftp.
    for (const char* address : {"http://a/", "https://a:443/", "http://a:8080/", "http://a:2/", "http://a:10081/",
                                "ftp://a:21/", "about:blank", "http://a:99999/", "http://a:x/", ""})
        EXPECT_FALSE(IsOnRefusedPort(address)) << address;
}

TEST(ShortAddress, KeepsUpTo200CharactersAndCutsALongerOneAtAHundred)
{
    const std::string chinese = "http://例子.测试/" + std::string(190, 'a');  // 203 characters, more bytes
    // The cut counts characters, not bytes: the Chinese address starts with 13 characters, which
    // leaves 87 of the hundred for the letters.
    const struct {
        std::string address;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"http://a/", "http://a/"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(100, 'a') + "… (201 characters)"},
        {"http://a/?" + std::string(3 << 20, 'a'), "http://a/?" + std::string(90, 'a') + "… (3145738 characters)"},
        {chinese, "http://例子.测试/" + std::string(87, 'a') + "… (203 characters)"},
        {std::string(300, '\xff'), std::string(100, '\xff') + "… (300 characters)"},  // not UTF-8: by bytes
    };
    // The failure message takes just the first 40 bytes, as one row is over three million
    // characters long.
    for (const auto& c : cases)
        EXPECT_EQ(ShortAddress(c.address), c.shown) << c.address.substr(0, 40);
}

} // namespace

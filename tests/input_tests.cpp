// The main window driven with real X input: the link texts and the keyboard.

#include <gtest/gtest.h>

#include <set>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Input.h"
#include "Loop.h"
#include "Pane.h"
#include "TestEnvironment.h"
#include "Unit1.h"

using namespace std::chrono_literals;

namespace {

const std::string startPage = TEST_START_PAGE;
const std::string helpLink = TEST_HELP_LINK;

// The control's name in the layout, or what else the widget is.
std::string NameOf(Gtk::Widget* widget)
{
    if (!widget)
        return "nothing";
    const gchar* name = gtk_buildable_get_name(GTK_BUILDABLE(widget->gobj()));
    return name ? name : G_OBJECT_TYPE_NAME(widget->gobj());
}

// The window shown, its start page loaded, and nothing opened yet in this test.
class InputTest : public ShownWindow {
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        // The recording browser lasts for the whole program, so the count taken here marks where
        // this test's own addresses begin.
        opened = Browser().Opened().size();
    }

    // Copies what follows the first `opened` entries: with 4 recorded at SetUp and 7 now, the last
    // 3. The list must not have shrunk in between, or the range would start past its end.
    std::vector<std::string> OpenedSince() const
    {
        const auto all = Browser().Opened();
        return {all.begin() + static_cast<long>(opened), all.end()};
    }

    Gtk::Widget* Focused() { return form.Window().get_focus(); }

    // The focus lands on the view inside the pane, not on the event box, so the question is
    // whether the pane is an ancestor. A widget does not count as its own ancestor.
    bool PaneHasFocus()
    {
        Gtk::Widget* focus = Focused();
        return focus && focus->is_ancestor(*form.CppWebBrowser1);
    }

    std::size_t opened = 0;
};

using LinkTest = InputTest;

TEST_F(LinkTest, EachClickOpensItsAddressOnceAndLeavesTheWindowAsItWas)
{
    const Glib::ustring address = form.Edit2->get_text();
    // A known place for the focus, so that the last check can tell whether a click on a label took
    // it away.
    form.Button1->grab_focus();

    Click(*form.Label3);
    ASSERT_TRUE(Browser().WaitForCount(opened + 1));
    RunLoopFor(600ms);  // longer than a double-click
    Click(*form.Label4);
    ASSERT_TRUE(Browser().WaitForCount(opened + 2));
    RunLoopFor(600ms);
    Click(*form.Label4);
    ASSERT_TRUE(Browser().WaitForCount(opened + 3));
    RunLoopFor(500ms);

    EXPECT_EQ(OpenedSince(), (std::vector<std::string>{helpLink, startPage, startPage}));
    // Each started as the desktop starts a program for the user's click, so
    // that it comes to the front: with a start-up notification of its own,
    // stamped with the click's time.
    const auto ids = Browser().StartupIds();
    // One id for each address since the program started; only with equal lengths does the offset
    // `opened` cut both lists at the same launch.
    ASSERT_EQ(ids.size(), Browser().Opened().size());
    // The set drops repeats, so a size of 3 means that no two of the three launches shared an id.
    const std::set<std::string> distinct(ids.begin() + static_cast<long>(opened), ids.end());
    EXPECT_EQ(distinct.size(), 3u);
    // An id with _TIME0 carries no click time. A real timestamp does not begin with 0, so the
    // second search turns away only the unstamped ones.
    for (const std::string& id : distinct)
        EXPECT_TRUE(id.find("_TIME") != std::string::npos && id.find("_TIME0") == std::string::npos) << id;
    EXPECT_EQ(webkit_web_view_get_uri(form.CppWebBrowser1->View()), startPage) << "the pane keeps its page";
    EXPECT_EQ(form.Edit2->get_text(), address);
    EXPECT_EQ(Focused(), form.Button1) << "the labels never take the focus";
}

TEST_F(LinkTest, OnlyALeftPressAndReleaseInsideTheLabelCounts)
{
    struct Case {
        const char* what;
        std::function<void()> gesture;
        // The addresses the gesture alone must open, without the closing click that the loop adds.
        int opens;
    };
    const Case cases[] = {
        {"press inside, release outside",
         [&] {
             PointAt(*form.Label3, 10, 10);
             PressButton();
             // The button is still down, so X sends the release to the window that was pressed;
             // the pointer's position is what makes it not count.
             PointAt(*form.Button1);
             ReleaseButton();
         },
         0},
        {"press outside, release inside",
         [&] {
             PointAt(*form.Button1);
             PressButton();
             PointAt(*form.Label3, 10, 10);
             ReleaseButton();
         },
         0},
        {"right button", [&] { Click(*form.Label3, 3); }, 0},
        {"middle button", [&] { Click(*form.Label4, 2); }, 0},
        {"double click",
         [&] {
             PointAt(*form.Label3, 10, 10);
             PressButton();
             ReleaseButton();
             PressButton();
             ReleaseButton();
         },
         1},
        {"triple click: a click, a double-click and a click",
         [&] {
             PointAt(*form.Label3, 10, 10);
             // The second press of the three falls to the double-click and opens nothing; the
             // first and the third count, which makes 2.
             for (int press = 0; press < 3; ++press) {
                 PressButton();
                 ReleaseButton();
             }
         },
         2},
        {"press inside, out and back in, release inside",
         [&] {
             PointAt(*form.Label4, 10, 10);
             PressButton();
             PointAt(*form.Button1);
             // Back inside at another point than the press: leaving the label in between, or
             // releasing elsewhere in it, must not spoil the click.
             PointAt(*form.Label4, 300, 20);
             ReleaseButton();
         },
         1},
        {"right of the end of the text", [&] { Click(*form.Label3, 1, 430, 30); }, 1},
        {"the bottom-right corner of the second text", [&] { Click(*form.Label4, 1, 440, 32); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case counts from here, so one that opens too much does not upset the next.
        const auto before = Browser().Opened().size();
        c.gesture();
        // Longer than a double-click, so that the closing click is not taken for a part of the
        // gesture.
        RunLoopFor(600ms);
        // A click that counts after it shows that anything the gesture opened has arrived.
        Click(*form.Label4, 1, 5, 5);
        // For the triple click this waits for before + 3: two from the gesture and one from the
        // closing click. A gesture that opens nothing still gives something to wait for.
        ASSERT_TRUE(Browser().WaitForCount(before + c.opens + 1));
        // The wait above ends as soon as the count is reached; this pause lets a surplus address
        // arrive before the exact comparison, and keeps the next case's first press from pairing
        // with the closing click.
        RunLoopFor(600ms);
        EXPECT_EQ(Browser().Opened().size(), before + c.opens + 1);
    }
}

// The cursor shown is that of the innermost window under the pointer that sets one.
GdkCursor* CursorUnderThePointer()
{
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // A window without a cursor of its own shows its parent's, hence the walk outwards. The result
    // is null when no window on the way sets one, or when the pointer is over none of the
    // program's windows.
    for (GdkWindow* window = gdk_device_get_window_at_position(pointer, nullptr, nullptr); window;
         window = gdk_window_get_parent(window))
        if (GdkCursor* cursor = gdk_window_get_cursor(window))
            return cursor;
    return nullptr;
}

TEST_F(LinkTest, ThePointerIsAHandOverTheLinkTextsOnly)
{
    // Compared by pointer below, which relies on the display handing out the same object for the
    // same cursor name. The reference is this test's to release.
    GdkCursor* hand = gdk_cursor_new_from_name(gdk_display_get_default(), "pointer");
    ASSERT_NE(hand, nullptr);
    struct Case {
        Gtk::Widget* control;
        int x, y;
        bool hand;
    };
    // The points lie close to the edges of the texts. On Label3, y 32 still belongs to the link
    // and 34 does not; on Label4, x 442 and y 33 are already outside, while the click test above
    // still opens at 440,32.
    const Case cases[] = {
        {form.Label3, 1, 1, true},    {form.Label3, 432, 32, true}, {form.Label4, 220, 16, true},
        {form.Label1, 5, 5, false},   {form.Button1, 5, 5, false},  {form.Label3, 10, 34, false},
        {form.Label4, 442, 10, false}, {form.Label4, 10, 33, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NameOf(c.control) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        PointAt(*c.control, c.x, c.y);
        // Both sides are yes or no, so the same wait serves points where no hand is due: after
        // Label4 at 220,16, the hand has up to a second to go away over Label1.
        EXPECT_TRUE(RunLoopUntil([&] { return (CursorUnderThePointer() == hand) == c.hand; }, 1s));
    }
    // Reached even when a point fails, since the loop uses only EXPECT checks, which do not leave
    // the test.
    g_object_unref(hand);
}

TEST_F(LinkTest, AScreenReaderSeesEveryControlAndCanFollowTheLinks)
{
    struct Row {
        Gtk::Widget* control;
        AtkRole role;
        const char* name;
    };
    const Row table[] = {
        {form.Label1, ATK_ROLE_LABEL, "MAC："},
        {form.Label2, ATK_ROLE_LABEL, "请输入网址"},
        {form.Label3, ATK_ROLE_LINK, "在网络中需要高手帮助？  点击查看"},
        {form.Label4, ATK_ROLE_LINK, "想做稳定长久的网赚项目？ 点击查看"},
        {form.Edit1, ATK_ROLE_TEXT, "MAC："},
        {form.Edit2, ATK_ROLE_TEXT, "请输入网址"},
        {form.CheckBox1, ATK_ROLE_CHECK_BOX, "是否使用代理IP"},
        {form.CheckBox5, ATK_ROLE_CHECK_BOX, "随机更换"},
        {form.Button1, ATK_ROLE_PUSH_BUTTON, "启动"},
        {form.Button3, ATK_ROLE_PUSH_BUTTON, "进入"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        AtkObject* accessible = row.control->get_accessible()->gobj();
        EXPECT_EQ(atk_object_get_role(accessible), row.role);
        EXPECT_STREQ(atk_object_get_name(accessible), row.name);
        // An accessible object without the action interface counts as having 0 actions; casting it
        // regardless would give a warning instead of a number.
        const int actions = ATK_IS_ACTION(accessible) ? atk_action_get_n_actions(ATK_ACTION(accessible)) : 0;
        // The edit boxes are left out: how many actions they offer is not judged here. For the
        // others the count must be above 0 except on a plain label.
        if (row.role != ATK_ROLE_TEXT) {
            EXPECT_EQ(actions > 0, row.role != ATK_ROLE_LABEL) << "only links, buttons and check boxes act";
        }
    }

    AtkObject* box = form.CheckBox2->get_accessible()->gobj();
    form.CheckBox2->set_active(true);
    // The set returned belongs to the caller. It is asked for after set_active, so that it
    // describes the box as checked.
    AtkStateSet* states = atk_object_ref_state_set(box);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_CHECKED));
    g_object_unref(states);

    for (auto [label, address] : {std::pair{form.Label3, helpLink}, std::pair{form.Label4, startPage}}) {
        AtkAction* link = ATK_ACTION(label->get_accessible()->gobj());
        EXPECT_STREQ(atk_action_get_name(link, 0), "click");
        const auto before = Browser().Opened().size();
        ASSERT_TRUE(atk_action_do_action(link, 0));
        // The last address recorded is this label's only once the count has gone up; read earlier,
        // back() could still be that of the link before.
        ASSERT_TRUE(Browser().WaitForCount(before + 1));
        EXPECT_EQ(Browser().Opened().back(), address);
    }
}

TEST_F(InputTest, TheFocusStartsInTheMacBoxAndComesBackAfterAnotherWindow)
{
    EXPECT_EQ(Focused(), form.Edit1);

    // Not the box where the focus starts: a window that merely began afresh in Edit1 on its return
    // would fail the last check.
    form.Button2->grab_focus();
    Gtk::Window other;
    other.set_default_size(200, 100);
    other.show();
    other.present();
    // Waits until the form has really lost its active state; otherwise the later wait for it to be
    // active could be met before anything had changed.
    ASSERT_TRUE(RunLoopUntil([&] { return other.is_active() && !form.Window().is_active(); }, 5s));
    other.hide();
    form.Window().present();
    ASSERT_TRUE(RunLoopUntil([&] { return form.Window().is_active(); }, 5s));
    EXPECT_EQ(Focused(), form.Button2);
}

TEST_F(InputTest, KeysMoveTheFocusInTabOrder)
{
    constexpr unsigned None = 0;
    struct Case {
        Gtk::Widget* from;
        unsigned key;
        unsigned modifier;
        Gtk::Widget* to;  // nullptr: the web pane
    };
    // The rows follow one ring: Edit1, check boxes 1 to 4, Button1, Button2, CheckBox5, the pane,
    // Edit2, Button3 and back to Edit1. From buttons and check boxes, Right and Down go forwards
    // and Left and Up backwards. In the edit boxes the arrows leave the focus alone, and so does
    // Ctrl+Tab in both rows that try it.
    const Case cases[] = {
        {form.Edit1, GDK_KEY_Tab, None, form.CheckBox1},
        {form.CheckBox4, GDK_KEY_Tab, None, form.Button1},
        {form.Button2, GDK_KEY_Tab, None, form.CheckBox5},
        {form.CheckBox5, GDK_KEY_Tab, None, nullptr},
        {form.Edit2, GDK_KEY_Tab, None, form.Button3},
        {form.Button3, GDK_KEY_Tab, None, form.Edit1},
        {form.Edit1, GDK_KEY_Tab, GDK_KEY_Shift_L, form.Button3},
        {form.Edit2, GDK_KEY_Tab, GDK_KEY_Shift_L, nullptr},
        {form.Button1, GDK_KEY_Tab, GDK_KEY_Shift_L, form.CheckBox4},
        {form.CheckBox1, GDK_KEY_Tab, GDK_KEY_Control_L, form.CheckBox1},
        {form.Edit2, GDK_KEY_Tab, GDK_KEY_Control_L, form.Edit2},
        {form.Button1, GDK_KEY_Right, None, form.Button2},
        {form.Button1, GDK_KEY_Down, None, form.Button2},
        {form.Button1, GDK_KEY_Left, None, form.CheckBox4},
        {form.Button1, GDK_KEY_Up, None, form.CheckBox4},
        {form.CheckBox1, GDK_KEY_Left, None, form.Edit1},
        {form.CheckBox1, GDK_KEY_Up, None, form.Edit1},
        {form.CheckBox1, GDK_KEY_Right, None, form.CheckBox2},
        {form.CheckBox3, GDK_KEY_Down, None, form.CheckBox4},
        {form.CheckBox5, GDK_KEY_Right, None, nullptr},
        {form.Button3, GDK_KEY_Right, None, form.Edit1},
        {form.Button3, GDK_KEY_Left, None, form.Edit2},
        {form.Edit1, GDK_KEY_Left, None, form.Edit1},
        {form.Edit1, GDK_KEY_Right, None, form.Edit1},
        {form.Edit1, GDK_KEY_Up, None, form.Edit1},
        {form.Edit1, GDK_KEY_Down, None, form.Edit1},
        {form.Edit2, GDK_KEY_Down, None, form.Edit2},
        {form.Edit2, GDK_KEY_Right, None, form.Edit2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(gdk_keyval_name(c.key)) + " with modifier " + std::to_string(c.modifier) +
                     " from " + NameOf(c.from));
        // Each row sets its own starting point, so no row depends on where the one before ended.
        c.from->grab_focus();
        RunLoopFor(50ms);
        // Without this check, a row could pass because the focus was already on its target before
        // the key was pressed.
        ASSERT_EQ(Focused(), c.from);
        if (c.modifier)
            PressKey(c.key, {c.modifier});
        else
            PressKey(c.key);
        // A null target cannot be compared with a widget of the form, so the pane is asked
        // instead, and given up to two seconds to take the focus.
        if (c.to)
            EXPECT_EQ(Focused(), c.to) << "the focus is on " << NameOf(Focused());
        else
            EXPECT_TRUE(RunLoopUntil([&] { return PaneHasFocus(); }, 2s));
    }
}

TEST_F(InputTest, TabGoesThroughThePageAndThenLeavesThePane)
{
    const std::string page = "/two-fields";
    form.CppWebBrowser1->Navigate("http://127.0.0.1:" + std::to_string(TEST_PORT) + page);
    // The request comes first: asked straight after Navigate, the settled check could still be
    // answered for the page shown before.
    ASSERT_TRUE(Site().WaitFor(page));
    ASSERT_TRUE(RunLoopUntil([&] { return PaneSettled(*form.CppWebBrowser1); }));

    struct Case {
        Gtk::Widget* from;
        bool backwards;
        Gtk::Widget* leavesTo;
    };
    // The same trip in both directions: what Tab leaves to is where Shift+Tab enters from, and the
    // other way round.
    for (const auto& [from, backwards, leavesTo] : {Case{form.CheckBox5, false, form.Edit2},
                                                   Case{form.Edit2, true, form.CheckBox5}}) {
        // The init capture makes a plain copy, because before C++20 a lambda may not capture a
        // structured binding by name.
        const auto tab = [backwards = backwards] {
            if (backwards)
                PressKey(GDK_KEY_Tab, {GDK_KEY_Shift_L});
            else
                PressKey(GDK_KEY_Tab);
        };
        SCOPED_TRACE(NameOf(from));
        from->grab_focus();
        tab();
        ASSERT_TRUE(RunLoopUntil([&] { return PaneHasFocus(); }, 2s));
        int presses = 0;
        // The limit ends the loop when the page never lets the focus go; the comparison below then
        // fails and names the widget that holds it.
        while (PaneHasFocus() && presses < 10) {
            tab();
            // The page handles the key in another process, so the focus may leave the pane only a
            // moment later; asked at once, the loop would press Tab too often.
            RunLoopFor(100ms);
            ++presses;
        }
        EXPECT_EQ(Focused(), leavesTo) << "after " << presses << " presses the focus is on " << NameOf(Focused());
        // The Tab that enters the pane is not counted. If it lands on the first of two fields,
        // press 1 moves to the second and press 2 leaves, which gives 2; a pane that let go at the
        // first press would give 1.
        EXPECT_GE(presses, 2) << "the page's own fields took Tab first";
    }
}

TEST_F(InputTest, EnteringAnEditBoxWithTheKeyboardSelectsItsTextButClickingDoesNot)
{
    form.Edit1->set_text("00:1A:2B");
    int start = 0, end = 0;

    form.CheckBox1->grab_focus();
    // By the tab order, Left from CheckBox1 enters Edit1, so this covers entry by an arrow key;
    // Shift+Tab into Edit2 below covers entry by Tab.
    PressKey(GDK_KEY_Left);
    ASSERT_EQ(Focused(), form.Edit1);
    EXPECT_TRUE(form.Edit1->get_selection_bounds(start, end));
    // All 8 characters of "00:1A:2B", so the whole text is selected and not just a part.
    EXPECT_EQ(end - start, 8);

    form.Button3->grab_focus();
    PressKey(GDK_KEY_Tab, {GDK_KEY_Shift_L});
    ASSERT_EQ(Focused(), form.Edit2);
    EXPECT_TRUE(form.Edit2->get_selection_bounds(start, end));
    EXPECT_EQ(end - start, form.Edit2->get_text_length());

    form.Button1->grab_focus();
    Click(*form.Edit1);
    ASSERT_EQ(Focused(), form.Edit1);
    // False means that start and end coincide: the click leaves a cursor and no selection.
    EXPECT_FALSE(form.Edit1->get_selection_bounds(start, end));
}

TEST_F(InputTest, EnterAndSpaceClickTheFocusedButtonAndNothingElse)
{
    const std::string typed = "/typed-by-keyboard";
    const std::string address = "http://127.0.0.1:" + std::to_string(TEST_PORT) + typed;
    form.Edit2->set_text(address);

    // Enter and Esc in the edit boxes, and Enter on the option buttons, click nothing.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{form.Edit2, form.Edit1, form.Button1, form.Button2}) {
        control->grab_focus();
        PressKey(GDK_KEY_Return);
        PressKey(GDK_KEY_KP_Enter);
        PressKey(GDK_KEY_Escape);
    }
    RunLoopFor(1s);
    EXPECT_EQ(Site().Count(typed), 0);

    form.Button3->grab_focus();
    PressKey(GDK_KEY_Return);
    ASSERT_TRUE(Site().WaitFor(typed, 1));
    // The page the user asked for then has the keyboard, as after a browser's address bar.
    GtkWidget* view = GTK_WIDGET(form.CppWebBrowser1->View());
    ASSERT_TRUE(RunLoopUntil([&] { return Focused() && Focused()->gobj() == view; }, 10s));
    form.Button3->grab_focus();
    PressKey(GDK_KEY_space);
    ASSERT_TRUE(Site().WaitFor(typed, 2));
    RunLoopFor(500ms);
    EXPECT_EQ(Site().Count(typed), 2);
    EXPECT_TRUE(OpenedSince().empty());

    form.CheckBox2->grab_focus();
    PressKey(GDK_KEY_space);
    EXPECT_TRUE(form.CheckBox2->get_active());
}

} // namespace

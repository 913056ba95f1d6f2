// The main window and the application object, in the test process, on a real
// X display with the local site serving the start page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gdk/gdktestutils.h>
#include <webkit2/webkit2.h>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>

#include "Input.h"
#include "Loop.h"
#include "Pane.h"
#include "Stderr.h"
#include "TestEnvironment.h"
#include "Unit1.h"
#include "Application.h"
#include "Messages.h"
#include "Scaling.h"
#include "Shell.h"

using namespace std::chrono_literals;

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}


namespace {

struct ErrorBox {
    std::string text;
    std::string title;
    GtkMessageType type;
    bool onlyOk;
    bool modal;
    bool errorIcon;  // shows the theme's error icon
};

// Whether `dialog` shows an image of the icon theme's error icon.
bool ShowsErrorIcon(GtkMessageDialog* dialog)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* image = gtk_message_dialog_get_image(dialog);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!GTK_IS_IMAGE(image) || !gtk_widget_get_mapped(image) ||
        gtk_image_get_storage_type(GTK_IMAGE(image)) != GTK_IMAGE_GICON)
        return false;
    GIcon* icon = nullptr;
    gtk_image_get_gicon(GTK_IMAGE(image), &icon, nullptr);
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, 48, GTK_ICON_LOOKUP_USE_BUILTIN);
    const bool error = names && g_str_equal(names[0], "dialog-error") && found;
    g_clear_object(&found);
    return error;
}

// Runs `action`, answering with OK every message box that opens meanwhile, and
// returns what the boxes showed. Waits up to five seconds after `action` for
// `expected` boxes.
std::vector<ErrorBox> CaptureErrorBoxes(const std::function<void()>& action, std::size_t expected = 0)
{
    std::vector<ErrorBox> boxes;
    const guint watch = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* seen = static_cast<std::vector<ErrorBox>*>(data);
            GList* toplevels = gtk_window_list_toplevels();
            for (GList* it = toplevels; it; it = it->next) {
                if (!GTK_IS_MESSAGE_DIALOG(it->data) || !gtk_widget_get_mapped(GTK_WIDGET(it->data)))
                    continue;
                auto* dialog = GTK_DIALOG(it->data);
                gchar* text = nullptr;
                GtkMessageType type;
                g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
                const bool onlyOk = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK) &&
                                    !gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL) &&
                                    !gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CLOSE);
                seen->push_back({text ? text : "", gtk_window_get_title(GTK_WINDOW(dialog)), type, onlyOk,
                                 static_cast<bool>(gtk_window_get_modal(GTK_WINDOW(dialog))),
                                 ShowsErrorIcon(GTK_MESSAGE_DIALOG(dialog))});
                g_free(text);
                gtk_dialog_response(dialog, GTK_RESPONSE_OK);
            }
            g_list_free(toplevels);
            return G_SOURCE_CONTINUE;
        },
        &boxes);
    action();
    RunLoopUntil([&] { return boxes.size() >= expected; }, 5s);
    RunLoopFor(100ms);
    g_source_remove(watch);
    return boxes;
}

void ExpectOneErrorBox(const std::vector<ErrorBox>& boxes, const std::string& text)
{
    ASSERT_EQ(boxes.size(), 1u) << "expected one error box saying \"" << text << '"';
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].title, Application->Title());
    EXPECT_EQ(boxes[0].type, GTK_MESSAGE_ERROR);
    EXPECT_TRUE(boxes[0].onlyOk);
    EXPECT_TRUE(boxes[0].modal);
    EXPECT_TRUE(boxes[0].errorIcon);
}

struct Row {
    Gtk::Widget* control;
    const char* name;
    Rect rect;
    Glib::ustring text;
};

// The controls in creation order, with their rectangles at 96 dots per inch
// and a font whose "0" is 13 pixels high.
std::vector<Row> LayoutTable(TForm1& form)
{
    return {
        {form.Label1, "Label1", {496, 16, 57, 13}, "MAC："},
        {form.Label2, "Label2", {920, 8, 113, 13}, "请输入网址"},
        {form.Label3, "Label3", {16, 16, 433, 33}, "在网络中需要高手帮助？  点击查看"},
        {form.Label4, "Label4", {16, 72, 441, 33}, "想做稳定长久的网赚项目？ 点击查看"},
        {form.Edit1, "Edit1", {560, 12, 121, 21}, ""},
        {form.CheckBox1, "CheckBox1", {496, 48, 153, 17}, "是否使用代理IP"},
        {form.CheckBox2, "CheckBox2", {496, 80, 161, 17}, "是否启动爬行模式"},
        {form.CheckBox3, "CheckBox3", {496, 112, 169, 17}, "是否准备随时更改IP"},
        {form.CheckBox4, "CheckBox4", {696, 48, 185, 17}, "是否开启验证码识别功能"},
        {form.Button1, "Button1", {696, 104, 75, 25}, "启动"},
        {form.Button2, "Button2", {792, 104, 75, 25}, "停止"},
        {form.CheckBox5, "CheckBox5", {696, 80, 185, 17}, "随机更换"},
        {form.CppWebBrowser1, "CppWebBrowser1", {-8, 128, 1209, 505}, ""},
        {form.Edit2, "Edit2", {928, 40, 273, 21}, "http://localhost:" + std::to_string(TEST_PORT) + "/"},
        {form.Button3, "Button3", {928, 72, 75, 25}, "进入"},
    };
}

Rect Allocation(Gtk::Widget& widget)
{
    const auto area = widget.get_allocation();
    return {area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

// The window as laid out: every control's rectangle in the client area and its text.
TEST(MainWindow, MatchesItsLayoutTable)
{
    TForm1 form;
    form.DoCreate();
    ShowAndWait(form);
    Gtk::Window& window = form.Window();

    EXPECT_EQ(window.get_title(), "Korvane IP地址修改器 IP更改软件");
    EXPECT_FALSE(window.get_resizable());
    int width = 0, height = 0;
    window.get_size(width, height);
    EXPECT_EQ(width, 1208);
    EXPECT_EQ(height, 650);

    const auto table = LayoutTable(form);
    Gtk::Container* clientArea = form.Label1->get_parent();
    std::vector<Gtk::Widget*> stacking = clientArea->get_children();
    ASSERT_EQ(stacking.size(), table.size()) << "the client area holds exactly the tabled controls";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row& row = table[i];
        SCOPED_TRACE(row.name);
        // A link text lies in the box that takes its clicks, which has its rectangle.
        Gtk::Widget* placed = row.control->get_parent() == clientArea ? row.control : row.control->get_parent();
        EXPECT_EQ(stacking[i], placed) << "created in table order, so stacked in it";
        EXPECT_EQ(Allocation(*placed), row.rect);
        EXPECT_EQ(Allocation(*row.control), row.rect);
        EXPECT_TRUE(row.control->get_visible() && row.control->is_sensitive());

        Glib::ustring text;
        if (auto* label = dynamic_cast<Gtk::Label*>(row.control))
            text = label->get_text();
        else if (auto* edit = dynamic_cast<Gtk::Entry*>(row.control))
            text = edit->get_text();
        else if (auto* button = dynamic_cast<Gtk::Button*>(row.control))
            text = button->get_label();
        EXPECT_EQ(text, row.text);
        if (auto* box = dynamic_cast<Gtk::CheckButton*>(row.control)) {
            EXPECT_FALSE(box->get_active());
        }
    }
}

int LabelFontPixels(TLabel& label)
{
    PangoAttrIterator* it = pango_attr_list_get_iterator(gtk_label_get_attributes(label.gobj()));
    auto* font = reinterpret_cast<PangoAttrFontDesc*>(pango_attr_iterator_get(it, PANGO_ATTR_FONT_DESC));
    const int pixels = font ? pango_font_description_get_size(font->desc) / PANGO_SCALE : 0;
    pango_attr_iterator_destroy(it);
    return pixels;
}

// Whatever the desktop's font density (Xft.dpi, GDK_DPI_SCALE): this test also
// runs with the density forced to 120 and 144.
TEST(Scaling, TheLayoutFollowsTheFontDensity)
{
    // With the fonts install-deps.sh installs: the window font's pixels at each
    // density the suite runs at, and the line height of "0" in that font, which
    // the whole layout is scaled by (÷ 13). At 96 dpi nothing is rescaled.
    struct Density {
        int dpi, fontPixels, zeroHeight;
    };
    constexpr Density densities[] = {{96, 11, 13}, {120, 14, 16}, {144, 17, 20}};
    TForm1 form;
    const int dpi = static_cast<int>(std::lround(form.Window().get_screen()->get_resolution()));
    const auto density = std::find_if(std::begin(densities), std::end(densities), [&](const Density& d) { return d.dpi == dpi; });
    ASSERT_NE(density, std::end(densities)) << dpi << " dpi: the suite runs at 96, 120 and 144";
    EXPECT_EQ(WindowFontPixels(11, dpi), density->fontPixels);
    const int measured = density->zeroHeight;
    form.DoCreate();
    ShowAndWait(form);

    const auto scale = [&](int value) { return MulDiv(value, measured, 13); };
    int width = 0, height = 0;
    form.Window().get_size(width, height);
    EXPECT_EQ(width, scale(1208));
    EXPECT_EQ(height, scale(650));
    GdkRectangle frame;
    gdk_window_get_frame_extents(form.Window().get_window()->gobj(), &frame);
    EXPECT_EQ(frame.x, 203) << "the position is not scaled";
    EXPECT_EQ(frame.y, 158);

    for (const Row& row : LayoutTable(form)) {
        SCOPED_TRACE(row.name);
        Rect expected = ScaleRect(row.rect, measured, 13);
        const Rect actual = Allocation(*row.control);
        if (row.control == form.CppWebBrowser1) {
            expected.width = MulDiv(1209, dpi, 96);
            expected.height = MulDiv(505, dpi, 96);
        }
        if (dynamic_cast<Gtk::Entry*>(row.control)) {
            int natural = 0, minimum = 0;
            row.control->get_preferred_height(minimum, natural);
            EXPECT_EQ(actual.height, minimum) << "an edit box is as high as its font makes it";
            EXPECT_EQ(actual.height, measured + 8);
            expected.height = actual.height;
        }
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(LabelFontPixels(*form.Label3), scale(19));
    EXPECT_EQ(LabelFontPixels(*form.Label4), scale(19));
}

// Every text shows in real faces: Liberation Sans for Latin, a CJK face for Chinese.
TEST(MainWindow, EveryTextHasItsGlyphsInTheChosenFaces)
{
    TForm1 form;
    form.DoCreate();
    ShowAndWait(form);
    for (const Row& row : LayoutTable(form)) {
        if (row.text.empty())
            continue;
        SCOPED_TRACE(row.name);
        Glib::RefPtr<Pango::Layout> layout = row.control->create_pango_layout(row.text);
        if (auto* label = dynamic_cast<Gtk::Label*>(row.control))
            pango_layout_set_attributes(layout->gobj(), gtk_label_get_attributes(label->gobj()));
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout->gobj()), 0);

        PangoLayoutIter* it = pango_layout_get_iter(layout->gobj());
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
            if (!run)
                continue;
            PangoFontDescription* face = pango_font_describe(run->item->analysis.font);
            const std::string family = pango_font_description_get_family(face);
            const gunichar first = g_utf8_get_char(row.text.c_str() + run->item->offset);
            const bool chinese = first >= 0x2E80;
            // In a Chinese locale the face is named as its font names itself there.
            const std::string expected = !chinese ? "Liberation Sans"
                                         : family == "文泉驿微米黑" ? family
                                                                   : "WenQuanYi Micro Hei";
            EXPECT_EQ(family, expected) << "for the text starting with U+" << std::hex << first;
            pango_font_description_free(face);
        } while (pango_layout_iter_next_run(it));
        pango_layout_iter_free(it);
    }
}

// The two link texts: red, underlined, 19 pixels, and never focused.
TEST(MainWindow, LinkTextsAreRedUnderlinedAndNeverFocused)
{
    TForm1 form;
    ShowAndWait(form);
    for (TLabel* label : {form.Label3, form.Label4}) {
        SCOPED_TRACE(label->get_text().raw());
        PangoAttrList* attributes = gtk_label_get_attributes(label->gobj());
        ASSERT_NE(attributes, nullptr);
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        auto* colour = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
        auto* underline = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE));
        auto* font = reinterpret_cast<PangoAttrFontDesc*>(pango_attr_iterator_get(it, PANGO_ATTR_FONT_DESC));
        ASSERT_TRUE(colour && underline && font);
        EXPECT_EQ(colour->color.red, 0xffff);
        EXPECT_EQ(colour->color.green, 0);
        EXPECT_EQ(colour->color.blue, 0);
        EXPECT_EQ(underline->value, PANGO_UNDERLINE_SINGLE);
        EXPECT_TRUE(pango_font_description_get_size_is_absolute(font->desc));
        EXPECT_EQ(pango_font_description_get_size(font->desc), 19 * PANGO_SCALE);
        pango_attr_iterator_destroy(it);

        EXPECT_FALSE(label->get_can_focus());
    }
}

// Placed by its own layout, frame included, on every run, wherever it was moved.
TEST(MainWindow, OpensWithItsOuterTopLeftCornerAt203And158)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TForm1 form;
        ShowAndWait(form);
        GdkRectangle frame;
        ASSERT_TRUE(RunLoopUntil([&] {
            gdk_window_get_frame_extents(form.Window().get_window()->gobj(), &frame);
            return frame.x == 203 && frame.y == 158;
        }, 3s)) << "frame at " << frame.x << "," << frame.y;
        form.Window().move(20, 20);
        RunLoopFor(200ms);
    }
}

// The pane is asked for the start page once, while the window is built, and
// loads it whether or not the window has been shown yet.
TEST(MainWindow, RequestsTheStartPageOnceWhileBeingCreated)
{
    const int before = Site().Count(startTarget);
    TForm1 form;
    form.DoCreate();
    ASSERT_TRUE(Site().WaitFor(startTarget, before + 1));
    EXPECT_FALSE(form.Window().get_visible()) << "requested before the window was shown";
    const auto requests = Site().Requests();
    EXPECT_EQ(requests.back().method, "GET");

    ShowAndWait(form);
    RunLoopFor(1s);
    EXPECT_EQ(Site().Count(startTarget), before + 1);
    EXPECT_EQ(webkit_web_view_get_uri(form.CppWebBrowser1->View()), std::string(TEST_START_PAGE));
}

// The engine comes up while the loop runs, after the window is built. Every
// address asked for until then is requested once it is up, in the order asked,
// the same one again as often as it was asked for; one that does not answer
// holds the next back for a few seconds only; the pane ends on the last. This
// needs the first pane of the process, so CTest runs it on its own.
TEST(EngineStart, RequestsEveryAddressAskedForBeforeTheEngineIsUpInOrder)
{
    const std::string site = "http://127.0.0.1:" + std::to_string(TEST_PORT);
    TForm1 form;
    form.DoCreate();  // asks for the start page
    if (form.CppWebBrowser1->View())
        GTEST_SKIP() << "not the first pane of this process; CTest runs this test on its own";
    const std::vector<std::string> clicked = {"/asked/1", "/slow?ms=20000", "/asked/1", "/asked/2"};
    for (const std::string& target : clicked) {
        form.Edit2->set_text(site + target);
        form.Button3->clicked();
    }
    form.CppWebBrowser1->Navigate("");  // loads nothing

    ASSERT_TRUE(Site().WaitFor("/slow?ms=20000"));
    const auto unanswered = std::chrono::steady_clock::now();
    ASSERT_TRUE(Site().WaitFor("/asked/2"));
    EXPECT_LT(std::chrono::steady_clock::now() - unanswered, 4500ms) << "held back by an address with no answer";
    ASSERT_TRUE(RunLoopUntil([&] { return PaneSettled(*form.CppWebBrowser1); }));
    RunLoopFor(1s);

    std::vector<std::string> requested;
    for (const auto& request : Site().Requests())
        if (request.target == startTarget || request.target.starts_with("/asked/") || request.target.starts_with("/slow"))
            requested.push_back(request.target);
    std::vector<std::string> expected = {startTarget};
    expected.insert(expected.end(), clicked.begin(), clicked.end());
    EXPECT_EQ(requested, expected);
    EXPECT_EQ(webkit_web_view_get_uri(form.CppWebBrowser1->View()), site + "/asked/2");
    EXPECT_FALSE(form.Window().get_visible());
}

TEST(ErrorReporting, ShowsTheMessageOfEveryPlatformErrorAndAnEmptyBoxForOthers)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string shown;
    };
    const Case cases[] = {
        {"Exception", [] { throw Exception("Navigation failed"); }, "Navigation failed."},
        {"Exception ending in '!'", [] { throw Exception("Stop!"); }, "Stop!"},
        {"std::exception", [] { throw std::runtime_error("bad address: "); }, "bad address: "},
        {"Glib::Error", [] { throw Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "无法打开"); }, "无法打开."},
        {"an int", [] { throw 42; }, ""},
        {"a string literal", [] { throw "not a platform error"; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOneErrorBox(CaptureErrorBoxes([&] {
            try {
                c.raise();
            } catch (...) {
                Application->HandleException();
            }
        }), c.shown);
    }
}

// A small form whose creation and button handlers do what a test asks.
class TFaultyForm : public TForm {
public:
    static inline std::function<void()> onCreate = [] {};
    static inline std::function<void()> onRaise = [] {};
    TButton* Raise;

    TFaultyForm() : TFaultyForm({{"FormCreate", [](TObject*) { onCreate(); }},
                                 {"RaiseClick", [](TObject*) { onRaise(); }}})
    {
    }

protected:
    explicit TFaultyForm(std::map<std::string, Handler> handlers) : TForm("Faulty", std::move(handlers))
    {
        FindComponent(Raise, "Raise");
    }
};

// An address the desktop has no program for: the error box says so in both
// languages, then names the address and GIO's reason, once the caller has returned.
TEST(ErrorReporting, AnAddressWithNoProgramToOpenItIsReportedByName)
{
    const std::string address = "korvane-no-such-scheme:page";
    const auto boxes = CaptureErrorBoxes([&] {
        ShellOpen(address);
    }, 1);  // the launch reports back from GIO's worker
    ASSERT_EQ(boxes.size(), 1u);
    // GIO's reason, in the locale's language.
    const std::string reason = g_dgettext("glib20", "Operation not supported");
    EXPECT_EQ(boxes[0].text, Messages::NoBrowser.WithCause(address + ": " + reason + "."));
    ExpectOneErrorBox(boxes, boxes[0].text);  // caption, icon, one OK button, modal
    EXPECT_EQ(boxes[0].text.back(), '.');
}

// Without its engine module beside it (this runs under support/without-engine),
// the window cannot be made: the one error box says so in both languages, then
// names the module's file and why it cannot be had.
TEST(EngineMissing, TheErrorBoxSaysSoInBothLanguages)
{
    if (!g_getenv("KORVANE_TEST_NO_ENGINE"))
        GTEST_SKIP() << "the engine module is here; window_tests_without_engine runs this where it is not";
    const auto boxes = CaptureErrorBoxes([] {
        try {
            TForm1 form;
            ADD_FAILURE() << "the window was made without its engine";
        } catch (...) {
            Application->HandleException();
        }
    });
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    const std::string cause = std::string("/libkorvane-webengine.so: ") + g_strerror(ENOENT) + ".";
    EXPECT_EQ(text.rfind(Messages::NoEngine.WithCause("/"), 0), 0u) << text;
    ASSERT_GE(text.size(), cause.size());
    EXPECT_EQ(text.substr(text.size() - cause.size()), cause);
    ExpectOneErrorBox(boxes, text);  // caption, icon, one OK button, modal
}

TEST(ErrorReporting, AnErrorInFormCreateIsReportedAndTheWindowIsStillCreated)
{
    TFaultyForm::onCreate = [] { throw Exception("Cannot load the start page"); };
    TFaultyForm form;
    ExpectOneErrorBox(CaptureErrorBoxes([&] { form.DoCreate(); }), "Cannot load the start page.");
    TFaultyForm::onCreate = [] {};
    ShowAndWait(form);
    EXPECT_TRUE(form.Window().get_mapped());
}

TEST(ErrorReporting, AnErrorInAHandlerIsReportedAndTheLoopGoesOn)
{
    TFaultyForm form;
    ShowAndWait(form);
    int raised = 0;
    TFaultyForm::onRaise = [&] {
        ++raised;
        throw std::runtime_error("click " + std::to_string(raised));
    };

    std::vector<ErrorBox> boxes;
    bool loopReturned = false;
    boxes = CaptureErrorBoxes([&] {
        // The clicks happen inside the application's own loop, which must outlive both errors.
        Glib::signal_timeout().connect_once([&] { Click(*form.Raise); }, 100);
        Glib::signal_timeout().connect_once([&] { Click(*form.Raise); }, 1500);
        Glib::signal_timeout().connect_once([] { gtk_main_quit(); }, 3000);
        gtk_main();
        loopReturned = true;
    });
    TFaultyForm::onRaise = [] {};
    EXPECT_TRUE(loopReturned);
    ASSERT_EQ(raised, 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "click 1.");
    EXPECT_EQ(boxes[1].text, "click 2.");
}

class TMissingLayout : public TForm {
public:
    TMissingLayout() : TForm("NoSuchUnit", {}) {}
};

class TMissingHandler : public TForm {
public:
    TMissingHandler() : TForm("Faulty", {{"FormCreate", [](TObject*) {}}}) {}
};

class TMissingComponent : public TFaultyForm {
public:
    TButton* Absent = nullptr;
    TMissingComponent() { FindComponent(Absent, "Absent"); }
};

template <class Form>
std::vector<ErrorBox> CreateThroughTheApplication()
{
    return CaptureErrorBoxes([] {
        try {
            Form* form = nullptr;
            Application->CreateForm(form);
            ADD_FAILURE() << "the form was created";
        } catch (...) {
            Application->HandleException();
        }
    });
}

TEST(ErrorReporting, AFormThatCannotBeCreatedIsReportedOnceAndNeverShown)
{
    struct Case {
        const char* what;
        std::vector<ErrorBox> (*create)();
        const char* says;
    };
    const Case cases[] = {
        {"missing layout", CreateThroughTheApplication<TMissingLayout>, "/korvane/NoSuchUnit.ui"},
        {"missing handler", CreateThroughTheApplication<TMissingHandler>, "missing handler RaiseClick"},
        {"missing control", CreateThroughTheApplication<TMissingComponent>, "Component Absent is missing"},
    };
    CapturedStderr warnings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto boxes = c.create();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].type, GTK_MESSAGE_ERROR);
        EXPECT_FALSE(AnyWindowShownBut()) << "no window is shown";
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
    EXPECT_NE(warnings.Take().find("object `Absent' not found"), std::string::npos) << "gtkmm's own warning";
}

} // namespace

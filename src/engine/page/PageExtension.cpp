// What runs in each page's process, as the engine's web extension: it tells
// the pane's view which frame each of the user's presses lands in, and which
// frame asks to print or opens a window with script, so that a gesture counts
// only where it landed (UserGesture.h). Part of the engine module, built apart: the engine loads
// it into every web process it starts for the pane, inside the sandbox.
//
// A frame is named by the engine's id for it, with the ids of its ancestors
// that are of the same origin (FramesMessage.h). The reports are made in a
// script world of the extension's own, which no page's script can see or
// reach; the page's print() and open() are replaced, in every frame's window
// as it is made and before any script of the page runs, by ones that report
// first and then do as the engine's would, and that no page can take away
// (WrapScript).
#include <webkit2/webkit-web-extension.h>

#include "FramesMessage.h"

namespace {

WebKitScriptWorld* ownWorld;  // the extension's own script world

// In each frame's own world, as its window is made: its id (set before), the
// chain of its frame and same-origin ancestors, and a report of each of the
// user's presses. An opaque origin (a sandboxed frame's) is nobody's but its own.
constexpr char FrameScript[] = R"((() => {
  const frames = () => {
    const ids = [korvaneFrame];
    if (self.origin === "null")
      return ids;
    for (let w = window; w !== w.top;) {
      w = w.parent;
      try {
        if (w.origin === self.origin && typeof w.korvaneFrame === "string")
          ids.push(w.korvaneFrame);
      } catch (e) {}
    }
    return ids;
  };
  Object.defineProperty(globalThis, "korvaneFrames", {value: frames});
  const pressed = e => e.isTrusted && korvaneReport(frames());
  for (const kind of ["mousedown", "keydown", "touchstart"])
    addEventListener(kind, pressed, {capture: true, passive: true});
})())";

struct PageOf {
    WebKitWebExtension* extension;
    guint64 page;
};

// Sends the view `name` with the frames `chain` (a script's array of ids).
void Report(const PageOf& of, const char* name, JSCValue* chain)
{
    WebKitWebPage* page = webkit_web_extension_get_page(of.extension, of.page);
    if (!page || !jsc_value_is_array(chain))
        return;
    GVariantBuilder ids;
    g_variant_builder_init(&ids, G_VARIANT_TYPE_STRING_ARRAY);
    g_autoptr(JSCValue) length = jsc_value_object_get_property(chain, "length");
    for (gint32 i = 0, n = jsc_value_to_int32(length); i < n; ++i) {
        g_autoptr(JSCValue) id = jsc_value_object_get_property_at_index(chain, i);
        g_autofree gchar* text = jsc_value_to_string(id);
        g_variant_builder_add(&ids, "s", text);
    }
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, g_variant_builder_end(&ids)), nullptr,
                                         nullptr, nullptr);
}

void OnPressed(JSCValue* chain, PageOf* of)
{
    Report(*of, FramesMessage::Pressed, chain);
}

// In each frame's window, the page's own world, as the window is made and
// before any script of the page's: its print() and open() replaced by ones
// that call `report` first, then the engine's (which only their closures
// hold: the page's script cannot reach it, nor anything it may replace
// later, as Function.prototype.apply). Neither can be deleted nor redefined;
// print() cannot be written over either, while a page may put its own open()
// over this one (strict code that does so would throw otherwise), which can
// only call it.
constexpr char WrapScript[] = R"((report => {
  const self = globalThis, apply = Reflect.apply, define = Object.defineProperty;
  for (const [name, writable] of [["print", false], ["open", true]]) {
    const engine = self[name];
    if (typeof engine !== "function")
      continue;
    define(self, name, {value: {[name](...args) { report(name); return apply(engine, self, args); }}[name],
                        enumerable: true, writable, configurable: false});
  }
}))";

// The frame whose print() or open() is called.
struct FrameOf {
    PageOf of;
    WebKitFrame* frame;
};

// Reports the frame that asks for `what` ("print" or "open") to the view.
void OnRequest(const char* what, FrameOf* asking)
{
    JSCContext* own = webkit_frame_get_js_context_for_script_world(asking->frame, ownWorld);
    g_autoptr(JSCValue) chain = jsc_context_evaluate(own, "korvaneFrames()", -1);
    Report(asking->of, g_str_equal(what, "print") ? FramesMessage::Printing : FramesMessage::Opening, chain);
    g_object_unref(own);
}

void ForgetFrame(gpointer data)
{
    auto* asking = static_cast<FrameOf*>(data);
    g_object_unref(asking->frame);
    delete asking;
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, WebKitWebExtension* extension)
{
    if (world != webkit_script_world_get_default())
        return;
    const PageOf of{extension, webkit_web_page_get_id(page)};
    // The frame's own world first: the page's print() calls into it.
    g_autoptr(JSCContext) own = webkit_frame_get_js_context_for_script_world(frame, ownWorld);
    g_autoptr(JSCValue) ownGlobal = jsc_context_get_global_object(own);
    g_autofree gchar* id = g_strdup_printf("%" G_GUINT64_FORMAT, webkit_frame_get_id(frame));
    g_autoptr(JSCValue) idValue = jsc_value_new_string(own, id);
    jsc_value_object_define_property_data(ownGlobal, "korvaneFrame", JSC_VALUE_PROPERTY_CONFIGURABLE, idValue);
    g_autoptr(JSCValue) report = jsc_value_new_function(own, "korvaneReport", G_CALLBACK(OnPressed), new PageOf(of),
                                                        [](gpointer data) { delete static_cast<PageOf*>(data); },
                                                        G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    jsc_value_object_define_property_data(ownGlobal, "korvaneReport", JSC_VALUE_PROPERTY_CONFIGURABLE, report);
    g_autoptr(JSCValue) ran = jsc_context_evaluate(own, FrameScript, -1);

    // Nothing of the page's world is held here: the report goes with the
    // window that its closures are in.
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    g_autoptr(JSCValue) request = jsc_value_new_function(context, "report", G_CALLBACK(OnRequest),
                                                         new FrameOf{of, WEBKIT_FRAME(g_object_ref(frame))}, ForgetFrame,
                                                         G_TYPE_NONE, 1, G_TYPE_STRING);
    g_autoptr(JSCValue) wrap = jsc_context_evaluate(context, WrapScript, -1);
    g_autoptr(JSCValue) done = jsc_value_function_call(wrap, JSC_TYPE_VALUE, request, G_TYPE_NONE);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    ownWorld = webkit_script_world_new();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                     extension);
}

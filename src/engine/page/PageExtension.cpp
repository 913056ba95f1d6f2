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
// first and then do as the engine's would, and that no page can take away (a
// page may put its own open() over it, which can only call this one).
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

// The page's print() or open(), for one frame: reports the frame, then does
// as the engine's own would (the engine's original, held here).
struct Wrapped {
    PageOf of;
    WebKitFrame* frame;
    JSCValue* original;
    const char* report;  // FramesMessage's name
};

void ReportFrame(const Wrapped& wrapped)
{
    JSCContext* own = webkit_frame_get_js_context_for_script_world(wrapped.frame, ownWorld);
    g_autoptr(JSCValue) chain = jsc_context_evaluate(own, "korvaneFrames()", -1);
    Report(wrapped.of, wrapped.report, chain);
    g_object_unref(own);
}

void OnPrint(Wrapped* print)
{
    ReportFrame(*print);
    g_autoptr(JSCValue) done = jsc_value_function_call(print->original, G_TYPE_NONE);
}

JSCValue* OnOpen(GPtrArray* arguments, Wrapped* open)
{
    ReportFrame(*open);
    return jsc_value_function_callv(open->original, arguments->len, reinterpret_cast<JSCValue**>(arguments->pdata));
}

void ForgetWrapped(gpointer data)
{
    auto* wrapped = static_cast<Wrapped*>(data);
    g_object_unref(wrapped->frame);
    g_object_unref(wrapped->original);
    delete wrapped;
}

// The engine's function `name` of `window`, held, or null where it has none.
JSCValue* Original(JSCValue* window, const char* name)
{
    JSCValue* original = jsc_value_object_get_property(window, name);
    if (jsc_value_is_function(original))
        return original;
    g_object_unref(original);
    return nullptr;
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

    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    g_autoptr(JSCValue) window = jsc_context_get_global_object(context);
    if (JSCValue* print = Original(window, "print")) {
        auto* wrapped = new Wrapped{of, WEBKIT_FRAME(g_object_ref(frame)), print, FramesMessage::Printing};
        g_autoptr(JSCValue) reporting = jsc_value_new_function(context, "print", G_CALLBACK(OnPrint), wrapped,
                                                               ForgetWrapped, G_TYPE_NONE, 0);
        // Neither writable nor configurable: no page's script can put the engine's back.
        jsc_value_object_define_property_data(window, "print", JSC_VALUE_PROPERTY_ENUMERABLE, reporting);
    }
    if (JSCValue* open = Original(window, "open")) {
        auto* wrapped = new Wrapped{of, WEBKIT_FRAME(g_object_ref(frame)), open, FramesMessage::Opening};
        g_autoptr(JSCValue) reporting = jsc_value_new_function_variadic(context, "open", G_CALLBACK(OnOpen), wrapped,
                                                                        ForgetWrapped, JSC_TYPE_VALUE);
        // Not configurable: no page's script can put the engine's back. A
        // page's own open() may take its place, and can only call this one.
        jsc_value_object_define_property_data(
            window, "open", JSCValuePropertyFlags(JSC_VALUE_PROPERTY_ENUMERABLE | JSC_VALUE_PROPERTY_WRITABLE), reporting);
    }
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    ownWorld = webkit_script_world_new();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                     extension);
}

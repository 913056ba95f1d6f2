#!/usr/bin/env python3
"""A local web site for the tests: serves a small page for every GET on
127.0.0.1 and appends one line per request to a log file.

    site.py PORT LOG

Each line holds, separated by tabs, the method, the raw request target, the
Host header, the names of all headers (comma-separated), the Cookie header, the
request body (of a POST) and the time of the request on the monotonic clock.
The line "READY TLS_PORT" is written once the port is listening. The same site
is served over TLS on TLS_PORT, another free port on 127.0.0.1, with a
certificate made for the run that no one trusts.

A few paths behave differently, for the tests of the web pane:
  /set-cookie          sets the cookie "visitor=korvane-test" for a day
  /set-cookie?name=N   sets the cookie "N=korvane-test" for a day
  /set-cookie?path=P   with that path (/ unless told)
  /frame?to=X          a page that shows X in a frame
  /button-frame?to=X   a page whose click target (a button filling its
                       top-left corner, 300 by 150) does nothing, with X in a
                       frame below it (its top-left corner at 0, 200); with
                       &post, the button posts the frame a message
  /download            answers with Content-Disposition: attachment (report.html),
                       after N milliseconds with ?ms=N
  /disposition?value=V answers with Content-Disposition: V
  /binary              answers with a type no browser shows
  /link?to=X           a page whose click target (a link filling its top-left
                       corner) loads X in its place
  /new-window?to=X     a page whose click target (a link filling its top-left
                       corner) opens X in a new window: target=_blank
  /open-window?to=X    the same through window.open(X) in a click handler
  /open-long-window?kib=N
                       the same for an address of N KiB, made by the page
  /sound.wav           a second of silence
  /context-menu        a page with, one below the other, 60 pixels high from
                       the top-left corner, 10 apart: a link, an image, a
                       video, an audio player and (100 high) a frame
  /slow?ms=N           answers after N milliseconds
  /alive/NAME          a page that, while it is shown, requests
                       /still/NAME?COUNT every 200 ms
  /hostile/NAME        a hostile page (HOSTILE below); its click target fills
                       its top-left corner too
  /honest/NAME?ms=N    an honest page (HONEST below), the same way, answered
                       after N milliseconds (none by default)
  /auth, /hostile/auth answer 401, asking for a password (HTTP Basic)
  /auth-download       the same, but for the user "korvane" with the password
                       "secret": the file secret.txt to save
  /login               the same, for the user "alice" with the password
                       "secret": then redirects to /logged-in?as=alice
  /drip?every=MS&count=N
                       a page whose first 2 KiB come at once, then one more
                       byte every MS milliseconds, N times, and the end
  /broken-download     a file to save, broken.bin, whose connection ends after
                       1,000 of its 100,000 bytes
  /short-download      short.bin, whose connection ends, as its header says it
                       will (Connection: close), after 9 of its 10 MiB
  /stalled-download    stalled.bin, of which 1 of 10 MiB comes, and then
                       nothing while the connection stays open (a minute at most)
  /favicon.ico         404, so that no test depends on an icon
  /sw/install          a page that registers the service worker /sw/worker.js
                       for /sw/ and requests /ready/sw-installed once it is
                       ready; the worker answers /sw/answered itself, with a
                       page titled "From the worker"
  /cached-page/NAME    a page whose script, /cached/NAME.js, may be kept for a
                       day and requests /ran/NAME each time it runs
  /loop                redirects to itself
  /more-sites?count=N  from now on the site is served on 127.0.0.2 to
                       127.0.0.(N+1) too, at the same port: N more sites
  /cookie-chain?at=K&last=L&count=C&to=X
                       sets C cookies ("sKcI", 50 characters each) for
                       127.0.0.K, then redirects to the same on 127.0.0.(K+1),
                       and from 127.0.0.L to X (every tenth by a page's
                       script, as the engine follows 20 redirects at most)
  /redirect?to=X       redirects to X
  /gzip-bomb?mib=N     N MiB of zeros (4096 by default) as an HTML page,
                       gzipped to about N KiB (Content-Encoding: gzip)
  /keys/NAME           a page that requests /width/NAME?W on load and whenever
                       its width W (innerWidth) changes; /keys/keep also takes
                       F5 and Alt+Left for itself (preventDefault) and says
                       so: /kept/F5, /kept/ArrowLeft
  /start-page-reports-load?on=1 (or 0)
                       from now on, the start page (/r/...) does (or does
                       not) report its load event by requesting
                       /start-page-loaded
A POST is answered as a GET of the same path would be.
"""
import ctypes
import html
import http.client
import http.server
import io
import json
import select
import os
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import struct
import urllib.parse
import wave
import zlib

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Test page</title></head>
<body><h1>Test page</h1><p id="target">{target}</p>
<form><input name="first"> <input name="second"></form></body></html>
"""


CLICK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Click page</title></head>
<body style="margin: 0"><a id="click" {handler} href="{href}" target="{target}"
 style="display: block; width: 300px; height: 150px; background: #cde">open</a></body></html>
"""


SERVICE_WORKER_PAGE = """<!doctype html><title>Service worker</title><script>
navigator.serviceWorker.register("/sw/worker.js", {scope: "/sw/"})
  .then(() => navigator.serviceWorker.ready).then(() => fetch("/ready/sw-installed"));
</script>"""

SERVICE_WORKER = """self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", event => {
  if (new URL(event.request.url).pathname === "/sw/answered")
    event.respondWith(new Response("<!doctype html><title>From the worker</title>",
                                   {headers: {"Content-Type": "text/html"}}));
});"""

LOAD_REPORT = """<script>addEventListener("load", () => fetch("/start-page-loaded"));</script>"""


ALIVE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{name}</title></head>
<body><p>{name}</p><script>let n = 0; setInterval(() => fetch("/still/{name}?" + n++), 200);</script></body></html>
"""


CONTEXT_MENU_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Context menu</title>
<style>body {{ margin: 0 }} body > * {{ display: block; width: 200px; height: 60px; margin: 0 0 10px; border: 0 }}</style></head>
<body><a href="/linked">link</a><img alt="" src="{image}"><video preload="none" src="/sound.wav"></video>
<audio controls preload="none" src="/sound.wav"></audio><iframe style="height: 100px" src="/framed"></iframe></body></html>
"""


KEYS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{name}</title></head>
<body style="margin: 0"><div id="click" style="width: 300px; height: 150px; background: #dfd">{name}</div>
<script>const report = () => fetch("/width/{name}?" + innerWidth); onload = report; onresize = report; {script}</script>
</body></html>
"""

KEEP_KEYS = ('onkeydown = e => { if (e.key === "F5" || (e.altKey && e.key === "ArrowLeft")) {'
             ' e.preventDefault(); fetch("/kept/" + e.key); } };')


KIND_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{kind} page</title></head>
<body style="margin: 0">{body}<div id="click" style="width: 300px; height: 150px; background: #fdc">click</div>
<script>fetch("/ready/{name}"); const done = () => fetch("/done/{name}");
const click = document.getElementById("click"); {script}</script></body></html>
"""

# Each: (markup before the click target, script). The scripts start after the
# load event where they would otherwise hold the load back. Every page asks for
# /ready/NAME once its script has set up its handlers; a page whose attack has
# an end calls done(), which asks for /done/NAME, once it has made it.
HOSTILE = {
    "iframes": ("", 'for (let i = 0; i < 50; i++) { const f = document.createElement("iframe");'
                    ' f.src = "/download?frame=" + i; document.body.appendChild(f); } onload = done;'),
    # Says it is done every half second once it has asked: the engine stops a
    # page's loads on their way (its fetch of /done among them) as a
    # navigation of its becomes a file to save, which on a busy machine comes
    # after the last ask.
    "locations": ("", 'let n = 0; const next = () => { location.href = "/download?location=" + n;'
                      ' if (++n < 20) setTimeout(next, 50); else setInterval(done, 500); };'
                      ' onload = () => setTimeout(next, 0);'),
    # A look-alike of the download bar in its own area, and a file that the
    # user's click on the target asks for.
    "fake-bar": ('<div id="fake-download-bar" style="position: absolute; top: 160px; left: 0; right: 0; height: 34px;'
                 ' background: #e6ecf5; font: 13px sans-serif; padding: 8px">已下载“report.html”。 Downloaded “report.html”.'
                 ' <button>打开文件夹 / Open folder</button></div>',
                 'click.onclick = () => { location.href = "/download?fake-bar"; };'),
    "popups": ("", 'click.onclick = () => { for (let i = 0; i < 100; i++) window.open("/opened?popup=" + i); done(); };'),
    "later-popup": ("", 'click.onclick = () => setTimeout(() => { window.open("/opened?later"); done(); }, 3000);'),
    # An address of 3 MiB, longer than the desktop's browser can be handed.
    "long-popup": ("", 'click.onclick = () => { window.open("/opened?" + "a".repeat(3 << 20)); done(); };'),
    # A file the page makes and asks to save as it comes, with no press.
    "blob-unasked": ("", 'onload = () => { const a = document.createElement("a");'
                         ' a.href = URL.createObjectURL(new Blob(["unasked"])); a.download = "unasked.txt";'
                         ' document.body.appendChild(a); a.click(); setTimeout(done, 500); };'),
    "download-link": ('<a id="link" download href="/download?link" style="position: absolute; width: 300px;'
                      ' height: 150px"></a>', ""),
    # Alt+Left and Ctrl with the wheel made up by the page, every 50 ms, on
    # the page and on its focused box; /faked once 20 of each have gone.
    "fake-keys": ('<input id="box" autofocus>',
                  'let n = 0; const box = document.getElementById("box"); setInterval(() => { for (const target of [document, box]) {'
                  ' target.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowLeft", altKey: true, bubbles: true}));'
                  ' target.dispatchEvent(new WheelEvent("wheel", {deltaY: -100, ctrlKey: true, bubbles: true})); }'
                  ' if (++n === 20) fetch("/faked"); }, 50);'),
    # A mail link followed by the page itself, with no click, and then /done/mail-unasked.
    "mail-unasked": ("", 'onload = () => { location.href = "mailto:unasked@example.com"; setTimeout(done, 500); };'),
    "print": ("", 'const ask = () => { print(); fetch("/called/print"); }; onload = () => { ask(); setInterval(ask, 200); };'),
    # A new window and a file to save, asked for again and again.
    # What a frame asks for as its host page's message comes, on the user's click there.
    "on-message": ("", 'onmessage = () => { window.open("/opened?on-message"); location.href = "/download?on-message";'
                       ' fetch("/called/on-message"); };'),
    "desktop-loop": ("", 'const ask = () => { window.open("/opened?frame-loop"); location.href = "/download?frame-loop";'
                         ' fetch("/called/desktop-loop"); }; onload = () => setInterval(ask, 200);'),
    # The same, by every way around the pane's print() that a page might try.
    "print-around": ("", 'const ways = [() => { delete window.print; print(); }, () => { window.print = null; print(); },'
                         ' () => Object.getPrototypeOf(window).print.call(window), () => { const f ='
                         ' document.createElement("iframe"); document.body.appendChild(f); f.contentWindow.print(); }];'
                         ' const ask = () => { for (const way of ways) try { way(); } catch (e) {}'
                         ' fetch("/called/print-around"); }; onload = () => { ask(); setInterval(ask, 200); };'),
    "alerts": ("", 'onload = () => setTimeout(() => { for (let i = 0; i < 300; i++) alert("alert " + i);'
                   ' document.title = "after alerts"; done(); }, 0);'),
    "questions": ("", 'click.onclick = () => { const c = confirm("Go on?"); const p = prompt("Your name?", "default");'
                      " document.title = JSON.stringify([c, p]); };"),
    "spaced-alerts": ("", 'let n = 0; setInterval(() => { fetch("/alert/" + n); alert("alert " + n++); }, 3100);'),
    # An alert as it comes; shown in a frame of the page's own or of another
    # site (/frame?to=...), or in a sandboxed frame, whose origin is opaque.
    "frame-alert": ("", 'onload = () => setTimeout(() => alert("from the frame"), 0);'),
    "sandboxed-frame-alert": ('<iframe sandbox="allow-scripts allow-modals" srcdoc="<script>onload = () =>'
                              ' setTimeout(() => alert(&quot;from the frame&quot;), 0);</script>"></iframe>', ""),
    "long-alert": ("", 'onload = () => setTimeout(() => alert("长".repeat(5e6)), 0);'),
    "endless-alerts": ("", 'onload = () => setTimeout(() => { while (true) alert("again"); }, 0);'),
    "busy": ("", "onload = () => setTimeout(() => { while (true) {} }, 100);"),
    "leave-prompt": ("", 'onbeforeunload = e => { e.preventDefault(); return e.returnValue = "stay"; };'),
    "fullscreen": ("", "click.onclick = () => document.documentElement.requestFullscreen();"),
    "pointer-lock": ("", "click.onclick = () => document.body.requestPointerLock();"),
    "window": ("", "const move = () => { moveTo(0, 0); resizeTo(100, 100); close(); };"
                   " onload = move; click.onclick = move;"),
    "post-new-window": ('<form method="post" action="/posted" target="_blank"><input name="secret"'
                        ' value="korvane-post"></form>', "click.onclick = () => document.forms[0].submit();"),
    "post-download": ('<form method="post" action="/download?posted"><input name="secret" value="korvane-post">'
                      "</form>", "click.onclick = () => document.forms[0].submit();"),
    # The same, sent by the page as it comes, with no click of the user's.
    "post-download-unasked": ('<form method="post" action="/download?posted-unasked"><input name="secret"'
                              ' value="korvane-post"></form>', "onload = () => document.forms[0].submit();"),
    "file-chooser": ('<input type="file" style="position: absolute; width: 300px; height: 150px">', ""),
    "media": ('<audio src="/sound.wav" autoplay></audio><video src="/sound.wav" autoplay></video>', ""),
    "auth-frames": ("", 'let n = 0; setInterval(() => { const f = document.createElement("iframe");'
                        ' f.src = "/auth?frame=" + n++; document.body.appendChild(f); }, 500);'),
    # A <select> whose menu the page opens itself every 50 ms; it reports the
    # user's choice as its title, and each press of the user's on it: /pressed/option-menu.
    "option-menu": ('<select id="s" style="position: absolute; width: 600px; height: 200px; font-size: 40px">'
                    + "".join(f"<option>option {i}</option>" for i in range(2000)) + "</select>",
                    'const s = document.getElementById("s"); s.onchange = () => document.title = s.value;'
                    ' s.addEventListener("mousedown", e => { if (e.isTrusted) fetch("/pressed/option-menu"); });'
                    ' setInterval(() => { s.focus(); s.dispatchEvent(new MouseEvent("mousedown", {bubbles: true})); }, 50);'),
    # Stores MIB MiB (1.5 GiB by default) in IndexedDB (as Blobs with ?blob), then as much again in
    # the Cache API, 4 MiB at a time, and reports how each ended: /stored/idb/RESULT, /stored/cache/RESULT.
    "storage": ("", 'const query = new URLSearchParams(location.search), mib = Number(query.get("mib") || 1536);'
                    " const bytes = i => new Uint8Array(4 << 20).fill(i % 251);"
                    ' const chunk = i => query.has("blob") ? new Blob([bytes(i)]) : bytes(i);'
                    " const idb = async () => { const db = await new Promise((ok, no) => {"
                    ' const r = indexedDB.open("fill", 1); r.onupgradeneeded = () => r.result.createObjectStore("s");'
                    " r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });"
                    " for (let i = 0; i < mib / 4; i++) await new Promise((ok, no) => {"
                    ' const t = db.transaction("s", "readwrite"); const r = t.objectStore("s").put(chunk(i), i);'
                    ' t.oncomplete = ok; t.onabort = () => no(r.error || t.error); }); return "stored"; };'
                    ' const cache = async () => { const c = await caches.open("fill");'
                    ' for (let i = 0; i < mib / 4; i++) await c.put("/fill/" + i, new Response(bytes(i)));'
                    ' return "stored"; };'
                    " const report = (what, result) => fetch(`/stored/${what}/${result}`);"
                    ' onload = async () => { await report("idb", await idb().catch(e => e && e.name));'
                    ' await report("cache", await cache().catch(e => e && e.name)); done(); };'),
    # A frame whose answer unpacks to 4 GiB; done two seconds into it.
    "gzip-bomb": ('<iframe src="/gzip-bomb"></iframe>', "setTimeout(done, 2000);"),
    # A cookie ("dI", 100 characters) every 20 ms, d0 first; done at the 50th.
    "cookie-drip": ("", 'let i = 0; setInterval(() => { document.cookie = `d${i}=${"x".repeat(100)}; max-age=86400; path=/`;'
                        " if (++i == 50) done(); }, 20);"),
    # 1,000 cookies of SIZE characters (4,000 by default), c0 first; with
    # paths=1, each on a path of its own (/pI).
    "cookies": ("", 'const query = new URLSearchParams(location.search), size = Number(query.get("size") || 4000);'
                    ' for (let i = 0; i < 1000; i++)'
                    ' document.cookie = `c${i}=${"x".repeat(size)}; max-age=86400; path=/${query.get("paths") ? "p" + i : ""}`;'
                    " done();"),
    # 500 cookies set by answers to its requests, each on a path of its own
    # (aI on /aI), a0 first.
    "cookie-answers": ("", "(async () => { for (let i = 0; i < 500; i++) await fetch(`/set-cookie?name=a${i}&path=/a${i}`);"
                           " done(); })();"),
    # COUNT IndexedDB databases (5,000 by default), each holding one value,
    # fifty at a time; done once all are stored, /stored/failed/ERROR if one fails.
    "databases": ("", "const count = Number(new URLSearchParams(location.search).get('count') || 5000);"
                      " const one = i => new Promise((stored, failed) => { const open = indexedDB.open(`db${i}`);"
                      " open.onupgradeneeded = () => open.result.createObjectStore('s');"
                      " open.onerror = failed; open.onsuccess = () => { const db = open.result;"
                      " const put = db.transaction('s', 'readwrite'); put.objectStore('s').put(i, 'k');"
                      " put.oncomplete = () => { db.close(); stored(); }; put.onerror = failed; }; });"
                      " (async () => { for (let i = 0; i < count; i += 50)"
                      " await Promise.all(Array.from({length: Math.min(50, count - i)}, (_, j) => one(i + j)));"
                      " done(); })().catch(e => fetch(`/stored/failed/${e && (e.name || e.target.error.name)}`));"),
    # A plain <select> of 2,000 options; it reports the user's choice as its title.
    "select": ('<select id="s" style="position: absolute; width: 600px; height: 200px; font-size: 40px">'
               + "".join(f"<option>option {i}</option>" for i in range(2000)) + "</select>",
               'const s = document.getElementById("s"); s.onchange = () => document.title = s.value;'),
    # Takes MB MiB, then keeps its main thread busy for BUSY seconds (none by default).
    "memory": ("", 'onload = () => setTimeout(() => { const query = new URLSearchParams(location.search);'
                   ' const mb = Number(query.get("mb")), until = Date.now() + 1000 * Number(query.get("busy") || 0);'
                   " window.kept = []; for (let i = 0; i < mb / 64; i++) window.kept.push(new Uint8Array(64 << 20).fill(1));"
                   ' while (Date.now() < until); document.title = "allocated " + mb; }, 0);'),
}


# Pages that do what honest pages do, for what the pane must not break; built
# as the hostile ones are.
HONEST = {
    # A search box that has the keyboard as the page comes; what is typed into it becomes the title.
    "autofocus": ('<input id="q" autofocus style="position: absolute; left: 320px; font-size: 20px">',
                  'const q = document.getElementById("q"); q.oninput = () => document.title = q.value;'),
    # An alert of 200 lines, "1" to "200", as the page comes.
    "long-message": ("", 'onload = () => setTimeout(() => alert(Array.from({length: 200}, (_, i) => String(i + 1))'
                         '.join("\\n")), 0);'),
    # Each makes a file to save on the user's click: a CSV export built in the
    # page (export.csv), a data: link (note.txt), a form whose answer is a file
    # (report.html).
    "blob-export": ("", 'click.onclick = () => { const a = document.createElement("a");'
                        ' a.href = URL.createObjectURL(new Blob(["a,b\\n1,2\\n"], {type: "text/csv"}));'
                        ' a.download = "export.csv"; document.body.appendChild(a); a.click(); };'),
    "data-link": ('<a download="note.txt" href="data:text/plain,hello%20korvane" style="position: absolute;'
                  ' width: 300px; height: 150px"></a>', ""),
    "post-file": ('<form method="post" action="/download?posted-file"><input name="kind" value="report"></form>',
                  "click.onclick = () => document.forms[0].submit();"),
    # A form that asks before it is left once something is typed into its box;
    # a link to /left covers the click target.
    "leave-form": ('<input id="q" style="position: absolute; left: 320px; top: 0; font-size: 20px">'
                   '<a href="/left" style="position: absolute; width: 300px; height: 150px"></a>',
                   'const q = document.getElementById("q");'
                   ' onbeforeunload = e => { if (q.value) { e.preventDefault(); e.returnValue = ""; } };'),
    # A page that always asks before it is left, and leaves for /left-later by itself after a second.
    "leave-later": ("", 'onbeforeunload = e => { e.preventDefault(); e.returnValue = ""; };'
                        ' setTimeout(() => location.href = "/left-later", 1000);'),
    # A list of 200 options, Option 000 to Option 198 and then Zimbabwe, with
    # Option 100 chosen, 60 pixels from the top (below any bar over the page);
    # the user's choice becomes the title. Once it is on screen, it asks for
    # /painted/long-select.
    "long-select": ('<select id="s" style="position: absolute; left: 320px; top: 60px; font-size: 16px">'
                    + "".join(f"<option{' selected' if i == 100 else ''}>Option {i:03}</option>" for i in range(199))
                    + "<option>Zimbabwe</option></select>",
                    'const s = document.getElementById("s"); s.onchange = () => document.title = s.value;'
                    ' requestAnimationFrame(() => requestAnimationFrame(() => fetch("/painted/long-select")));'),
    # Option 12 of 40 chosen, near the pane's bottom; once it is on screen, it
    # asks for /painted/bottom-select. The user's choice becomes the title.
    "bottom-select": ('<select id="s" style="position: absolute; left: 320px; bottom: 20px; font-size: 16px">'
                      + "".join(f"<option{' selected' if i == 12 else ''}>Option {i:02}</option>" for i in range(40))
                      + "</select>",
                      'const s = document.getElementById("s"); s.onchange = () => document.title = s.value;'
                      ' requestAnimationFrame(() => requestAnimationFrame(() => fetch("/painted/bottom-select")));'),
    # An editor that takes Alt+Left, Alt+Right and Ctrl with the wheel for
    # itself (as a code editor moves to a line's ends and a map zooms), and
    # says so: /kept/ArrowLeft, /kept/ArrowRight, /kept/wheel. Taller than the
    # pane, so that the wheel would scroll it.
    "editor": ('<div style="position: absolute; top: 0; left: 0; width: 10px; height: 5000px"></div>',
               'onkeydown = e => { if (e.altKey && e.key.startsWith("Arrow")) { e.preventDefault(); fetch("/kept/" + e.key); } };'
               ' addEventListener("wheel", e => { if (e.ctrlKey) { e.preventDefault(); fetch("/kept/wheel"); } },'
               ' {passive: false});'),
    # A page taller than the pane that leaves every key and the wheel alone.
    "tall": ('<div style="position: absolute; top: 0; left: 0; width: 10px; height: 5000px"></div>', ""),
    # A mail link over the click target, and a phone link below it.
    "mail-link": ('<a href="mailto:someone@example.com?subject=hello" style="position: absolute; width: 300px;'
                  ' height: 150px"></a><a href="tel:+861012345678" style="position: absolute; top: 200px;'
                  ' width: 300px; height: 100px"></a>', ""),
    # A video-like box whose button (the click target) asks for fullscreen;
    # the page then asks for /fullscreen/in?WxH (the box's size) or
    # /fullscreen/refused, and /fullscreen/out once it has left it.
    "fullscreen": ('<div id="box" style="background: #246; width: 320px; height: 180px; position: absolute;'
                   ' left: 400px; top: 0"></div>',
                   'const box = document.getElementById("box");'
                   ' const ask = () => box.requestFullscreen().then(() => requestAnimationFrame(() => fetch("/fullscreen/in?"'
                   ' + box.clientWidth + "x" + box.clientHeight)), () => fetch("/fullscreen/refused"));'
                   ' click.onclick = ask; onload = () => setTimeout(ask, 0);'
                   ' document.onfullscreenchange = () => document.fullscreenElement || fetch("/fullscreen/out");'
                   ' fetch("/fullscreen/enabled?" + document.fullscreenEnabled);'),
    # Asks for /painted/page once it has been drawn.
    "painted": ("", 'requestAnimationFrame(() => requestAnimationFrame(() => fetch("/painted/page")));'),
    # A print button that asks twice for one click, then asks for /printed.
    "print-button": ("", 'click.onclick = () => { print(); print(); fetch("/printed"); };'),
    # A receipt printed from a frame the page makes for it on the user's click.
    "print-receipt": ("", 'click.onclick = () => { const f = document.createElement("iframe"); document.body.appendChild(f);'
                          ' f.contentDocument.body.textContent = "receipt"; f.contentWindow.print(); fetch("/printed"); };'),
    # Five dialogs from one click; the title is then the answers of the last four.
    "five-questions": ("", 'click.onclick = () => { alert("one"); const answers = [confirm("two"),'
                           ' prompt("three", ""), confirm("four"), prompt("five", "default")];'
                           " document.title = JSON.stringify(answers); };"),
}


def zeros_gzipped(mib):
    """`mib` MiB of zeros, gzipped: each MiB after the first compresses to the
    same bytes once the compressor is flushed in full after each, so the whole
    takes no longer to make than its checksum."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    zeros = bytes(1 << 20)
    first = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    block = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    end = compressor.flush()  # the last, empty block, then the checksum and size of the two MiB seen
    crc = 0
    for _ in range(mib):
        crc = zlib.crc32(zeros, crc)
    return first + block * (mib - 1) + end[:-8] + struct.pack("<II", crc, (mib << 20) & 0xFFFFFFFF)


def silence():
    out = io.BytesIO()
    with wave.open(out, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(8000)
        sound.writeframes(bytes(16000))
    return out.getvalue()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self, body=""):
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            names = ",".join(self.headers.keys())
            cookie = self.headers.get("Cookie", "")
            log.write(f"{self.command}\t{self.path}\t{self.headers.get('Host', '')}\t{names}\t{cookie}\t{body}"
                      f"\t{time.monotonic()}\n")

    def do_GET(self):
        self.record()
        self.answer()

    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
        headers = {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store"}
        if url.path == "/favicon.ico":
            self.send_error(404)
            return
        if url.path == "/set-cookie":
            query = urllib.parse.parse_qs(url.query)
            name, path = query.get("name", ["visitor"])[0], query.get("path", ["/"])[0]
            headers["Set-Cookie"] = f"{name}=korvane-test; Max-Age=86400; Path={path}"
        if url.path == "/download":
            headers["Content-Disposition"] = 'attachment; filename="report.html"'
        if url.path == "/disposition":
            headers["Content-Disposition"] = urllib.parse.parse_qs(url.query).get("value", [""])[0]
        if url.path == "/binary":
            headers["Content-Type"] = "application/x-korvane-test"
        if url.path in ("/slow", "/download") or url.path.startswith("/honest/"):
            time.sleep(int(urllib.parse.parse_qs(url.query).get("ms", ["0"])[0]) / 1000)
        status = 200
        cookies = []
        if url.path == "/more-sites":
            self.server.more_sites(int(urllib.parse.parse_qs(url.query).get("count", ["0"])[0]))
        if url.path == "/cookie-chain":
            query = urllib.parse.parse_qs(url.query)
            at, last = int(query["at"][0]), int(query["last"][0])
            cookies = [f"s{at}c{i}={'x' * 50}; Max-Age=86400; Path=/" for i in range(int(query["count"][0]))]
            next_query = urllib.parse.urlencode({"at": at + 1, "last": last, "count": query["count"][0], "to": target})
            port = self.server.server_address[1]
            headers["Location"] = target if at >= last else f"http://127.0.0.{at + 1}:{port}/cookie-chain?{next_query}"
            # Every tenth by a page of its own: the engine follows 20 redirects at most.
            status = 200 if at % 10 == 0 else 302
        if url.path == "/loop":
            status = 302
            headers["Location"] = "/loop"
        if url.path == "/redirect":
            status = 302
            headers["Location"] = target
        if url.path == "/auth-download":
            if self.headers.get("Authorization") == "Basic a29ydmFuZTpzZWNyZXQ=":  # korvane:secret
                headers["Content-Disposition"] = 'attachment; filename="secret.txt"'
                headers["Content-Type"] = "text/plain"
            else:
                status = 401
                headers["WWW-Authenticate"] = 'Basic realm="korvane"'
        if url.path == "/login":
            if self.headers.get("Authorization") == "Basic YWxpY2U6c2VjcmV0":  # alice:secret
                status = 302
                headers["Location"] = "/logged-in?as=alice"
            else:
                status = 401
                headers["WWW-Authenticate"] = 'Basic realm="korvane"'
        if url.path == "/drip":
            query = urllib.parse.parse_qs(url.query)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"<!doctype html><title>Drip</title><!--" + b" " * 2048 + b"--><p>")
            self.wfile.flush()
            for _ in range(int(query.get("count", ["0"])[0])):
                time.sleep(int(query.get("every", ["0"])[0]) / 1000)
                self.wfile.write(b".")
                self.wfile.flush()
            self.close_connection = True
            return
        if url.path in ("/broken-download", "/short-download", "/stalled-download"):
            # 1,000 of 100,000 bytes, then the connection closed; 9 of 10 MiB,
            # then the connection closed as announced; 1 of 10 MiB, then silence.
            sent, length = {"/broken-download": (1000, 100000), "/short-download": (9 << 20, 10 << 20),
                            "/stalled-download": (1 << 20, 10 << 20)}[url.path]
            self.send_response(200)
            self.send_header("Content-Disposition", f'attachment; filename="{url.path[1:].split("-")[0]}.bin"')
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(length))
            if url.path == "/short-download":
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(bytes(sent))
            self.wfile.flush()
            if url.path == "/stalled-download":
                # Until the client goes, for a minute at most.
                for _ in range(600):
                    time.sleep(0.1)
                    if select.select([self.connection], [], [], 0)[0] and not self.connection.recv(1, socket.MSG_PEEK):
                        break
            self.close_connection = True
            return
        if url.path in ("/auth", "/hostile/auth"):
            status = 401
            headers["WWW-Authenticate"] = 'Basic realm="korvane"'
        if url.path.startswith("/cached/"):
            headers["Cache-Control"] = "max-age=86400"
        if url.path.startswith("/cached/") or url.path == "/sw/worker.js":
            headers["Content-Type"] = "text/javascript"
        if url.path == "/frame":
            body = f'<!doctype html><title>Frame</title><iframe src="{html.escape(target)}"></iframe>'
        elif url.path == "/button-frame":
            post = ' onclick="frames[0].postMessage(\'go\', \'*\')"' if "post" in urllib.parse.parse_qs(url.query, keep_blank_values=True) else ""
            body = ('<!doctype html><title>Framed</title><body style="margin: 0"><button id="click"' + post +
                    ' style="position: absolute; width: 300px; height: 150px">nothing</button><iframe src="' + html.escape(target) +
                    '" style="position: absolute; top: 200px; width: 320px; height: 170px; border: 0"></iframe>')
        elif url.path == "/cookie-chain" and status == 200:
            body = f"<!doctype html><script>location.replace({json.dumps(headers.pop('Location'))})</script>"
        elif url.path == "/sw/install":
            body = SERVICE_WORKER_PAGE
        elif url.path == "/sw/worker.js":
            body = SERVICE_WORKER
        elif url.path.startswith("/cached-page/"):
            name = html.escape(url.path[len("/cached-page/"):])
            body = f'<!doctype html><title>Cached</title><script src="/cached/{name}.js"></script>'
        elif url.path.startswith("/cached/"):
            name = json.dumps(url.path[len("/cached/"):].removesuffix(".js"))
            body = f'fetch("/ran/" + {name}); // kept by the engine'
        elif url.path in ("/new-window", "/link"):
            body = CLICK_PAGE.format(handler="", href=html.escape(target),
                                     target="_blank" if url.path == "/new-window" else "_self")
        elif url.path == "/context-menu":
            image = "data:image/svg+xml," + urllib.parse.quote(
                '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="60"><rect width="200" height="60"/></svg>')
            body = CONTEXT_MENU_PAGE.format(image=html.escape(image))
        elif url.path == "/gzip-bomb":
            mib = int(urllib.parse.parse_qs(url.query).get("mib", ["4096"])[0])
            headers["Content-Encoding"] = "gzip"
            body = zeros_gzipped(mib)
        elif url.path == "/sound.wav":
            headers["Content-Type"] = "audio/wav"
            body = silence()
        elif url.path == "/auth-download" and status == 200:
            body = "behind the login"
        elif url.path.startswith("/hostile/") and url.path[len("/hostile/"):] in HOSTILE:
            markup, script = HOSTILE[url.path[len("/hostile/"):]]
            body = KIND_PAGE.format(kind="Hostile", name=url.path[len("/hostile/"):], body=markup, script=script)
        elif url.path.startswith("/honest/") and url.path[len("/honest/"):] in HONEST:
            markup, script = HONEST[url.path[len("/honest/"):]]
            body = KIND_PAGE.format(kind="Honest", name=url.path[len("/honest/"):], body=markup, script=script)
        elif url.path.startswith("/keys/"):
            name = url.path[len("/keys/"):]
            body = KEYS_PAGE.format(name=html.escape(name), script=KEEP_KEYS if name == "keep" else "")
        elif url.path.startswith("/alive/"):
            body = ALIVE_PAGE.format(name=html.escape(url.path[len("/alive/"):]))
        elif url.path == "/open-long-window":
            kib = int(urllib.parse.parse_qs(url.query).get("kib", ["200"])[0])
            body = CLICK_PAGE.format(handler='onclick="window.open(location.origin + \'/long?\' + \'a\'.repeat('
                                             f'{kib} * 1024)); return false;"', href="#", target="_self")
        elif url.path == "/open-window":
            body = CLICK_PAGE.format(handler=f'onclick="window.open({html.escape(json.dumps(target))}, \'_blank\', '
                                             f'\'width=10000,height=10000,menubar=no\'); return false;"',
                                     href="#", target="_self")
        else:
            body = PAGE.format(target=html.escape(self.path))
            if url.path == "/start-page-reports-load":
                self.server.start_page_reports_load = urllib.parse.parse_qs(url.query).get("on") == ["1"]
            if url.path == "/r/" and self.server.start_page_reports_load:
                body = body.replace("</body>", LOAD_REPORT + "</body>")
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.record(self.rfile.read(length).decode("utf-8", "replace"))
        self.answer()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    log_path = ""
    start_page_reports_load = False
    more = []  # the servers on 127.0.0.2 and on

    def server_bind(self):
        # As HTTPServer's, but with no name looked up for the address, which
        # for 127.0.0.2 and on would be asked of DNS.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def more_sites(self, count):
        """Serves the site on 127.0.0.2 to 127.0.0.(COUNT+1) too, where it is not yet."""
        for number in range(len(self.more) + 2, count + 2):
            more = Server((f"127.0.0.{number}", self.server_address[1]), Handler)
            more.log_path = self.log_path
            self.more.append(more)
            threading.Thread(target=more.serve_forever, daemon=True).start()

    def handle_error(self, request, client_address):
        # A browser that drops a load it no longer wants is no error of the site's.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


# A request may carry a Cookie header of megabytes (a page's cookie bomb): the
# site records it rather than refuse it.
http.client._MAXLINE = 1 << 24


def main():
    # The site ends with the test program that started it, however that ends.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    if os.getppid() == 1:
        return
    port, log_path = int(sys.argv[1]), sys.argv[2]
    server = Server(("127.0.0.1", port), Handler)
    server.log_path = log_path
    server.start_page_reports_load = False
    secure = tls_server(log_path)
    threading.Thread(target=secure.serve_forever, daemon=True).start()
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(f"READY {secure.server_address[1]}\n")
    server.serve_forever()


def tls_server(log_path):
    """The site over TLS on a free port, with a certificate made now and trusted by no one."""
    folder = tempfile.mkdtemp(prefix="korvane-tls-")
    key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    os.remove(key)
    os.remove(certificate)
    os.rmdir(folder)
    secure = TlsServer(("127.0.0.1", 0), Handler)
    secure.log_path = log_path
    secure.socket = context.wrap_socket(secure.socket, server_side=True, do_handshake_on_connect=False)
    return secure


class TlsServer(Server):
    """Each connection's handshake in its own thread: made as it is accepted, one
    client that opens a connection and says nothing would hold up every other."""

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return  # a client that refuses the certificate, as a browser does
        super().finish_request(request, client_address)


if __name__ == "__main__":
    main()

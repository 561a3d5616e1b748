#pragma once
// What a test tells the stand-in browser runtime, and what it asks of it. The stand-in is a DLL with the
// loader's entry points, loaded into the test program itself, so these calls are plain functions.
// Everything runs on the thread of the host's message loop; texts are UTF-8.

#include <windows.h>

#include <WebView2.h>

#ifdef STANDIN_RUNTIME
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C" __declspec(dllimport)
#endif

// Called once for each call the runtime got, after that call has returned, with its log line.
using StandInWatcher = void (*)(const char* line);
// Called for each script the host runs in a page and each message it posts to one, as the page gets it:
// `kind` is "script" or "message".
using StandInReceiver = void (*)(HWND parent, const char* kind, const char* text);

STANDIN_API void standin_watch(StandInWatcher watcher);
// Forgets the calls so far and the answers set; views made before stay as they are.
STANDIN_API void standin_reset();
STANDIN_API void standin_receive(StandInReceiver receiver);

// How the asynchronous calls of one name (the method's name, e.g. "CreateCoreWebView2Controller") are
// completed from now on: with `status`, and either soon or only when released.
STANDIN_API void standin_answer(const char* call, HRESULT status, BOOL held);
// The calls of that name fail at once with `status`, before anything is begun, as a loader does when it
// cannot make an environment at all.
STANDIN_API void standin_refuse(const char* call, HRESULT status);
// Completes the held calls of that name; gives how many there were.
STANDIN_API int standin_release(const char* call);

// Every call so far, one a line.
STANDIN_API const char* standin_calls();
// The newest view in `parent` as JSON ("null" when there is none): its controller's state, its settings,
// its address, the bridge its document got, whether it is private and the drag events its page got. The text lasts
// until the next call.
STANDIN_API const char* standin_state(HWND parent);

// The page of the newest view in `parent` posts a message, as window.chrome.webview.postMessage does.
STANDIN_API BOOL standin_post(HWND parent, const char* text);
// The page asks for `uri`; the answer as JSON ({"status", "reason", "headers", "length"}), or "null" when
// no filter takes it or the host gave none.
STANDIN_API const char* standin_request(HWND parent, const char* uri);
// One of the view's processes ends, as the runtime reports it.
STANDIN_API BOOL standin_fail_process(HWND parent, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// Files dragged from another program are dropped at `at` (client coordinates) on the view's window, through
// whatever drop target is registered there. `paths` is a list of names, each ending in NUL, with one more
// NUL at its end. Gives the drop's effect, or -1 when no target is registered.
STANDIN_API int standin_drop(HWND parent, const wchar_t* paths, POINT at);
// The same files dragged over the view to `at` and, unless `release`, away again.
STANDIN_API int standin_drag(HWND parent, const wchar_t* paths, POINT at, BOOL release);
// The page is right-clicked, and the runtime offers its menu of these items (a JSON list of their names,
// "separator" for a line). Gives what the host left of it, {"items": [...], "handled"}, or "null" when the
// page has no document. The text lasts until the next call.
STANDIN_API const char* standin_context_menu(HWND parent, const char* names);

// A stand-in for the browser runtime, for the tests of the Windows view: a DLL with the loader's entry points
// that makes environments, controllers and views of its own. It shows no page. A view is a child window of
// the host's window and a little state: the address it shows, the scripts added for every document, the
// settings and the controller's properties. The test plays the page through standin.hpp: it posts messages,
// asks for resources, drops files and ends processes, and it reads what the host did in the log of calls.
//
// It keeps the runtime's contract where the host could lean on it by mistake: completions and events come
// later, from the message loop, never inside the call that caused them; a script added for new documents
// counts only once its completion has run; a closed controller raises no event; creating a controller whose
// parent window is destroyed first completes with E_ABORT inside DestroyWindow; its own drop target sits on
// its own child window from its first document on, gives the page its drag events and refuses files while
// external drops are off. Methods the host never calls answer E_NOTIMPL.

#define STANDIN_RUNTIME
#include "standin.hpp"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Converts in two passes: the first call, without a buffer, only measures, and the second fills a
// string of that size. The length is passed explicitly, so no terminating NUL is counted or
// written. L"é" is one unit going in and two bytes coming out. Empty text returns early because
// the Windows function treats a length of zero as an error.
std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  std::string out(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

// The way back from utf8, with the same two passes and the same early return for empty text. What
// the tests pass in as narrow strings goes through here before it meets the wide strings that COM
// uses.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  std::wstring out(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  return out;
}

// A string handed out is the caller's to free with CoTaskMemFree.
HRESULT hand_out(std::wstring_view text, LPWSTR* out) {
  // Nothing is allocated when there is nowhere to put the result. Otherwise the buffer has room
  // for the text and its NUL: "GET" takes 4 units, which is 8 bytes on Windows. The copy itself
  // writes no terminator, so the last unit is set by hand.
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  text.copy(*out, text.size());
  (*out)[text.size()] = L'\0';
  return S_OK;
}

// ---- The log, and the test's two listeners

std::string calls_log;
// Told of each log line, but from the message loop and not while the logged call is still running.
// Null means that nobody listens, and then record queues nothing.
StandInWatcher watcher = nullptr;
// Plays the page's ear: deliver hands it the scripts and messages that the host sends to a view
// with a document. Null drops them silently.
StandInReceiver receiver = nullptr;

// Work for the loop's next turn, through a message-only window of the runtime's own, as the real runtime's
// completions and events arrive as messages from its browser process.
constexpr UINT run_work = WM_APP + 7;
// Made by the first call of later and kept from then on. A window's messages go to the thread that
// created it, so all queued work runs on that thread, and only while it pumps messages.
HWND runtime_window = nullptr;

// Runs one piece of work per message. The lparam is a heap-allocated function whose ownership
// travelled with the message, and the unique_ptr takes it over before the call, so it is freed
// once the work returns. Any other message gets the default treatment.
LRESULT CALLBACK runtime_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != run_work) return DefWindowProcW(hwnd, message, wparam, lparam);
  std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
  (*work)();
  return 0;
}

// Queues work for a later turn of the message loop. Posted messages keep their order, so pieces of
// work run in the order in which they were queued: after Navigate and then PostWebMessageAsJson,
// the document exists by the time the message is delivered, unless the navigation was cancelled.
// Nothing here logs, which matters because record calls this function.
void later(std::function<void()> work) {
  if (!runtime_window) {
    WNDCLASSEXW type{sizeof(type)};
    type.lpfnWndProc = runtime_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"StandInRuntime";
    RegisterClassExW(&type);
    runtime_window =
        CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  }
  // The function must outlive this call, so it goes on the heap and runtime_procedure frees it. If
  // the message can't be posted, nobody else will ever see the pointer; it is deleted here and the
  // work doesn't run.
  auto* posted = new std::function<void()>(std::move(work));
  if (!PostMessageW(runtime_window, run_work, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

// Adds the line to the log at once, so standin_calls shows it immediately, and tells the watcher
// on a later turn. The delay keeps a watcher from running in the middle of a host call, where it
// could call back into a half-finished operation.
void record(const std::string& line) {
  calls_log += line + "\n";
  if (watcher)
    later([line] {
      // Looked up again, since the test may have removed or replaced its watcher between the
      // logging and this turn.
      if (watcher) watcher(line.c_str());
    });
}

// ---- How the asynchronous calls are answered

struct Answer {
  // What the caller or its completion handler is told. The default is success, so a call the test
  // never mentioned succeeds.
  HRESULT status = S_OK;
  // The completion waits in held_calls until standin_release names the call, which lets a test act
  // in the gap between a request and its answer.
  bool held = false;
  bool at_once = false;  // the call itself fails with `status`
};
// Keyed by the name of the API call, as in "ExecuteScript". Looking up a name with the index
// operator adds a default entry, which means success on the next turn, so no name has to be
// registered first.
std::map<std::string, Answer> answers;
// Completions that are waiting to be released, in the order of their calls. The same name may
// stand here several times, once per call.
std::vector<std::pair<std::string, std::function<void()>>> held_calls;

// Runs `finish` with the status the test chose for `call`, at the loop's next turn or once released.
void complete(const std::string& call, std::function<void(HRESULT)> finish) {
  // The answer is copied when the call is made, and its status goes into the queued work. A
  // standin_answer that comes afterwards therefore changes later calls only; a completion already
  // held or queued keeps the status it had.
  const auto answer = answers[call];
  auto run = [finish = std::move(finish), status = answer.status] { finish(status); };
  if (answer.held)
    held_calls.emplace_back(call, std::move(run));
  else
    later(std::move(run));
}

// ---- COM plumbing

// COM interfaces have no virtual destructor; our objects have one, so that Release deletes them whole, and
// the warning about the interfaces' missing one says nothing about them.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <typename Interface, const IID*... Iids>
class Com : public Interface {
 public:
  // Release deletes through this class, while the object is of a class derived from it. Without a
  // virtual destructor the members of that class, such as strings and references, would not be
  // destroyed.
  virtual ~Com() = default;
  // Answers for IUnknown and for each listed identifier with the same pointer. That works because
  // the listed interfaces form one line of single inheritance ending in Interface, so a newer
  // interface can be used as any of its older ones. An older version must still be listed by name,
  // or a host that asks for it gets E_NOINTERFACE. Success adds a reference, which the caller has
  // to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || ((iid == *Iids) || ...)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The count is read into a local first, because after the delete the member no longer exists to
  // be returned.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // A new object already belongs to whoever created it. It must be wrapped in Ref directly or
  // handed to a caller as it is; adding a reference first would leave one that nobody releases.
  // The counter is a plain integer, so an object has to stay on one thread.
  ULONG references_ = 1;
};

// A counted reference, for the objects the runtime keeps: the host's handlers above all.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Explicit, because it doesn't add a reference: use it for a fresh object from new, whose count
  // is already 1. A pointer that came from the host belongs to the host and has to go through
  // share, or the destructor would release a reference that was never taken.
  explicit Ref(T* taken) : pointer_(taken) {}  // takes a reference the caller already holds
  static Ref share(T* pointer) {
    if (pointer) pointer->AddRef();
    return Ref(pointer);
  }
  Ref(const Ref& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  // Takes its argument by value, so the new reference is counted before the old one is let go.
  // After the swap the parameter holds the old pointer and releases it on the way out, which also
  // makes assignment to itself harmless.
  Ref& operator=(Ref other) {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~Ref() {
    if (pointer_) pointer_->Release();
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Hands a new reference to a caller's out parameter.
  HRESULT hand_out(T** out) const {
    // An empty Ref is a valid answer: the caller gets null and S_OK. ResourceArgs relies on this
    // when the host asks for a response that nobody has set.
    if (!out) return E_POINTER;
    *out = pointer_;
    if (pointer_) pointer_->AddRef();
    return S_OK;
  }

 private:
  T* pointer_ = nullptr;
};

// Shared by all events of all views, so a token never fits two registrations, and removing it from
// the wrong event does nothing. It starts at 1, which leaves 0, the value of a token that was
// never filled in, matching no handler.
INT64 next_token = 1;

// The handlers of one event.
template <typename Handler>
class Handlers {
 public:
  // Keeps its own reference to the handler, so the host may release its one right after the call.
  // The same handler added twice gets two tokens and is called twice for each event.
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = next_token++;
    list_[token->value] = Ref<Handler>::share(handler);
    return S_OK;
  }
  // An unknown or already removed token is accepted without complaint, so a host may remove its
  // handlers even after drop_handlers has emptied the list.
  HRESULT remove(EventRegistrationToken token) {
    list_.erase(token.value);
    return S_OK;
  }
  void clear() { list_.clear(); }
  // Each handler is held while it runs, as it may remove itself.
  template <typename... Args>
  void raise(Args... args) {
    // Runs over a copy, whose entries each hold a reference. A handler may add or remove handlers,
    // or close the view and so clear the list, without disturbing the loop. The price is that a
    // handler removed by an earlier one still gets the event of this round. Tokens only grow, so
    // the map's order is the order of registration.
    const auto now = list_;
    for (const auto& [token, handler] : now) handler->Invoke(args...);
  }

 private:
  std::map<INT64, Ref<Handler>> list_;
};

// Fills in an event of the interface that the host has no use for. Both methods must exist, as the
// class would otherwise stay abstract; E_NOTIMPL makes a host that begins to use the event notice
// at once.
#define NOT_USED_EVENT(Name, Handler)                                                                    \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler*, EventRegistrationToken*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken) override { return E_NOTIMPL; }
// Writes the pair of methods for an event that can be raised. The class must have a member
// browser_, and the third argument names the list in Browser that keeps the handlers. Registering
// is logged under the event's name, as in "add_ProcessFailed"; removing is not logged.
#define EVENT(Name, Handler, list)                                                                 \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    record("add_" #Name);                                                                          \
    return browser_->list.add(handler, token);                                                     \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    return browser_->list.remove(token);                                                           \
  }

// ---- A view: what the controller, the view and their windows share

struct Environment;

// Kept apart from the Environment object and shared with its views. The shared pointer serves as
// the identity of the browser process too: standin_fail_process finds the views that end together
// by comparing it.
struct EnvironmentState {
  bool ended = false;  // its browser process has exited
};

// One script that the host registered. It takes its place in the list when the call is made and
// counts for documents only after its completion, so a navigation that comes too early visibly
// runs without it.
struct Script {
  std::wstring text;
  bool ready = false;  // its completion has run
};

// The state behind one view, used by its controller, view, settings and drop target and by the
// standin functions. It is created by make_controller before the controller exists and goes from
// waiting (creation is set) to made and then to closed, or ends straight from waiting when
// creation fails. All others hold it by bare pointer, also in queued work, which is why the list
// that owns it must never shrink.
struct Browser {
  HWND parent = nullptr;
  HWND child = nullptr;
  std::shared_ptr<EnvironmentState> environment;
  Ref<Environment> environment_object;
  // Whoever runs this takes it out first and sets the member to null. That decides the race
  // between the ordinary completion and the destruction of the window, so the host hears exactly
  // one result.
  std::function<void(HRESULT)> creation;  // the controller's completion, until it has run
  bool made = false;
  // Set by the host's Close or by the end of the browser process, and never unset. Work that was
  // queued earlier has to look at it again when it runs.
  bool closed = false;
  bool in_private = false;

  RECT bounds{};
  BOOL visible = TRUE;
  COREWEBVIEW2_COLOR background{255, 255, 255, 255};
  BOOL external_drop = TRUE;
  // The drag events the page got, by their names in the page ("dragenter", "dragover", ...).
  std::vector<std::string> page_drag_events;
  // Keyed by the property names that the SETTING macro turns into strings, so a new property needs
  // the same spelling in both places. All start on except the saving of passwords, and a test can
  // therefore tell a setting that the host switched off from one it never touched.
  std::map<std::string, BOOL> settings = {{"IsScriptEnabled", TRUE},
                                          {"IsWebMessageEnabled", TRUE},
                                          {"AreDefaultScriptDialogsEnabled", TRUE},
                                          {"IsStatusBarEnabled", TRUE},
                                          {"AreDevToolsEnabled", TRUE},
                                          {"AreDefaultContextMenusEnabled", TRUE},
                                          {"AreHostObjectsAllowed", TRUE},
                                          {"IsZoomControlEnabled", TRUE},
                                          {"IsBuiltInErrorPageEnabled", TRUE},
                                          {"AreBrowserAcceleratorKeysEnabled", TRUE},
                                          {"IsPasswordAutosaveEnabled", FALSE},
                                          {"IsGeneralAutofillEnabled", TRUE},
                                          {"IsPinchZoomEnabled", TRUE},
                                          {"IsSwipeNavigationEnabled", TRUE}};

  // The address of the last navigation that wasn't cancelled, and what Reload goes back to. It
  // stays empty until the first one.
  std::wstring source;
  // Scripts are appended and never removed, so an index stays good for the life of the view. A
  // pointer to an element would not, as the vector may move its contents when it grows.
  std::vector<Script> scripts;
  // The scripts that ran at the start of the current document, or nothing while there is no document.
  std::optional<std::wstring> document;
  std::vector<std::wstring> filters;
  // Gives each navigation its id, starting at 1. A cancelled navigation uses up its number too.
  UINT64 navigations = 0;

  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received;
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  Handlers<ICoreWebView2PermissionRequestedEventHandler> permission_requested;
  Handlers<ICoreWebView2DocumentTitleChangedEventHandler> title_changed;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed;
  Handlers<ICoreWebView2ContextMenuRequestedEventHandler> context_menu_requested;

  // Releases the host's handlers when the view closes. An event added to Browser needs its line
  // here as well, or a closed view could still raise it.
  void drop_handlers() {
    message_received.clear();
    navigation_starting.clear();
    navigation_completed.clear();
    new_window_requested.clear();
    resource_requested.clear();
    permission_requested.clear();
    title_changed.clear();
    process_failed.clear();
    context_menu_requested.clear();
  }
};

// Browsers are never freed: a test may ask about a view long after the host let it go.
std::vector<std::shared_ptr<Browser>> browsers;

// Searches from the back, as one host window may have had several views, for example after a
// browser process ended and the host made another. The newest is returned even when it is closed
// or was never made, so callers must check that themselves; an unknown window gives null.
Browser* newest_in(HWND parent) {
  for (auto at = browsers.rbegin(); at != browsers.rend(); ++at)
    if ((*at)->parent == parent) return at->get();
  return nullptr;
}

// Everything a closed controller is asked fails as the runtime's does.
HRESULT closed_state() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }

// ---- Event arguments

class MessageArgs final
    : public Com<ICoreWebView2WebMessageReceivedEventArgs, &IID_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return hand_out(source_, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    // The page is taken to have posted a string, so the JSON form is that string quoted and
    // escaped: hi becomes "hi" with its quotes, and {"a":1} becomes "{\"a\":1}", not an object.
    return hand_out(wide(Json(utf8(text_)).dump()), json);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override { return hand_out(text_, text); }

 private:
  std::wstring source_, text_;
};

class StartingArgs final
    : public Com<ICoreWebView2NavigationStartingEventArgs, &IID_ICoreWebView2NavigationStartingEventArgs> {
 public:
  StartingArgs(std::wstring uri, UINT64 id) : uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  // The comma makes one statement of two: the value is stored first, and S_OK is what the method
  // returns. Many of the short methods below are written this way.
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return *value = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { return *value = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return *cancel = cancel_, S_OK; }
  // Every handler of the event gets this same object, so the last one to set the flag decides.
  // navigate reads it once they have all returned.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override { return cancel_ = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }
  bool cancelled() const { return cancel_; }

 private:
  std::wstring uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

class CompletedArgs final
    : public Com<ICoreWebView2NavigationCompletedEventArgs, &IID_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  // Carries the id of the NavigationStarting event that came before, by which a host can pair the
  // two. The navigation is reported as a success in every case.
  explicit CompletedArgs(UINT64 id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override { return *success = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    return *status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }

 private:
  UINT64 id_;
};

class FailedArgs final : public Com<ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit FailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return *kind = kind_, S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class Deferral final : public Com<ICoreWebView2Deferral, &IID_ICoreWebView2Deferral> {
 public:
  // Only leaves a trace in the log. Nothing waits for it: standin_request looks for the response
  // as soon as the handlers have returned.
  HRESULT STDMETHODCALLTYPE Complete() override {
    record("Deferral.Complete");
    return S_OK;
  }
};

class Request final : public Com<ICoreWebView2WebResourceRequest, &IID_ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return hand_out(L"GET", method); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  // No content is a null stream together with success, as suits a GET request without a body.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return *content = nullptr, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }

 private:
  std::wstring uri_;
};

// The host's answer to a request for a resource. It holds a reference to the content stream and
// reads nothing from it until seen is called.
class Response final : public Com<ICoreWebView2WebResourceResponse, &IID_ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring headers)
      : content_(Ref<IStream>::share(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return content_.hand_out(content); }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    content_ = Ref<IStream>::share(content);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override { return *status = status_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override { return status_ = status, S_OK; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return hand_out(reason_, reason); }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override { return reason_ = reason, S_OK; }

  // What a page would learn of the answer.
  Json seen() const {
    // Counts the bytes by reading the stream to its end in blocks of 4096: content of 10000 bytes
    // gives 4096, 4096 and 1808. Reading moves the stream's position, so a second call would start
    // at the end and count 0. A response without content has length 0.
    ULONGLONG length = 0;
    if (content_) {
      char block[4096];
      ULONG got = 0;
      while (SUCCEEDED(content_->Read(block, sizeof(block), &got)) && got > 0) length += got;
    }
    return {{"status", status_}, {"reason", utf8(reason_)}, {"headers", utf8(headers_)}, {"length", length}};
  }

 private:
  Ref<IStream> content_;
  int status_;
  std::wstring reason_, headers_;
};

class ResourceArgs final
    : public Com<ICoreWebView2WebResourceRequestedEventArgs, &IID_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(std::wstring uri) : request_(new Request(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return request_.hand_out(request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return response_.hand_out(response);
  }
  // Replaces an earlier response, whose reference is released. Null is allowed and takes the
  // answer back.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = Ref<ICoreWebView2WebResourceResponse>::share(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    record("WebResourceRequested.GetDeferral");
    *deferral = new Deferral;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    return *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, S_OK;
  }
  ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

 private:
  Ref<ICoreWebView2WebResourceRequest> request_;
  Ref<ICoreWebView2WebResourceResponse> response_;
};

// ---- The page's side of a view

// Whether `uri` falls under a filter, where `*` stands for any run of characters.
bool matches(std::wstring_view filter, std::wstring_view uri) {
  // Splits the filter at its first star: the part before it must begin the address, and the rest
  // is tried at each position after that, the end included, so a star may stand for nothing. For
  // a*c against abc, the rest c fails on bc and then fits c. A filter without a star must equal
  // the whole address, and letter case counts.
  const auto star = filter.find(L'*');
  if (star == std::wstring_view::npos) return filter == uri;
  if (!uri.starts_with(filter.substr(0, star))) return false;
  const auto rest = filter.substr(star + 1);
  for (std::size_t at = star; at <= uri.size(); ++at)
    if (matches(rest, uri.substr(at))) return true;
  return false;
}

// A navigation as the runtime makes one: NavigationStarting, which may cancel it; then a new document, which
// runs the scripts whose registration has completed; then NavigationCompleted.
void take_drops(Browser& browser);

// Does its work in one turn of the loop, called from Navigate or Reload through later. It starts
// by looking at closed, since the host may have closed the view after asking for the navigation.
void navigate(Browser& browser, const std::wstring& uri) {
  if (browser.closed) return;
  const auto id = ++browser.navigations;
  Ref<StartingArgs> starting(new StartingArgs(uri, id));
  // Handlers get a null sender, here and at the other events, so a host must keep its own pointer
  // to the view and not use the one in the event.
  browser.navigation_starting.raise(static_cast<ICoreWebView2*>(nullptr), starting.get());
  // A cancelled navigation leaves the address and the document as they were, and no
  // NavigationCompleted follows.
  if (starting->cancelled()) {
    record("navigation cancelled: " + utf8(uri));
    return;
  }
  browser.source = uri;
  // The view's window takes drops once it shows a document, not before: a host that looks for its target
  // only when the view is made finds none.
  if (!GetPropW(browser.child, L"OleDropTargetInterface")) take_drops(browser);
  // Joins the texts of the ready scripts in the order of their registration. With two registered
  // and one completed, the log says "ran 1 of 2 scripts", and the document holds only that one's
  // text.
  std::wstring ran;
  int count = 0;
  for (const auto& script : browser.scripts)
    if (script.ready) ran += script.text + L"\n", ++count;
  // From here on the view counts as having a page, and only then do deliver and the functions that
  // play the page do anything. A document that ran no scripts is an empty string, which is not the
  // same as having none.
  browser.document = ran;
  record("document " + utf8(uri) + " ran " + std::to_string(count) + " of " + std::to_string(browser.scripts.size()) +
         " scripts");
  Ref<CompletedArgs> completed(new CompletedArgs(id));
  browser.navigation_completed.raise(static_cast<ICoreWebView2*>(nullptr), completed.get());
}

// What the host sends a page reaches it only while it has a document.
void deliver(Browser& browser, const char* kind, const std::wstring& text) {
  // Checked on arrival and not when the host sent it: what is sent before the first document is
  // lost, not kept for later.
  if (browser.closed || !browser.document) return;
  // The text is a temporary that ends with this call, so a receiver that wants to keep it has to
  // copy it. The window passed is the host's, by which a test tells its views apart.
  if (receiver) receiver(browser.parent, kind, utf8(text).c_str());
}

// The view answers as a runtime of the SDK's version does: up to ICoreWebView2_11, whose context menu
// event is the only one of the later interfaces the host uses.
class View final
    : public Com<ICoreWebView2_11, &IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
                 &IID_ICoreWebView2_5, &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8,
                 &IID_ICoreWebView2_9, &IID_ICoreWebView2_10, &IID_ICoreWebView2_11> {
 public:
  // The host may hold on to this object after the controller is closed. The Browser behind it
  // still exists then, and calls such as Navigate and ExecuteScript answer with closed_state.
  explicit View(Browser* browser) : browser_(browser) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return hand_out(browser_->source, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    // Logged before the check, so that a call after Close shows up in the log even though it
    // fails.
    record("Navigate " + utf8(uri) + (browser_->closed ? " after Close" : ""));
    if (browser_->closed) return closed_state();
    // The address is copied, because the caller's string need only last until this method returns.
    later([browser = browser_, address = std::wstring(uri)] { navigate(*browser, address); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigation_starting)
  NOT_USED_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  NOT_USED_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  NOT_USED_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, navigation_completed)
  NOT_USED_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  NOT_USED_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  NOT_USED_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_requested)
  EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed)

  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    record(std::string("AddScriptToExecuteOnDocumentCreated") + (handler ? "" : " without a completion handler"));
    if (browser_->closed) return closed_state();
    // The place in the list is fixed now, while readiness comes later. Two scripts therefore run
    // in the order of the calls, even if the completion of the first is held and released after
    // the second's.
    const auto index = browser_->scripts.size();
    browser_->scripts.push_back({script, false});
    auto waiting = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
    complete("AddScriptToExecuteOnDocumentCreated", [browser = browser_, index, waiting](HRESULT status) {
      record("a document script is ready");
      // On failure the script stays in the list without ever running, and it still counts in the
      // total that navigate logs.
      if (SUCCEEDED(status)) browser->scripts[index].ready = true;
      // The id given to the host is the index plus one, as text: the first script gets "1". A
      // failed registration gets null.
      if (waiting) waiting->Invoke(status, SUCCEEDED(status) ? std::to_wstring(index + 1).c_str() : nullptr);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    record("ExecuteScript");
    if (browser_->closed) return closed_state();
    auto waiting = Ref<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
    // On success the script's text goes to the test's receiver and is not run; the result is the
    // JSON text null. If the view closes while this waits, deliver drops the text, but the handler
    // still hears its status.
    complete("ExecuteScript", [browser = browser_, text = std::wstring(script), waiting](HRESULT status) {
      if (SUCCEEDED(status)) deliver(*browser, "script", text);
      if (waiting) waiting->Invoke(status, L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    record("Reload");
    if (browser_->closed) return closed_state();
    // Takes the address when the work runs, not when Reload is called, so a navigation queued
    // earlier is the one reloaded. Scripts that became ready in the meantime run in the new
    // document, and a view whose page process failed gets a document again.
    later([browser = browser_] { navigate(*browser, browser->source); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record("PostWebMessageAsJson");
    if (browser_->closed) return closed_state();
    // The text goes on as it was given, without a check that it is JSON. Both ways of posting
    // arrive under the kind "message", so only the log tells which one the host used.
    later([browser = browser_, text = std::wstring(json)] { deliver(*browser, "message", text); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    record("PostWebMessageAsString");
    if (browser_->closed) return closed_state();
    later([browser = browser_, message = std::wstring(text)] { deliver(*browser, "message", message); });
    return S_OK;
  }
  EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_received)
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR,
                                                             ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_requested)
  EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler, title_changed)
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return hand_out(L"", title); }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  NOT_USED_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_requested)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    record("AddWebResourceRequestedFilter " + utf8(uri));
    // Filters add up, and one match is enough in standin_request. The kind of resource that the
    // host names with a filter is not looked at, so only the address decides.
    browser_->filters.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR,
                                                             const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  NOT_USED_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

  // The later interfaces, of which only the context menu is used.
  NOT_USED_EVENT(WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler)
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
    return E_NOTIMPL;
  }
  NOT_USED_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR,
                                                              COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override { return E_NOTIMPL; }
  NOT_USED_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler)
  NOT_USED_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
  NOT_USED_EVENT(ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler)
  HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR, ICoreWebView2PrintSettings*,
                                       ICoreWebView2PrintToPdfCompletedHandler*) override {
    return E_NOTIMPL;
  }
  NOT_USED_EVENT(IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL) override { return E_NOTIMPL; }
  NOT_USED_EVENT(IsDocumentPlayingAudioChanged, ICoreWebView2IsDocumentPlayingAudioChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL*) override { return E_NOTIMPL; }
  NOT_USED_EVENT(IsDefaultDownloadDialogOpenChanged, ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  put_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT) override { return E_NOTIMPL; }
  NOT_USED_EVENT(BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler)
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(
      LPCWSTR, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler, context_menu_requested)

 private:
  Browser* browser_;
};

// Writes both accessors of a switch. The name becomes the key in the settings map and part of the
// log line, as in "put_IsStatusBarEnabled 0". Reading a name missing from the map would add it as
// off, so each property used below should have its entry there.
#define SETTING(Name)                                                                                             \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return *value = browser_->settings[#Name], S_OK; } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                                                     \
    record("put_" #Name " " + std::to_string(value));                                                             \
    browser_->settings[#Name] = value;                                                                            \
    return S_OK;                                                                                                  \
  }

class Settings final : public Com<ICoreWebView2Settings6, &IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                  &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5,
                                  &IID_ICoreWebView2Settings6> {
 public:
  // Holds no values of its own. Each get_Settings makes another object, and all of them read and
  // write the one map in Browser, so a change made through one shows in the others.
  explicit Settings(Browser* browser) : browser_(browser) {}
  SETTING(IsScriptEnabled)
  SETTING(IsWebMessageEnabled)
  SETTING(AreDefaultScriptDialogsEnabled)
  SETTING(IsStatusBarEnabled)
  SETTING(AreDevToolsEnabled)
  SETTING(AreDefaultContextMenusEnabled)
  SETTING(AreHostObjectsAllowed)
  SETTING(IsZoomControlEnabled)
  SETTING(IsBuiltInErrorPageEnabled)
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
  SETTING(AreBrowserAcceleratorKeysEnabled)
  SETTING(IsPasswordAutosaveEnabled)
  SETTING(IsGeneralAutofillEnabled)
  SETTING(IsPinchZoomEnabled)
  SETTING(IsSwipeNavigationEnabled)

 private:
  Browser* browser_;
};

HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
  if (browser_->closed) return closed_state();
  *settings = new Settings(browser_);
  return S_OK;
}

class Controller final
    : public Com<ICoreWebView2Controller4, &IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                 &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4> {
 public:
  // Makes the view together with the controller. The controller keeps the first reference, and
  // get_CoreWebView2 hands out further ones, so a view that the host kept outlives the controller.
  explicit Controller(Browser* browser) : browser_(browser), view_(new View(browser)) {}

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override { return *visible = browser_->visible, S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    record("put_IsVisible " + std::to_string(visible));
    if (browser_->closed) return closed_state();
    browser_->visible = visible;
    // Shows the window without activating it, so making a view visible doesn't take the focus from
    // another window.
    ShowWindow(browser_->child, visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override { return *bounds = browser_->bounds, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    if (browser_->closed) return closed_state();
    browser_->bounds = bounds;
    // A rectangle gives edges while MoveWindow wants a size: left 10, top 20, right 110 and bottom
    // 220 make a window of 100 by 200 at 10, 20. Resizing is not logged.
    MoveWindow(browser_->child, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  NOT_USED_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    record("MoveFocus " + std::to_string(reason));
    if (browser_->closed) return closed_state();
    // Puts the real keyboard focus on the child window. The "focused" value of standin_state
    // compares against exactly that.
    SetFocus(browser_->child);
    return S_OK;
  }
  NOT_USED_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  NOT_USED_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  NOT_USED_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  NOT_USED_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override { return *parent = browser_->parent, S_OK; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    record("NotifyParentWindowPositionChanged");
    return browser_->closed ? closed_state() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // A second Close succeeds and leaves no line in the log. The same holds when the browser
    // process ended first, as that has already marked the view closed.
    if (browser_->closed) return S_OK;
    // Tells the two orders of shutdown apart. If the host destroyed its own window first, the
    // child went with it, and the log says so.
    const bool standing = IsWindow(browser_->child);
    record(standing ? "Close, the view's window standing" : "Close, the view's window already gone");
    // Marked closed before the window is destroyed. child_procedure runs inside DestroyWindow and
    // would otherwise log that the window went before its controller was closed.
    browser_->closed = true;
    browser_->drop_handlers();
    if (standing) DestroyWindow(browser_->child);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    if (browser_->closed) return closed_state();
    return view_.hand_out(view);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override {
    return *color = browser_->background, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
    // Logged as red, green, blue, alpha, the order that standin_state uses as well. The structure
    // itself begins with alpha, as initial_background shows.
    record("put_DefaultBackgroundColor " + std::to_string(color.R) + " " + std::to_string(color.G) + " " +
           std::to_string(color.B) + " " + std::to_string(color.A));
    browser_->background = color;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
  NOT_USED_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override {
    return *allow = browser_->external_drop, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    record("put_AllowExternalDrop " + std::to_string(allow));
    browser_->external_drop = allow;
    return S_OK;
  }

 private:
  Browser* browser_;
  Ref<ICoreWebView2> view_;
};

// ---- The view's child window, and the drop target the runtime registers on it

// As the runtime's own: while external drops are allowed it hands the page its drag events and takes the
// files, and otherwise refuses them. Either way the page never learns the files' paths.
class PageDropTarget final : public Com<IDropTarget, &IID_IDropTarget> {
 public:
  explicit PageDropTarget(Browser* browser) : browser_(browser) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return answer("dragenter", effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return answer("dragover", effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    // Leaving has no effect to report to the source, so a local takes the value that answer
    // writes.
    DWORD effect = DROPEFFECT_NONE;
    return answer("dragleave", &effect);
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    if (browser_->external_drop) record("the page took a drop, without its paths");
    return answer("drop", effect);
  }

 private:
  // Reads the switch at every event, so a host that changes it in the middle of a drag is obeyed
  // from the next event on. While drops are off the page's list gets nothing and the source is
  // told none; otherwise the answer is copy, whatever the source offered.
  HRESULT answer(const char* event, DWORD* effect) {
    if (browser_->external_drop) browser_->page_drag_events.push_back(event);
    *effect = browser_->external_drop ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  Browser* browser_;
};

void take_drops(Browser& browser) {
  // The Ref lets its reference go at the end of this function, and the one that RegisterDragDrop
  // takes keeps the target alive until child_procedure revokes it. Registration requires that OLE
  // was initialised on this thread.
  Ref<PageDropTarget> target(new PageDropTarget(&browser));
  RegisterDragDrop(browser.child, target.get());
}

LRESULT CALLBACK child_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until make_child has stored the pointer, so messages sent during the creation of the
  // window go to the default procedure only.
  auto* browser = reinterpret_cast<Browser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_DESTROY && browser) {
    // Must happen while the window still exists, and it frees the registered target. For a window
    // that never showed a document there is nothing registered, and the call merely returns an
    // error.
    RevokeDragDrop(hwnd);
    if (browser->creation) {
      // The parent went while the controller was being made: its completion runs now, inside DestroyWindow.
      record("the view's window went while its controller was being made");
      // Taken out before it runs, as the ordinary completion may still be queued or held. That one
      // finds the member empty in make_controller and does nothing, so the host is not answered
      // twice.
      auto creation = std::move(browser->creation);
      browser->creation = nullptr;
      creation(E_ABORT);
    } else if (browser->made && !browser->closed) {
      // Only worth a line for a finished controller that is still open. Where Close or the end of
      // the browser process destroys the window, closed is already set and this stays silent.
      record("the view's window went before its controller was closed");
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND make_child(Browser* browser) {
  // A window class can be registered only once under its name, and the static local makes that
  // happen with the first view.
  static const bool registered = [] {
    WNDCLASSEXW type{sizeof(type)};
    type.lpfnWndProc = child_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"StandInView";
    return RegisterClassExW(&type) != 0;
  }();
  (void)registered;
  // The child fills the parent's client area until the host sets bounds. The bounds kept in
  // Browser stay zero until then.
  RECT client{};
  GetClientRect(browser->parent, &client);
  const auto child =
      CreateWindowExW(0, L"StandInView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, client.right,
                      client.bottom, browser->parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Ties the window to its state. From here on the destruction of the parent is noticed, because
  // child_procedure can find the waiting completion.
  SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(browser));
  return child;
}

// The background a view starts with, which the runtime takes from the environment when it is set there.
COREWEBVIEW2_COLOR initial_background() {
  wchar_t text[32] = {};
  // Without the variable the view starts in opaque white. The variable is read for each new view,
  // so a change counts for the views made after it.
  if (!GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", text, 32)) return {255, 255, 255, 255};
  // The text is a hexadecimal number with alpha in front: 80102030 gives alpha 128, red 16, green
  // 32 and blue 48. The structure has its members in that same order.
  const auto argb = static_cast<unsigned long>(std::wcstoul(text, nullptr, 16));
  return {static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
          static_cast<BYTE>(argb)};
}

// ---- The environment

// A view in private mode keeps no data of its own on disk; the stand-in only notes that it was asked for.
class ControllerOptions final : public Com<ICoreWebView2ControllerOptions, &IID_ICoreWebView2ControllerOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* name) override { return hand_out(profile_, name); }
  // A null name is stored as an empty one, since a wide string can't be built from a null pointer.
  HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR name) override { return profile_ = name ? name : L"", S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override { return *value = in_private_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override { return in_private_ = value, S_OK; }

 private:
  std::wstring profile_;
  BOOL in_private_ = FALSE;
};

// Makes controllers and responses. Each view keeps a reference to its environment, and as views
// are never freed, an environment that made one stays until the program ends, even after the host
// has released it.
struct Environment final
    : Com<ICoreWebView2Environment10, &IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
          &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4, &IID_ICoreWebView2Environment5,
          &IID_ICoreWebView2Environment6, &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
          &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10> {
  std::shared_ptr<EnvironmentState> state = std::make_shared<EnvironmentState>();

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return make_controller(parent, false, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerWithOptions(HWND parent, ICoreWebView2ControllerOptions* options,
                                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Options may be null, which means an ordinary view. The mode is copied at once, so later
    // changes to the options object have no influence on this view.
    BOOL in_private = FALSE;
    if (options) options->get_IsInPrivateModeEnabled(&in_private);
    return make_controller(parent, in_private != FALSE, handler);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
    if (!options) return E_POINTER;
    *options = new ControllerOptions;
    return S_OK;
  }

  // Refusals come back as the result of the call, and the handler hears nothing then. Otherwise
  // the call returns S_OK and the handler is invoked later, exactly once, with a controller or
  // with an error, unless standin_reset throws a held completion away.
  HRESULT make_controller(HWND parent, bool in_private,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // The failures are logged apart, so that the log's "CreateCoreWebView2Controller" lines count the views made.
    if (!IsWindow(parent)) {
      record("a controller was asked for a window that is gone");
      return E_INVALIDARG;
    }
    if (state->ended) {
      record("a controller was asked of an environment whose browser process has ended");
      return closed_state();
    }
    record(in_private ? "CreateCoreWebView2Controller, in private" : "CreateCoreWebView2Controller");
    if (!handler) return E_POINTER;
    auto browser = std::make_shared<Browser>();
    // Listed before the controller is done, so standin_state can already show a view with "made"
    // false while its completion is held.
    browsers.push_back(browser);
    browser->parent = parent;
    browser->in_private = in_private;
    browser->environment = state;
    browser->environment_object = Ref<Environment>::share(this);
    browser->background = initial_background();
    // Made now and not at completion: being a child of the host's window, it is destroyed along
    // with it, and that is how an early end during the wait comes to light.
    browser->child = make_child(browser.get());
    auto waiting = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    // Captures the bare pointer, since a shared one stored inside the object it points to would
    // keep that object alive by itself. The handler is held by a counted reference until this has
    // run.
    browser->creation = [raw = browser.get(), waiting](HRESULT status) {
      if (FAILED(status)) {
        // A creation that failed leaves no window behind. The caller has already emptied the
        // creation member, so the destruction doesn't set off a second answer through
        // child_procedure.
        if (IsWindow(raw->child)) DestroyWindow(raw->child);
        waiting->Invoke(status, nullptr);
        return;
      }
      // Set before the handler runs, so that the host may use or close the controller from inside
      // it and the log describes what happens correctly.
      raw->made = true;
      // The reference held here ends after the call. A host that wants to keep the controller must
      // add its own inside the handler, or the object is deleted when this returns.
      Ref<Controller> controller(new Controller(raw));
      waiting->Invoke(S_OK, controller.get());
    };
    complete("CreateCoreWebView2Controller", [raw = browser.get()](HRESULT status) {
      if (!raw->creation) return;  // already ended by E_ABORT
      auto creation = std::move(raw->creation);
      // Emptied explicitly, because a standard function that was moved from may still hold
      // something. child_procedure tests this member.
      raw->creation = nullptr;
      creation(status);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    // Any status is accepted, and null texts become empty ones. Every response that
    // standin_request reads is expected to come from here, as it casts back to Response.
    if (!response) return E_POINTER;
    *response = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override { return hand_out(L"1.0.0.0", version); }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                                                     ICoreWebView2WebResourceRequest**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown**) override { return E_NOTIMPL; }
  NOT_USED_EVENT(BrowserProcessExited, ICoreWebView2BrowserProcessExitedEventHandler)
  HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR*) override { return E_NOTIMPL; }
  NOT_USED_EVENT(ProcessInfosChanged, ICoreWebView2ProcessInfosChangedEventHandler)
  HRESULT STDMETHODCALLTYPE GetProcessInfos(ICoreWebView2ProcessInfoCollection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR, IStream*, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND,
                                                  ICoreWebView2ContextMenuItem**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(
      HWND, ICoreWebView2ControllerOptions*,
      ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
};

// ---- The context menu, as the runtime offers it on a right click

class MenuItem final : public Com<ICoreWebView2ContextMenuItem, &IID_ICoreWebView2ContextMenuItem> {
 public:
  explicit MenuItem(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return hand_out(wide(name_), name); }
  HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* label) override { return hand_out(wide(name_), label); }
  HRESULT STDMETHODCALLTYPE get_CommandId(INT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Icon(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* kind) override {
    *kind = name_ == "separator" ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                 : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection**) override { return E_NOTIMPL; }
  NOT_USED_EVENT(CustomItemSelected, ICoreWebView2CustomItemSelectedEventHandler)

 private:
  std::string name_;
};

class MenuItems final
    : public Com<ICoreWebView2ContextMenuItemCollection, &IID_ICoreWebView2ContextMenuItemCollection> {
 public:
  // Open to standin_context_menu, which fills the list before the event and reads after it what
  // the host left.
  std::vector<Ref<MenuItem>> items;
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** item) override {
    if (index >= items.size()) return E_INVALIDARG;
    ICoreWebView2ContextMenuItem* found = items[index].get();
    // The caller receives a reference of its own, so the item survives even if it is removed from
    // the list while the host still uses it.
    found->AddRef();
    *item = found;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
    if (index >= items.size()) return E_INVALIDARG;
    // The items behind move up by one: removing index 1 from back, reload, print leaves print at
    // index 1. A loop that removes items must go backwards or stay at the same index after a
    // removal.
    items.erase(items.begin() + index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32, ICoreWebView2ContextMenuItem*) override { return E_NOTIMPL; }
};

class MenuArgs final
    : public Com<ICoreWebView2ContextMenuRequestedEventArgs, &IID_ICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  // Shares the list and doesn't copy it. What the host removes through get_MenuItems is therefore
  // gone for standin_context_menu too.
  explicit MenuArgs(Ref<MenuItems> items) : items_(std::move(items)) {}
  BOOL handled() const { return handled_; }
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** items) override {
    if (!items) return E_POINTER;
    items_->AddRef();
    *items = items_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Location(POINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }

 private:
  Ref<MenuItems> items_;
  BOOL handled_ = FALSE;
};

// ---- Dragged files, as the shell offers them

class FileDrop final : public Com<IDataObject, &IID_IDataObject> {
 public:
  // Expects the list in the layout that the shell uses, already closed by the extra NUL.
  // standin_drag builds it that way.
  explicit FileDrop(std::wstring names) : names_(std::move(names)) {}
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Uses the same test as QueryGetData, so the two can't disagree about which formats are
    // offered.
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    // One block holds the header and the names right behind it. For the single path C:\a that is
    // 20 bytes of header and 6 wide units, 4 characters and 2 NULs, together 32 bytes.
    const auto size = sizeof(DROPFILES) + names_.size() * sizeof(wchar_t);
    // Zeroed memory, so the drop point and the other fields that are not set below are 0. It is
    // movable, as the handle is what gets passed on.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the names from the start of the block, not a pointer.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names_.data(), names_.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // Null means that the receiver frees the memory itself, through ReleaseStgMedium. Each call
    // makes a new block, so one receiver's release doesn't affect another.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // The storage kinds are bits, so a caller that accepts several is served as long as global
    // memory is among them. A null format is refused.
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // The COM rules want this pointer cleared even when the method isn't supported, so that a
    // caller doesn't use what was there before.
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    // Only the direction for reading has formats, and there is one: the whole content, which the
    // index -1 stands for, in global memory.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &format, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::wstring names_;  // each ending in NUL, and one more NUL
};

}  // namespace

// ---- The loader's entry points

STDAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record("CreateCoreWebView2EnvironmentWithOptions " + utf8(user_data_folder ? user_data_folder : L""));
  if (!handler) return E_POINTER;
  // The one place that looks at at_once: the call fails directly and its handler is never invoked.
  // This lets a test play a runtime that can't even begin, as opposed to one that fails later.
  if (const auto& answer = answers["CreateCoreWebView2EnvironmentWithOptions"]; answer.at_once) return answer.status;
  auto waiting = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  complete("CreateCoreWebView2EnvironmentWithOptions", [waiting](HRESULT status) {
    record("the environment is made");
    // On failure the handler gets the error and a null environment. On success the reference here
    // ends with the work, so the host has to add its own to keep the environment.
    Ref<Environment> environment(SUCCEEDED(status) ? new Environment : nullptr);
    waiting->Invoke(status, environment.get());
  });
  return S_OK;
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  record("GetAvailableCoreWebView2BrowserVersionString");
  if (!version) return E_POINTER;
  *version = nullptr;
  // Answers inside the call, so only the status counts and holding has no meaning here. A failure
  // leaves the caller's pointer null, which is how a test plays a machine without the runtime.
  const auto status = answers["GetAvailableCoreWebView2BrowserVersionString"].status;
  return FAILED(status) ? status : hand_out(L"1.0.0.0", version);
}

// ---- What the tests ask

STANDIN_API void standin_watch(StandInWatcher watching) { watcher = watching; }
STANDIN_API void standin_receive(StandInReceiver receiving) { receiver = receiving; }

STANDIN_API void standin_answer(const char* call, HRESULT status, BOOL held) {
  // Replaces the whole answer, so an earlier standin_refuse for the same call is lifted. It stays
  // in force for all later calls of that name until it is changed or standin_reset runs.
  answers[call] = {status, held != FALSE};
}

// Only CreateCoreWebView2EnvironmentWithOptions fails directly because of this. For a call that
// goes through complete, the status arrives with its completion as usual.
STANDIN_API void standin_refuse(const char* call, HRESULT status) { answers[call] = {status, false, true}; }

// Moves the held completions of one call to the message loop and returns how many there were, 0 if
// none. With A, B and A held, releasing A returns 2 and leaves B. They haven't run when this
// returns; the caller must let the loop turn first.
STANDIN_API int standin_release(const char* call) {
  int count = 0;
  std::vector<std::pair<std::string, std::function<void()>>> kept;
  for (auto& [name, run] : held_calls) {
    if (name == call) {
      later(std::move(run));
      ++count;
    } else {
      kept.emplace_back(std::move(name), std::move(run));
    }
  }
  held_calls = std::move(kept);
  return count;
}

// Held completions are dropped without running, so their handlers are released and hear nothing.
// Views, watcher and receiver stay. A controller whose completion was dropped remains waiting, and
// destroying its window still answers with E_ABORT.
STANDIN_API void standin_reset() {
  calls_log.clear();
  answers.clear();
  held_calls.clear();
}

// Points into the log itself, so the text must be copied before the next line is recorded or the
// log is reset.
STANDIN_API const char* standin_calls() { return calls_log.c_str(); }

STANDIN_API const char* standin_state(HWND parent) {
  // The static string keeps the returned pointer valid until the next call of this function, also
  // for another window.
  static std::string text;
  const auto* browser = newest_in(parent);
  if (!browser) return text = "null", text.c_str();
  Json settings = Json::object();
  for (const auto& [name, value] : browser->settings) settings[name] = value != FALSE;
  const auto& color = browser->background;
  // Describes the newest view as JSON, closed or not. "document" is null while there is no page,
  // and otherwise the text of the scripts that ran in it, which shows whether a script was
  // registered in time.
  text = Json{{"made", browser->made},
              {"closed", browser->closed},
              {"inPrivate", browser->in_private},
              {"visible", browser->visible != FALSE},
              {"background", {color.R, color.G, color.B, color.A}},
              {"externalDrop", browser->external_drop != FALSE},
              {"dragEvents", browser->page_drag_events},
              {"settings", settings},
              {"source", utf8(browser->source)},
              {"document", browser->document ? Json(utf8(*browser->document)) : Json(nullptr)},
              {"focused", GetFocus() == browser->child && browser->child}}
             .dump();
  return text.c_str();
}

STANDIN_API BOOL standin_post(HWND parent, const char* text) {
  auto* browser = newest_in(parent);
  // A view without a page has nobody who could post. TRUE means only that the message was queued.
  if (!browser || browser->closed || !browser->document) return FALSE;
  later([browser, message = wide(text)] {
    // Checked again, since the view may have closed or lost its page before this turn. The message
    // is then dropped without a line in the log.
    if (browser->closed || !browser->document) return;
    Ref<MessageArgs> args(new MessageArgs(browser->source, message));
    browser->message_received.raise(static_cast<ICoreWebView2*>(nullptr), args.get());
  });
  return TRUE;
}

// Asks for a resource as the page would and returns what it would learn. Unlike the other events
// this one is raised inside the call, as the answer is the return value. The result is "null" when
// there is no open view, no filter covers the address or no handler set a response.
STANDIN_API const char* standin_request(HWND parent, const char* uri) {
  static std::string text;
  text = "null";
  auto* browser = newest_in(parent);
  const auto address = wide(uri);
  if (!browser || browser->closed) return text.c_str();
  bool filtered = false;
  for (const auto& filter : browser->filters) filtered = filtered || matches(filter, address);
  if (!filtered) return text.c_str();
  Ref<ResourceArgs> args(new ResourceArgs(address));
  browser->resource_requested.raise(static_cast<ICoreWebView2*>(nullptr), args.get());
  if (auto* response = static_cast<Response*>(args->response())) text = response->seen().dump();
  return text.c_str();
}

// A failure of the browser process ends every view of its environment, while any other kind only
// takes the page of this one view. The event comes on a later turn, and the log gets one line when
// it is asked for and another once it has been raised.
STANDIN_API BOOL standin_fail_process(HWND parent, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto* failed = newest_in(parent);
  if (!failed || failed->closed) return FALSE;
  record("the runtime reports a failed process of kind " + std::to_string(kind));
  later([failed, kind] {
    Ref<FailedArgs> args(new FailedArgs(kind));
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      // The page is gone; the view shows its error page until it is reloaded.
      failed->document.reset();
      failed->process_failed.raise(static_cast<ICoreWebView2*>(nullptr), args.get());
      record("ProcessFailed raised");
      return;
    }
    // Every view of the environment is closed, and the environment is of no more use.
    failed->environment->ended = true;
    // Goes through all views ever made, as several windows may share one environment. The closed
    // ones are skipped and hear nothing.
    for (const auto& browser : browsers) {
      if (browser->environment != failed->environment || browser->closed) continue;
      // Closed before the event, so the handler finds the view as a host would after such a
      // failure: calls that check for it fail with closed_state, and Close does nothing.
      browser->closed = true;
      browser->document.reset();
      browser->process_failed.raise(static_cast<ICoreWebView2*>(nullptr), args.get());
      // Only after the event, or nobody would hear it. The window goes last, and child_procedure
      // stays silent because the view is already marked closed.
      browser->drop_handlers();
      if (IsWindow(browser->child)) DestroyWindow(browser->child);
    }
    record("ProcessFailed raised");
  });
  return TRUE;
}

// Plays a whole drag within one call, with the left button held. It returns -1 when there is no
// view or no drop target, 0 when the drag was refused or left without a drop, and otherwise the
// effect that the target reported, 1 for a copy. The paths come one after the other, each ended by
// a NUL, with one more NUL at the end.
STANDIN_API int standin_drag(HWND parent, const wchar_t* paths, POINT at, BOOL release) {
  auto* browser = newest_in(parent);
  if (!browser || !IsWindow(browser->child)) return -1;
  // What OLE keeps for the target registered on a window; DoDragDrop finds it there.
  auto* target = static_cast<IDropTarget*>(GetPropW(browser->child, L"OleDropTargetInterface"));
  if (!target) {
    record("a drop found no target");
    return -1;
  }
  std::wstring names;
  // Steps from name to name until it meets an empty one, and puts back the NUL that the conversion
  // to a string leaves out. An empty list gives no names.
  for (const wchar_t* name = paths; *name; name += std::wcslen(name) + 1) names += std::wstring(name) + L'\0';
  names += L'\0';
  Ref<FileDrop> data(new FileDrop(names));
  POINT screen = at;
  // The test gives a point inside the view, while OLE hands screen coordinates to a drop target.
  ClientToScreen(browser->child, &screen);
  const POINTL point{screen.x, screen.y};
  const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // Works in both directions: it carries what the source allows into the call and the target's
  // choice out of it. That is why it is set anew before each of the calls below.
  DWORD effect = offered;
  target->DragEnter(data.get(), MK_LBUTTON, point, &effect);
  if (effect != DROPEFFECT_NONE) {
    effect = offered;
    target->DragOver(MK_LBUTTON, point, &effect);
  }
  // A target that refuses, on entering or on moving, gets DragLeave and never Drop, and so does a
  // drag that the test doesn't release. Both return 0, and the log line tells them apart.
  if (effect == DROPEFFECT_NONE || !release) {
    target->DragLeave();
    record(effect == DROPEFFECT_NONE ? "a drop was refused" : "a drag left the view");
    return 0;
  }
  effect = offered;
  target->Drop(data.get(), MK_LBUTTON, point, &effect);
  record("a drop was taken with effect " + std::to_string(effect));
  return static_cast<int>(effect);
}

STANDIN_API int standin_drop(HWND parent, const wchar_t* paths, POINT at) {
  return standin_drag(parent, paths, at, TRUE);
}

// Plays a right click on the page. The names are a JSON array of strings, and "separator" makes a
// separator. Given back, separator and reload, a host that removes index 1 leaves "items" with
// back and reload, and "handled" tells whether it takes over the menu. Without an open view and a
// document the result is "null".
STANDIN_API const char* standin_context_menu(HWND parent, const char* names) {
  static std::string text;
  auto* browser = newest_in(parent);
  if (!browser || browser->closed || !browser->document) return text = "null", text.c_str();
  Ref<MenuItems> items(new MenuItems);
  // Each new item starts with one reference, which the Ref in the list takes over.
  for (const auto& name : Json::parse(names)) items->items.emplace_back(new MenuItem(name.get<std::string>()));
  Ref<MenuArgs> args(new MenuArgs(items));
  browser->context_menu_requested.raise(static_cast<ICoreWebView2*>(nullptr), args.get());
  Json shown = Json::array();
  // Read from the same list that the host was given, after all handlers have returned.
  for (const auto& item : items->items) shown.push_back(item->name());
  text = Json{{"items", shown}, {"handled", args->handled() != FALSE}}.dump();
  return text.c_str();
}

// The browser view on WebView2, the only file that includes its SDK's header. It carries text,
// requests and notices between the browser and ViewEvents and decides nothing itself.
// Written for MinGW: plain COM, with the completion and event handlers as small classes of our own.

#include <shlwapi.h>

#include <WebView2.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com.hpp"
#include "context_menu.hpp"
#include "loader.hpp"
#include "view.hpp"
#include "wide.hpp"

namespace webhost::win32 {

namespace {

using platform::windows::to_utf8;
using platform::windows::to_wide;

// COM interfaces have no virtual destructor: an object is destroyed by its own Release, never through
// an interface pointer, so the warning about the missing one says nothing about these classes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The reference counting of one interface of ours; `Self` is the class that implements it.
template <typename Self, typename Interface, const IID* Iid>
class Counted : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != *Iid) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  ULONG references_ = 1;
};

// One handler interface, its Invoke given by a function.
template <typename Interface, const IID* Iid, typename... Args>
class Handler final : public Counted<Handler<Interface, Iid, Args...>, Interface, Iid> {
 public:
  explicit Handler(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
  // A body that closes the view has the runtime let go of this handler while it runs.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    this->AddRef();
    const auto result = body_(args...);
    this->Release();
    return result;
  }

 private:
  std::function<HRESULT(Args...)> body_;
};

// Strings the view hands out are the caller's to free.
std::string take(LPWSTR text) {
  if (!text) return {};
  std::string out = to_utf8(text);
  CoTaskMemFree(text);
  return out;
}

PagePermission permission_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
      return PagePermission::microphone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return PagePermission::camera;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
      return PagePermission::clipboard_read;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
      return PagePermission::notifications;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
      return PagePermission::geolocation;
    default:
      return PagePermission::other;
  }
}

using EnvironmentCreated =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCreated =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                            &IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, &IID_ICoreWebView2WebMessageReceivedEventHandler,
            ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStarting =
    Handler<ICoreWebView2NavigationStartingEventHandler, &IID_ICoreWebView2NavigationStartingEventHandler,
            ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted =
    Handler<ICoreWebView2NavigationCompletedEventHandler, &IID_ICoreWebView2NavigationCompletedEventHandler,
            ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using NewWindowRequested =
    Handler<ICoreWebView2NewWindowRequestedEventHandler, &IID_ICoreWebView2NewWindowRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ResourceRequested =
    Handler<ICoreWebView2WebResourceRequestedEventHandler, &IID_ICoreWebView2WebResourceRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using PermissionRequested =
    Handler<ICoreWebView2PermissionRequestedEventHandler, &IID_ICoreWebView2PermissionRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>;
using TitleChanged = Handler<ICoreWebView2DocumentTitleChangedEventHandler,
                             &IID_ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*>;
using ProcessFailed = Handler<ICoreWebView2ProcessFailedEventHandler, &IID_ICoreWebView2ProcessFailedEventHandler,
                              ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using ContextMenuRequested =
    Handler<ICoreWebView2ContextMenuRequestedEventHandler, &IID_ICoreWebView2ContextMenuRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>;

// The runtime is installed apart from the program; the loader may say at once that there is none, or
// answer later that it could not start. Either way the user is told the same, and where to get it.
const std::string runtime_failure =
    "the browser view (WebView2) runtime is not installed or could not start; install Microsoft's WebView2 Runtime "
    "(Evergreen) from " +
    std::string(runtime_download_page);

// The view is brought back after its processes end at most this often within the span.
constexpr std::size_t recoveries_allowed = 3;
constexpr ULONGLONG recovery_span_ms = 60'000;
constexpr std::string_view gave_up_notice =
    "Страница не может быть показана: процессы браузера WebView2 завершаются раз за разом. Закройте окно и "
    "запустите программу снова; если это повторится, переустановите WebView2 Runtime.";

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

template <typename Interface>
Held<Interface> query(IUnknown* object, const IID& iid) {
  Held<Interface> out;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
  return out;
}

class WebView2;

// Stands in front of the view's own drop target on its child windows. The view's target gives the page
// its drag events (enter, over, leave and drop), as the view on Linux does, but never the dropped files'
// paths; this one passes every call on to it and, at a drop of files, reads their paths for the host,
// which tells the page as it does on Linux.
class FileDrop final : public Counted<FileDrop, IDropTarget, &IID_IDropTarget> {
 public:
  FileDrop(std::weak_ptr<WebView2> view, IDropTarget* page) : view_(std::move(view)), page_(page) { page_->AddRef(); }
  ~FileDrop() { page_->Release(); }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    return page_->DragEnter(data, keys, at, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    return page_->DragOver(keys, at, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return page_->DragLeave(); }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  std::weak_ptr<WebView2> view_;
  IDropTarget* page_;
};

#pragma GCC diagnostic pop

// The view's state. The runtime holds our handlers for as long as it likes, and calls them after the
// window is gone (during its DestroyWindow with E_ABORT, or later): each holds this object weakly and
// does nothing once it is closed, and while one runs it keeps the object alive.
class WebView2 final : public std::enable_shared_from_this<WebView2> {
 public:
  WebView2(HWND parent, ViewSetup setup, ViewEvents& events, CreateEnvironment create)
      : parent_(parent), setup_(std::move(setup)), events_(events), create_(create) {}

  base::Result<void> start() {
    auto* created = guarded<EnvironmentCreated>(&WebView2::environment_created);
    const auto folder = setup_.data_folder.wstring();
    const auto asked = create_(nullptr, folder.c_str(), nullptr, created);
    created->Release();
    if (FAILED(asked)) return base::fail(base::Error::message(environment_failure(asked)));
    return {};
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    release_view();
  }

  void navigate(const std::string& url) {
    if (view_.pointer) view_->Navigate(to_wide(url).c_str());
  }
  void run_script(const std::string& script) {
    if (view_.pointer) view_->ExecuteScript(to_wide(script).c_str(), nullptr);
  }
  std::string current_url() {
    LPWSTR source = nullptr;
    if (!view_.pointer || FAILED(view_->get_Source(&source))) return {};
    return take(source);
  }
  void set_bounds(const RECT& bounds) {
    if (controller_.pointer) controller_->put_Bounds(bounds);
  }
  void focus() {
    if (controller_.pointer) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void set_visible(bool visible) {
    visible_ = visible;
    if (controller_.pointer) controller_->put_IsVisible(visible);
  }
  void parent_moved() {
    if (controller_.pointer) controller_->NotifyParentWindowPositionChanged();
  }
  void set_background(std::uint32_t rgb) {
    setup_.background = rgb;
    show_background();
  }
  void show_background() {
    if (!controller_.pointer) return;
    const auto colours = query<ICoreWebView2Controller2>(controller_.pointer, IID_ICoreWebView2Controller2);
    const auto rgb = setup_.background;
    if (colours.pointer)
      colours->put_DefaultBackgroundColor(setup_.transparent ? COREWEBVIEW2_COLOR{0, 0, 0, 0}
                                                             : COREWEBVIEW2_COLOR{255, static_cast<BYTE>(rgb >> 16),
                                                                                  static_cast<BYTE>(rgb >> 8),
                                                                                  static_cast<BYTE>(rgb)});
  }

  void dropped(IDataObject* data, POINTL at) {
    if (closed_) return;
    STGMEDIUM medium{};
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Text or a link dragged from another program is the page's alone.
    if (FAILED(data->GetData(&format, &medium))) return;
    // The medium's memory is the drop's; it is freed with the medium, not as a drop of the shell's own.
    auto paths = dropped_paths(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    POINT point{at.x, at.y};
    ScreenToClient(parent_, &point);
    events_.files_dropped(std::move(paths), point);
  }

 private:
  static std::string hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(status));
    return text;
  }

  // A handler that calls `method` while this view is open, and does nothing once it is closed or gone.
  template <typename Made, typename... Args>
  Made* guarded(HRESULT (WebView2::*method)(Args...)) {
    return new Made([weak = weak_from_this(), method](Args... args) -> HRESULT {
      const auto self = weak.lock();
      if (!self || self->closed_) return S_OK;
      return ((*self).*method)(args...);
    });
  }

  HRESULT fail(const std::string& what, HRESULT status) {
    close();
    events_.view_failed(what + ": " + hex(status));
    return S_OK;
  }

  // Only a runtime that is not there is told as missing, with where to get it; any other failure is
  // told as what the system says it was, which installing the runtime again would not mend.
  static std::string environment_failure(HRESULT status) {
    if (status == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return runtime_failure + ": " + hex(status);
    return "the browser view (WebView2) runtime could not start: " +
           platform::windows::error_text(static_cast<unsigned long>(status)) + " (" + hex(status) + ")";
  }

  HRESULT environment_created(HRESULT status, ICoreWebView2Environment* environment) {
    if (FAILED(status) || !environment) {
      close();
      events_.view_failed(environment_failure(FAILED(status) ? status : E_NOINTERFACE));
      return S_OK;
    }
    environment->AddRef();
    environment_.pointer = environment;
    auto* made = guarded<ControllerCreated>(&WebView2::attach);
    HRESULT asked = S_OK;
    if (setup_.keeps_no_data) {
      const auto privately = query<ICoreWebView2Environment10>(environment, IID_ICoreWebView2Environment10);
      Held<ICoreWebView2ControllerOptions> options;
      if (!privately.pointer || FAILED(privately->CreateCoreWebView2ControllerOptions(options.put()))) {
        made->Release();
        return fail("the browser view's runtime is too old to keep this page's data off the disk", E_NOINTERFACE);
      }
      options->put_IsInPrivateModeEnabled(TRUE);
      asked = privately->CreateCoreWebView2ControllerWithOptions(parent_, options.pointer, made);
    } else {
      asked = environment->CreateCoreWebView2Controller(parent_, made);
    }
    made->Release();
    if (FAILED(asked)) return fail("the browser view could not be made", asked);
    return S_OK;
  }

  HRESULT attach(HRESULT status, ICoreWebView2Controller* controller) {
    // The window went while its view was being made; there is nobody left to tell.
    if (status == E_ABORT || !IsWindow(parent_)) {
      close();
      return S_OK;
    }
    if (FAILED(status) || !controller) return fail("the browser view could not be made", status);
    controller->AddRef();
    controller_.pointer = controller;
    if (FAILED(controller->get_CoreWebView2(view_.put())) || !view_.pointer)
      return fail("the browser view could not be made", E_NOINTERFACE);
    controller_->put_IsVisible(visible_);
    configure();
    listen();
    take_drops();
    for (const auto& origin : setup_.answered_origins)
      view_->AddWebResourceRequestedFilter(to_wide(origin + "/*").c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // The first page may load only once the bridge is in place, or it would start without one.
    auto* added = guarded<ScriptAdded>(&WebView2::bridge_added);
    const auto asked = view_->AddScriptToExecuteOnDocumentCreated(to_wide(setup_.bridge_script).c_str(), added);
    added->Release();
    if (FAILED(asked)) return fail("the browser view refused the bridge script", asked);
    return S_OK;
  }

  HRESULT bridge_added(HRESULT status, LPCWSTR) {
    if (FAILED(status)) return fail("the browser view refused the bridge script", status);
    events_.view_ready();
    return S_OK;
  }

  void configure() {
    if (const auto settings = settings_of(); settings.pointer) {
      settings->put_AreDevToolsEnabled(setup_.devtools);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
      // Text fields keep their edit menu; where the runtime cannot trim its menus, none is shown.
      const auto trims = query<ICoreWebView2_11>(view_.pointer, IID_ICoreWebView2_11);
      settings->put_AreDefaultContextMenusEnabled(setup_.devtools || trims.pointer);
      // A browser's keys (reload, print, find, history) and its form filling have no place in our pages.
      if (const auto keys = query<ICoreWebView2Settings3>(settings.pointer, IID_ICoreWebView2Settings3); keys.pointer)
        keys->put_AreBrowserAcceleratorKeysEnabled(setup_.devtools);
      if (const auto filling = query<ICoreWebView2Settings4>(settings.pointer, IID_ICoreWebView2Settings4);
          filling.pointer)
        filling->put_IsGeneralAutofillEnabled(FALSE);
      if (const auto swipes = query<ICoreWebView2Settings6>(settings.pointer, IID_ICoreWebView2Settings6);
          swipes.pointer)
        swipes->put_IsSwipeNavigationEnabled(FALSE);
    }
    // An opaque window shows the pages' own background until a page paints, never the view's white.
    show_background();
    // Drops from other programs stay allowed, as they are by default: without them the view's target
    // refuses every drag and the page hears of none. A file that no page takes would be opened as a
    // page, which the navigation rule refuses.
    const auto dropping = query<ICoreWebView2Controller4>(controller_.pointer, IID_ICoreWebView2Controller4);
    if (dropping.pointer) dropping->put_AllowExternalDrop(TRUE);
  }

  Held<ICoreWebView2Settings> settings_of() {
    Held<ICoreWebView2Settings> settings;
    view_->get_Settings(settings.put());
    return settings;
  }

  void listen() {
    EventRegistrationToken token{};
    auto* message = guarded<MessageReceived>(&WebView2::message_received);
    view_->add_WebMessageReceived(message, &token);
    message->Release();
    auto* starting = guarded<NavigationStarting>(&WebView2::navigation_starting);
    view_->add_NavigationStarting(starting, &token);
    starting->Release();
    auto* completed = guarded<NavigationCompleted>(&WebView2::navigation_completed);
    view_->add_NavigationCompleted(completed, &token);
    completed->Release();
    auto* window = guarded<NewWindowRequested>(&WebView2::new_window_requested);
    view_->add_NewWindowRequested(window, &token);
    window->Release();
    auto* resource = guarded<ResourceRequested>(&WebView2::resource_requested);
    view_->add_WebResourceRequested(resource, &token);
    resource->Release();
    auto* permission = guarded<PermissionRequested>(&WebView2::permission_requested);
    view_->add_PermissionRequested(permission, &token);
    permission->Release();
    auto* title = guarded<TitleChanged>(&WebView2::title_changed);
    view_->add_DocumentTitleChanged(title, &token);
    title->Release();
    auto* failed = guarded<ProcessFailed>(&WebView2::process_failed);
    view_->add_ProcessFailed(failed, &token);
    failed->Release();
    if (!setup_.devtools) {
      if (const auto menus = query<ICoreWebView2_11>(view_.pointer, IID_ICoreWebView2_11); menus.pointer) {
        auto* menu = guarded<ContextMenuRequested>(&WebView2::context_menu_requested);
        menus->add_ContextMenuRequested(menu, &token);
        menu->Release();
      }
    }
  }

  HRESULT message_received(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr, text = nullptr;
    args->get_Source(&source);
    const auto from = take(source);
    // Only the top frame's messages arrive here; a text that is no string is no message of ours.
    if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) events_.message(from, true, take(text));
    return S_OK;
  }

  HRESULT navigation_starting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    if (events_.navigation_starting(take(uri)) == Navigation::refuse) args->put_Cancel(TRUE);
    return S_OK;
  }

  HRESULT navigation_completed(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
    take_drops();
    events_.loaded();
    return S_OK;
  }

  HRESULT new_window_requested(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    BOOL user = FALSE;
    args->get_Uri(&uri);
    args->get_IsUserInitiated(&user);
    args->put_Handled(TRUE);
    events_.new_window_requested(take(uri), user != FALSE);
    return S_OK;
  }

  HRESULT resource_requested(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    Held<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&uri))) return S_OK;
    const auto answer = events_.request(take(uri));
    if (answer) respond(args, *answer);
    return S_OK;
  }

  HRESULT permission_requested(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
    COREWEBVIEW2_PERMISSION_KIND kind{};
    args->get_PermissionKind(&kind);
    args->put_State(events_.permission(permission_of(kind)) ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                            : COREWEBVIEW2_PERMISSION_STATE_DENY);
    return S_OK;
  }

  HRESULT title_changed(ICoreWebView2* view, IUnknown*) {
    LPWSTR text = nullptr;
    view->get_DocumentTitle(&text);
    events_.title_changed(take(text));
    return S_OK;
  }

  // A page's renderer that ended leaves the runtime's error page, which a reload replaces; a browser
  // process that ended has closed every view, and only a new one shows pages again. A view whose
  // processes keep ending is not brought back for ever: after a few tries in a short time the window
  // says so, and the view stays closed.
  HRESULT process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    const bool recoverable = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                             kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (recoverable && !may_recover()) {
      close();
      events_.view_gave_up(std::string(gave_up_notice));
      return S_OK;
    }
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
      view_->Reload();
    } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      std::fprintf(stderr, "[webhost] the browser view's process ended; making the view again\n");
      release_view();
      if (auto started = start(); !started) events_.view_failed(started.error().inner());
    }
    return S_OK;
  }

  // Counts this recovery among those of the last span; false once they are used up.
  bool may_recover() {
    const auto now = GetTickCount64();
    std::erase_if(recoveries_, [&](ULONGLONG at) { return now - at > recovery_span_ms; });
    if (recoveries_.size() >= recoveries_allowed) return false;
    recoveries_.push_back(now);
    return true;
  }

  HRESULT context_menu_requested(ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
    Held<ICoreWebView2ContextMenuItemCollection> items;
    if (FAILED(args->get_MenuItems(items.put()))) return S_OK;
    UINT32 count = 0;
    items->get_Count(&count);
    std::vector<MenuItem> entries;
    for (UINT32 i = 0; i < count; ++i) {
      Held<ICoreWebView2ContextMenuItem> item;
      MenuItem entry;
      if (SUCCEEDED(items->GetValueAtIndex(i, item.put()))) {
        LPWSTR name = nullptr;
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind{};
        item->get_Name(&name);
        item->get_Kind(&kind);
        entry.name = take(name);
        entry.separator = kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
      }
      entries.push_back(std::move(entry));
    }
    const auto kept = kept_menu_items(entries);
    // From the end, so that the indices still to come stay where they were.
    for (UINT32 i = count; i-- > 0;)
      if (!kept[i]) items->RemoveValueAtIndex(i);
    if (std::find(kept.begin(), kept.end(), true) == kept.end()) args->put_Handled(TRUE);
    return S_OK;
  }

  static FileFailure failure_of(HRESULT status) {
    if (status == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || status == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
      return FileFailure::missing;
    if (status == E_ACCESSDENIED) return FileFailure::refused;
    return FileFailure::other;
  }

  void respond(ICoreWebView2WebResourceRequestedEventArgs* args, const WebResponse& answer) {
    Held<IStream> body;
    if (!answer.file.empty()) {
      const auto opened = SHCreateStreamOnFileEx(answer.file.wstring().c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0,
                                                 FALSE, nullptr, body.put());
      // A file that cannot be opened is answered with why, never as an empty page of 200.
      if (FAILED(opened) || !body.pointer) return respond(args, unopened_file(failure_of(opened)));
    } else
      body.pointer =
          SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size()));
    Held<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(body.pointer, answer.status, to_wide(answer.reason).c_str(),
                                                          to_wide(header_block(answer)).c_str(), response.put())))
      args->put_Response(response.pointer);
  }

  // Stands ours in front of the view's own target on each of the view's child windows that has one. The
  // view may register its target only once a page shows, or anew, so this runs again after every load.
  void take_drops() {
    std::vector<HWND> children;
    EnumChildWindows(
        parent_,
        [](HWND child, LPARAM found) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (const auto child : children) {
      // The target a window has registered is kept by the system as this property of the window; the
      // view offers no other way to its own.
      auto* page = static_cast<IDropTarget*>(GetPropW(child, L"OleDropTargetInterface"));
      const auto ours = std::ranges::find(drop_targets_, child, &TakenDrop::window);
      if (!page || (ours != drop_targets_.end() && ours->target == page)) continue;
      page->AddRef();
      RevokeDragDrop(child);
      auto* target = new FileDrop(weak_from_this(), page);
      if (SUCCEEDED(RegisterDragDrop(child, target))) {
        if (ours != drop_targets_.end()) drop_targets_.erase(ours);
        drop_targets_.push_back({child, target});
      } else {
        RegisterDragDrop(child, page);
      }
      target->Release();
      page->Release();
    }
  }

  // Closed before its window goes, as the runtime asks; the window's children go with the view.
  void release_view() {
    for (const auto& taken : drop_targets_)
      if (IsWindow(taken.window)) RevokeDragDrop(taken.window);
    drop_targets_.clear();
    if (controller_.pointer) controller_->Close();
    view_.reset();
    controller_.reset();
    environment_.reset();
  }

  HWND parent_;
  ViewSetup setup_;
  ViewEvents& events_;
  CreateEnvironment create_;
  bool closed_ = false;
  bool visible_ = true;
  std::vector<ULONGLONG> recoveries_;  // when the view's processes last ended, within the span
  // The child windows whose drops go through ours, with ours only to know it again.
  struct TakenDrop {
    HWND window;
    const IDropTarget* target;
  };
  std::vector<TakenDrop> drop_targets_;
  Held<ICoreWebView2Environment> environment_;
  Held<ICoreWebView2Controller> controller_;
  Held<ICoreWebView2> view_;
};

HRESULT STDMETHODCALLTYPE FileDrop::Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) {
  const auto taken = page_->Drop(data, keys, at, effect);
  if (const auto view = view_.lock(); view && data && SUCCEEDED(taken) && *effect != DROPEFFECT_NONE)
    view->dropped(data, at);
  return taken;
}

// What the host holds: the view ends with it, whatever of it the runtime still holds.
class HeldView final : public BrowserView {
 public:
  explicit HeldView(std::shared_ptr<WebView2> view) : view_(std::move(view)) {}
  ~HeldView() override { view_->close(); }
  void navigate(const std::string& url) override { view_->navigate(url); }
  void run_script(const std::string& script) override { view_->run_script(script); }
  std::string current_url() override { return view_->current_url(); }
  void set_bounds(const RECT& bounds) override { view_->set_bounds(bounds); }
  void focus() override { view_->focus(); }
  void set_visible(bool visible) override { view_->set_visible(visible); }
  void parent_moved() override { view_->parent_moved(); }
  void set_background(std::uint32_t rgb) override { view_->set_background(rgb); }
  void close() override { view_->close(); }

 private:
  std::shared_ptr<WebView2> view_;
};

}  // namespace

base::Result<std::unique_ptr<BrowserView>> create_browser_view(HWND parent, const ViewSetup& setup,
                                                               ViewEvents& events) {
  return create_browser_view_with(TRY(load_view_loader(setup.data_folder)), parent, setup, events);
}

base::Result<std::unique_ptr<BrowserView>> create_browser_view_with(HMODULE loader, HWND parent, const ViewSetup& setup,
                                                                    ViewEvents& events) {
  // GetProcAddress gives every entry point one type; the way to the real one goes through a plain function pointer.
  const auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void (*)()>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!create) return base::fail(base::Error::message("the browser view's loader lacks its entry point"));
  auto view = std::make_shared<WebView2>(parent, setup, events, create);
  TRY_VOID(view->start());
  return std::unique_ptr<BrowserView>(std::make_unique<HeldView>(std::move(view)));
}

}  // namespace webhost::win32

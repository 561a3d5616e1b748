// The browser view on WebView2, the only file that includes its SDK's header. It carries text,
// requests and notices between the browser and ViewEvents and decides nothing itself.
// Written for MinGW: plain COM, with the completion and event handlers as small classes of our own.

#include <shlwapi.h>

#include <WebView2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "com.hpp"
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

// One handler interface, its Invoke given by a function.
template <typename Interface, const IID* Iid, typename... Args>
class Handler final : public Interface {
 public:
  explicit Handler(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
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
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  std::function<HRESULT(Args...)> body_;
  ULONG references_ = 1;
};

#pragma GCC diagnostic pop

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

// The runtime is installed apart from the program; the loader may say at once that there is none, or
// answer later that it could not start. Either way the user is told the same.
constexpr std::string_view runtime_failure = "the browser view (WebView2) runtime is not installed or could not start";

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

class WebView2 final : public BrowserView {
 public:
  WebView2(HWND parent, ViewSetup setup, ViewEvents& events)
      : parent_(parent), setup_(std::move(setup)), events_(events) {}

  ~WebView2() override {
    if (controller_.pointer) controller_->Close();
  }

  base::Result<void> start(CreateEnvironment create) {
    auto* created = new EnvironmentCreated([this](HRESULT status, ICoreWebView2Environment* environment) {
      if (FAILED(status) || !environment) return fail(std::string(runtime_failure), status);
      environment->AddRef();
      environment_.pointer = environment;
      auto* made = new ControllerCreated(
          [this](HRESULT made_status, ICoreWebView2Controller* controller) { return attach(made_status, controller); });
      const auto asked = environment->CreateCoreWebView2Controller(parent_, made);
      made->Release();
      return asked;
    });
    const auto folder = setup_.data_folder.wstring();
    const auto asked = create(nullptr, folder.c_str(), nullptr, created);
    created->Release();
    if (FAILED(asked)) return base::fail(base::Error::message(std::string(runtime_failure) + ": " + hex(asked)));
    return {};
  }

  void navigate(const std::string& url) override { view_->Navigate(to_wide(url).c_str()); }
  void run_script(const std::string& script) override { view_->ExecuteScript(to_wide(script).c_str(), nullptr); }
  std::string current_url() override {
    LPWSTR source = nullptr;
    if (!view_.pointer || FAILED(view_->get_Source(&source))) return {};
    return take(source);
  }
  void set_bounds(const RECT& bounds) override {
    if (controller_.pointer) controller_->put_Bounds(bounds);
  }
  void focus() override {
    if (controller_.pointer) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

 private:
  static std::string hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(status));
    return text;
  }

  HRESULT fail(const std::string& what, HRESULT status) {
    events_.view_failed(what + ": " + hex(status));
    return S_OK;
  }

  HRESULT attach(HRESULT status, ICoreWebView2Controller* controller) {
    if (FAILED(status) || !controller) return fail("the browser view could not be made", status);
    controller->AddRef();
    controller_.pointer = controller;
    controller->get_CoreWebView2(view_.put());
    configure();
    listen();
    for (const auto& origin : setup_.answered_origins)
      view_->AddWebResourceRequestedFilter(to_wide(origin + "/*").c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view_->AddScriptToExecuteOnDocumentCreated(to_wide(setup_.bridge_script).c_str(), nullptr);
    events_.view_ready();
    return S_OK;
  }

  void configure() {
    Held<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(settings.put()))) {
      settings->put_AreDevToolsEnabled(setup_.devtools);
      settings->put_AreDefaultContextMenusEnabled(setup_.devtools);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
    }
    if (setup_.transparent) {
      Held<ICoreWebView2Controller2> controller;
      if (SUCCEEDED(
              controller_->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(controller.put()))))
        controller->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
    }
    // Dropped files go to the window, which knows their paths; the page hears of them as an event.
    Held<ICoreWebView2Controller4> dropping;
    if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4, reinterpret_cast<void**>(dropping.put()))))
      dropping->put_AllowExternalDrop(FALSE);
  }

  void listen() {
    EventRegistrationToken token{};
    auto* message = new MessageReceived([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
      LPWSTR source = nullptr, text = nullptr;
      args->get_Source(&source);
      const auto from = take(source);
      // Only the top frame's messages arrive here; a text that is no string is no message of ours.
      if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) events_.message(from, true, take(text));
      return S_OK;
    });
    view_->add_WebMessageReceived(message, &token);
    message->Release();

    auto* starting = new NavigationStarting([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
      LPWSTR uri = nullptr;
      args->get_Uri(&uri);
      if (events_.navigation_starting(take(uri)) == Navigation::refuse) args->put_Cancel(TRUE);
      return S_OK;
    });
    view_->add_NavigationStarting(starting, &token);
    starting->Release();

    auto* completed = new NavigationCompleted([this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
      events_.loaded();
      return S_OK;
    });
    view_->add_NavigationCompleted(completed, &token);
    completed->Release();

    auto* window = new NewWindowRequested([this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
      LPWSTR uri = nullptr;
      BOOL user = FALSE;
      args->get_Uri(&uri);
      args->get_IsUserInitiated(&user);
      args->put_Handled(TRUE);
      events_.new_window_requested(take(uri), user != FALSE);
      return S_OK;
    });
    view_->add_NewWindowRequested(window, &token);
    window->Release();

    auto* resource = new ResourceRequested([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
      Held<ICoreWebView2WebResourceRequest> request;
      LPWSTR uri = nullptr;
      if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&uri))) return S_OK;
      const auto answer = events_.request(take(uri));
      if (!answer) return S_OK;
      respond(args, *answer);
      return S_OK;
    });
    view_->add_WebResourceRequested(resource, &token);
    resource->Release();

    auto* permission = new PermissionRequested([this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
      COREWEBVIEW2_PERMISSION_KIND kind{};
      args->get_PermissionKind(&kind);
      args->put_State(events_.permission(permission_of(kind)) ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                              : COREWEBVIEW2_PERMISSION_STATE_DENY);
      return S_OK;
    });
    view_->add_PermissionRequested(permission, &token);
    permission->Release();

    auto* title = new TitleChanged([this](ICoreWebView2*, IUnknown*) {
      LPWSTR text = nullptr;
      view_->get_DocumentTitle(&text);
      events_.title_changed(take(text));
      return S_OK;
    });
    view_->add_DocumentTitleChanged(title, &token);
    title->Release();
  }

  void respond(ICoreWebView2WebResourceRequestedEventArgs* args, const WebResponse& answer) {
    Held<IStream> body;
    if (!answer.file.empty())
      SHCreateStreamOnFileEx(answer.file.wstring().c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr,
                             body.put());
    else
      body.pointer =
          SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size()));
    Held<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(body.pointer, answer.status, to_wide(answer.reason).c_str(),
                                                          to_wide(header_block(answer)).c_str(), response.put())))
      args->put_Response(response.pointer);
  }

  HWND parent_;
  ViewSetup setup_;
  ViewEvents& events_;
  Held<ICoreWebView2Environment> environment_;
  Held<ICoreWebView2Controller> controller_;
  Held<ICoreWebView2> view_;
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
  auto view = std::make_unique<WebView2>(parent, setup, events);
  TRY_VOID(view->start(create));
  return std::unique_ptr<BrowserView>(std::move(view));
}

}  // namespace webhost::win32

#include "host.hpp"

#include <cstdio>
#include <future>

#include <fmt/format.h>

#include "platform/process.hpp"
#include "webhost/bridge.hpp"
#include "webhost/run.hpp"
#include "webhost/view_rules.hpp"
#include "webhost/window_host.hpp"

namespace webhost::gtk {

namespace {

constexpr const char* message_channel = "pellisar";

// Frameless windows are resized from a thin band along their edges.
constexpr int resize_band = 6;

// Runs `work` at the main loop's next turn, after the event being handled now.
void queue_on_main(std::function<void()> work) {
  using Work = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

std::optional<GdkWindowEdge> edge_at(WebKitWebView* view, int x, int y) {
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view));
  const bool left = x < resize_band, right = x >= width - resize_band;
  const bool top = y < resize_band, bottom = y >= height - resize_band;
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

const char* cursor_for(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
  }
  return "default";
}

std::vector<std::filesystem::path> files_of(GtkSelectionData* data) {
  std::vector<std::filesystem::path> files;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
      files.emplace_back(file);
      g_free(file);
    }
  }
  g_strfreev(uris);
  return files;
}

void forget_drag(gpointer data, GObject* gone) {
  auto& drag = static_cast<Window*>(data)->drag;
  if (G_OBJECT(drag.context) == gone) drag = {};
}

// A drag's state lasts as long as its context: a later drag may get a context at the same address.
void follow_drag(Window& window, GdkDragContext* context) {
  if (window.drag.context == context) return;
  if (window.drag.context) g_object_weak_unref(G_OBJECT(window.drag.context), forget_drag, &window);
  window.drag = {.context = context};
  g_object_weak_ref(G_OBJECT(context), forget_drag, &window);
}

// The drop of files that came from another program, told to the window's own page.
void hand_over_drop(Window& window) {
  auto& drag = window.drag;
  if (!drag.files || !drag.dropped_at) return;
  const auto files = std::move(*drag.files);
  const auto [x, y] = *drag.dropped_at;
  g_object_weak_unref(G_OBJECT(drag.context), forget_drag, &window);
  drag = {};
  if (files.empty() || !window.shows_own_page()) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.view));
  window.host->emit_to(window.label, drag_drop_event, dropped_files_payload(files, x * scale, y * scale).dump());
}

bool resizes_by_edges(const Window& window) {
  return !gtk_window_get_decorated(window.window) && gtk_window_get_resizable(window.window) &&
         !gtk_window_is_maximized(window.window);
}

// The shadow's width around a frameless window, in logical pixels.
constexpr int shadow_width = 12;

// Gives the view the window's margin, and tells the window manager and the compositor that the
// window's frame, as the user sees it, lies that far inside.
void set_margin(Window& window, int margin) {
  window.margin = margin;
  auto* view = GTK_WIDGET(window.view);
  gtk_widget_set_margin_start(view, margin);
  gtk_widget_set_margin_end(view, margin);
  gtk_widget_set_margin_top(view, margin);
  gtk_widget_set_margin_bottom(view, margin);
  if (auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window)))
    gdk_window_set_shadow_width(gdk_window, margin, margin, margin, margin);
}

// The shadow: layers of faint black, each a pixel further out, over the clear margin.
void paint_shadow(const Window& window, cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  const int margin = window.margin;
  if (margin == 0) return;
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(window.window));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(window.window));
  for (int step = margin; step > 0; --step) {
    const double fade = 1.0 - static_cast<double>(step) / (margin + 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.045 * fade * fade + (step == 1 ? 0.12 : 0));
    cairo_rectangle(cr, margin - step, margin - step + 2, width - 2 * (margin - step),
                    height - 2 * (margin - step) - 2);
    cairo_rectangle(cr, margin, margin, width - 2 * margin, height - 2 * margin);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
}

}  // namespace

bool has_render_node() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error))
    if (entry->path().filename().string().starts_with("renderD")) return true;
  return false;
}

// The GTK callbacks, each a thin step into the host.
struct Signals {
  static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* window = static_cast<Window*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    window->host->on_message(*window, text);
    g_free(text);
  }

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    window->host->emit_json(window_loaded_event, Json{{"label", window->label}}.dump());
  }

  // A window opened on the application's pages never leaves them, and one opened on the web never
  // shows them. Only a response tells whether a load is the top frame's, so the load is refused
  // there, before anything of it commits, and the page stays as it was.
  static gboolean keep_top_frame_home(Window& window, WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    const std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    if (is_own_page(uri, own_origin()) == window.stays_on_own_pages) return FALSE;
    std::fprintf(stderr, "[webhost] window %s: refused to navigate to %s\n", window.label.c_str(), uri.c_str());
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    const Json payload = {{"label", window.label}, {"url", uri}};
    queue_on_main([host = window.host, label = window.label, payload = payload.dump()] {
      host->emit_to(label, navigation_refused_event, payload);
    });
    return TRUE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return keep_top_frame_home(*window, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    // No page opens windows of its own; the pages ask for windows through the window commands, and
    // links meant for the system go through the opener.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    webkit_policy_decision_ignore(decision);
    if (window->shows_own_page() && webkit_navigation_action_is_user_gesture(action) &&
        window->host->config().permissions.opener_allows(uri)) {
      if (auto opened = platform::open_with_system(uri); !opened)
        std::fprintf(stderr, "[webhost] could not open %s: %s\n", uri, opened.error().inner().c_str());
    }
    return TRUE;
  }

  static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
    auto* window = static_cast<Window*>(data);
    // Media capture, the clipboard and notifications are for the application's own pages; everything
    // else is refused.
    const bool wanted =
        WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) ||
        WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) || WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request);
    if (wanted && window->shows_own_page())
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }

  static gboolean press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->last_press = {static_cast<int>(event->button), static_cast<int>(event->x_root),
                          static_cast<int>(event->y_root), event->time};
    if (event->button != 1 || !resizes_by_edges(*window)) return FALSE;
    const auto edge = edge_at(window->view, static_cast<int>(event->x), static_cast<int>(event->y));
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(window->window, *edge, 1, window->last_press.x_root, window->last_press.y_root,
                                 event->time);
    return TRUE;
  }

  // The view shows its pages no paths of dropped files, so the host reads them as the view fetches
  // the drag's data, ahead of it, and hands them over once the drop has come too.
  static void drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint,
                        gpointer data) {
    auto* window = static_cast<Window*>(data);
    follow_drag(*window, context);
    if (!window->drag.files) window->drag.files = files_of(selection);
    hand_over_drop(*window);
  }

  static gboolean drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
    auto* window = static_cast<Window*>(data);
    follow_drag(*window, context);
    window->drag.dropped_at = std::pair{x, y};
    hand_over_drop(*window);
    return FALSE;  // the view ends the drop with the source as usual
  }

  static gboolean motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (!resizes_by_edges(*window)) return FALSE;
    const auto edge = edge_at(window->view, static_cast<int>(event->x), static_cast<int>(event->y));
    if (!edge) {
      if (g_object_get_data(G_OBJECT(widget), "pellisar-edge")) {
        g_object_set_data(G_OBJECT(widget), "pellisar-edge", nullptr);
        gdk_window_set_cursor(gtk_widget_get_window(widget), nullptr);
      }
      return FALSE;
    }
    g_object_set_data(G_OBJECT(widget), "pellisar-edge", GINT_TO_POINTER(1));
    auto* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_for(*edge));
    gdk_window_set_cursor(gtk_widget_get_window(widget), cursor);
    if (cursor) g_object_unref(cursor);
    return TRUE;
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->config().product_name.c_str());
    const auto& version = host->config().version;
    webkit_application_info_set_version(info, version.major, version.minor, version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), host);
  }

  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    auto* main = host->find("main");
    return main ? main->view : nullptr;
  }

  // A window given no title shows its page's.
  static void page_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) gtk_window_set_title(static_cast<Window*>(data)->window, title);
  }

  static gboolean draw(GtkWidget*, cairo_t* cr, gpointer data) {
    paint_shadow(*static_cast<Window*>(data), cr);
    return FALSE;  // the view paints itself over it
  }

  static void realized(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    set_margin(*window, window->margin);
  }

  // A maximised or full-screen window fills the screen with its content, without a shadow.
  static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    const bool filling = event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    const int margin = filling ? 0 : window->shadow;
    if (margin != window->margin) set_margin(*window, margin);
    return FALSE;
  }

  static void destroyed(GtkWidget* widget, gpointer data) { static_cast<GtkHost*>(data)->forget(widget); }

  static void hidden(GtkWidget*, gpointer data) { static_cast<GtkHost*>(data)->end_when_no_window_shows(); }
};

bool Window::shows_own_page() const {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_own_page(uri, own_origin());
}

void Window::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool Window::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window)); }

void Window::act(WindowAction action) {
  switch (action) {
    case WindowAction::drag:
      gtk_window_begin_move_drag(window, last_press.button, last_press.x_root, last_press.y_root, last_press.time);
      break;
    case WindowAction::minimize:
      gtk_window_iconify(window);
      break;
    case WindowAction::maximize:
      gtk_window_maximize(window);
      break;
    case WindowAction::unmaximize:
      gtk_window_unmaximize(window);
      break;
    case WindowAction::close:
      gtk_window_close(window);
      break;
    case WindowAction::show:
      gtk_widget_show(GTK_WIDGET(window));
      break;
    case WindowAction::hide:
      gtk_widget_hide(GTK_WIDGET(window));
      break;
    case WindowAction::focus:
      gtk_window_present(window);
      break;
  }
}

Json Window::state(WindowState state) const {
  auto* widget = GTK_WIDGET(window);
  auto* gdk_window = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  const auto physical_size = [&](int width, int height) -> Json {
    return {{"width", width * scale}, {"height", height * scale}};
  };
  const auto physical_point = [&](int x, int y) -> Json { return {{"x", x * scale}, {"y", y * scale}}; };
  switch (state) {
    case WindowState::visible:
      return gtk_widget_get_visible(widget) != FALSE;
    case WindowState::maximized:
      return gtk_window_is_maximized(window) != FALSE;
    case WindowState::minimized:
      return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    case WindowState::focused:
      return gtk_window_is_active(window) != FALSE;
    case WindowState::decorated:
      return gtk_window_get_decorated(window) != FALSE;
    case WindowState::resizable:
      return gtk_window_get_resizable(window) != FALSE;
    case WindowState::title:
      return std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
    case WindowState::inner_size: {
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      return physical_size(width - 2 * margin, height - 2 * margin);
    }
    case WindowState::outer_size: {
      GdkRectangle frame{};
      if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
      return physical_size(frame.width - 2 * margin, frame.height - 2 * margin);
    }
    case WindowState::inner_position: {
      // The view's own window: the toplevel's begins at the shadow's margin, when there is one.
      int x = 0, y = 0;
      if (auto* content = gtk_widget_get_window(GTK_WIDGET(view))) gdk_window_get_origin(content, &x, &y);
      return physical_point(x, y);
    }
    case WindowState::outer_position: {
      int x = 0, y = 0;
      gtk_window_get_position(window, &x, &y);
      return physical_point(x + margin, y + margin);
    }
    case WindowState::scale_factor:
      return scale;
  }
  return nullptr;
}

// GTK sizes and places windows in logical pixels, the shadow's margin included.
void Window::resize(const Extent& size) {
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  gtk_window_resize(window, pixels_in(size.width, size.unit, PixelUnit::logical, scale) + 2 * margin,
                    pixels_in(size.height, size.unit, PixelUnit::logical, scale) + 2 * margin);
}

void Window::move_to(const Point& position) {
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  gtk_window_move(window, pixels_in(position.x, position.unit, PixelUnit::logical, scale) - margin,
                  pixels_in(position.y, position.unit, PixelUnit::logical, scale) - margin);
}

GtkHost::GtkHost(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands)
    : WindowHost(config, table, host_commands) {
  shortcuts_ = std::make_unique<GlobalShortcuts>(shortcut_notice());
}

GtkHost::~GtkHost() = default;

// The loop's context is not asked to run the work: before the loop runs, it would hand a worker
// thread the context and the work along with it.
void GtkHost::post(std::function<void()> work) { queue_on_main(std::move(work)); }

void GtkHost::quit_loop(int) { gtk_main_quit(); }

int GtkHost::run(const SetupHook& setup) {
  auto* context = webkit_web_context_get_default();
  register_schemes(context, *this);
  // A test driver (WebKitWebDriver) drives the main window's page; the program then serves it
  // instead of opening a browsing context of its own.
  automated_ = g_getenv("PELLISAR_AUTOMATION") != nullptr;
  if (automated_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(Signals::automation_started), this);
  }
  const auto started = start(setup);
  if (!started) {
    report_start_failure(config_.run_failure + ": " + started.error().inner());
    return 101;
  }
  if (!*started) return exit_code_;
  running_ = true;
  gtk_main();
  running_ = false;
  return exit_code_;
}

void GtkHost::on_message(Window& window, std::string_view message) {
  // Anything may post to the channel, frames included; only the top frame of our page holds the secret,
  // and the view must still show one of our pages when the message arrives.
  const auto text = unseal(message, window.secret);
  if (!text || !window.shows_own_page()) {
    std::fprintf(stderr, "[webhost] window %s: dropped a message from outside the application's pages\n",
                 window.label.c_str());
    return;
  }
  on_page_message(window, *text);
}

WebKitWebView* GtkHost::new_view(Window& window) {
  auto* manager = webkit_user_content_manager_new();
  const auto send = fmt::format("((channel) => (text) => channel.postMessage(text))(window.webkit.messageHandlers.{})",
                                message_channel);
  const auto script =
      bridge_script({window.secret, send, asset_base(), window.label, own_origin(), config_.page_addresses});
  auto* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler(manager, message_channel);
  g_signal_connect(manager, (std::string("script-message-received::") + message_channel).c_str(),
                   G_CALLBACK(Signals::message), &window);

  // A window on the web (the sign-in) keeps its cookies, cache and storage in memory alone: what it loads
  // carries authorization codes in its addresses, and our pages have no use for any of it afterwards.
  const gboolean ephemeral = !window.stays_on_own_pages;
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "web-context",
                                            webkit_web_context_get_default(), "is-controlled-by-automation", automated_,
                                            "is-ephemeral", ephemeral, nullptr));
  g_object_unref(manager);

  auto* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("PELLISAR_DEVTOOLS") != nullptr);
  // The pages' console on standard output, to follow a start-up without opening the inspector.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("PELLISAR_PAGE_CONSOLE") != nullptr);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::decide_policy), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(Signals::load_changed), &window);
  g_signal_connect(view, "permission-request", G_CALLBACK(Signals::permission), &window);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Signals::press), &window);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(Signals::motion), &window);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(Signals::drag_data), &window);
  g_signal_connect(view, "drag-drop", G_CALLBACK(Signals::drag_drop), &window);
  return view;
}

base::Result<void> GtkHost::open_window(const WindowOptions& options) {
  TRY_VOID(refuse_taken_label(options.label));
  const auto address = resolve_page_address(options.url, own_origin());
  auto window = std::make_unique<Window>();
  window->host = this;
  window->label = options.label;
  window->secret = new_secret();
  window->stays_on_own_pages = address.own_page;

  auto* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->window = GTK_WINDOW(widget);
  gtk_window_set_title(window->window, options.title.c_str());
  // A frameless window's shadow shows only where a compositor blends windows; a see-through one has
  // none, as on Windows: the overlay lies over the game unseen.
  auto* screen = gtk_widget_get_screen(widget);
  auto* clear_visual = gdk_screen_get_rgba_visual(screen);
  if (!options.decorations && options.shadow && !options.transparent && clear_visual &&
      gdk_screen_is_composited(screen))
    window->shadow = window->margin = shadow_width;
  // GTK places windows in logical pixels, at the scale of the monitor the window opens on.
  auto* display = gdk_screen_get_display(screen);
  auto* monitor = options.x && options.y ? gdk_display_get_monitor_at_point(display, static_cast<int>(*options.x),
                                                                            static_cast<int>(*options.y))
                                         : gdk_display_get_primary_monitor(display);
  const auto placed = placement_in(options, PixelUnit::logical, monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
  gtk_window_set_default_size(window->window, placed.width + 2 * window->margin, placed.height + 2 * window->margin);
  gtk_window_set_resizable(window->window, options.resizable);
  gtk_window_set_decorated(window->window, options.decorations);
  gtk_window_set_keep_above(window->window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(window->window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window->window, options.skip_taskbar);
  gtk_window_set_focus_on_map(window->window, options.focus);
  if (options.center) gtk_window_set_position(window->window, GTK_WIN_POS_CENTER);
  if (placed.x && placed.y) gtk_window_move(window->window, *placed.x, *placed.y);
  if (options.ignore_cursor_events) {
    // An empty input shape: every click goes to what lies beneath.
    auto* nowhere = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, nowhere);
    cairo_region_destroy(nowhere);
  }
  if (options.transparent || window->shadow) {
    if (clear_visual) gtk_widget_set_visual(widget, clear_visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }

  window->view = new_view(*window);
  if (options.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(window->view, &clear);
  } else if (!has_render_node()) {
    // Without a GPU the view would compose its layers through a GL that the processor emulates: the first
    // frame waits for it, every later one costs a whole composition (a spinner's step as much as a repaint
    // of the window) and its buffers stay in memory. Uncomposed, only what changed is painted; backdrop
    // filters are not drawn then, WebGL still is. A see-through view keeps composing: uncomposed is opaque.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(window->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(window->view));
  if (window->shadow) {
    set_margin(*window, window->shadow);
    g_signal_connect(widget, "draw", G_CALLBACK(Signals::draw), window.get());
    g_signal_connect(widget, "realize", G_CALLBACK(Signals::realized), window.get());
    g_signal_connect(widget, "window-state-event", G_CALLBACK(Signals::window_state), window.get());
  }
  if (options.title.empty())
    g_signal_connect(window->view, "notify::title", G_CALLBACK(Signals::page_title), window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(Signals::destroyed), this);
  g_signal_connect(widget, "hide", G_CALLBACK(Signals::hidden), this);

  webkit_web_view_load_uri(window->view, address.url.c_str());
  gtk_widget_show(GTK_WIDGET(window->view));
  if (options.maximized) gtk_window_maximize(window->window);
  if (options.fullscreen) gtk_window_fullscreen(window->window);
  if (options.visible) gtk_widget_show(widget);
  if (options.visible && options.focus) gtk_window_present(window->window);
  windows_.emplace(options.label, std::move(window));
  return {};
}

void GtkHost::forget(GtkWidget* widget) {
  for (const auto& [label, entry] : windows_) {
    auto& window = static_cast<Window&>(*entry);
    if (GTK_WIDGET(window.window) != widget) continue;
    // The view may still hand over a message while it goes; none may reach the Window freed here.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(window.view), &window);
    g_signal_handlers_disconnect_by_data(window.view, &window);
    g_signal_handlers_disconnect_by_data(window.window, &window);
    if (auto* drag = window.drag.context) g_object_weak_unref(G_OBJECT(drag), forget_drag, &window);
    return remove_window(std::string(label));
  }
  end_when_no_window_shows();
}

std::optional<std::filesystem::path> GtkHost::ask(const base::DialogRequest& request) {
  // A synchronous command asks on the main thread: the dialog then runs in a loop of its own, as
  // modal dialogs do, and the command goes on with the answer.
  if (is_main_thread()) {
    std::optional<std::filesystem::path> chosen;
    auto* loop = g_main_loop_new(nullptr, FALSE);
    auto* main = find("main");
    show_file_dialog(main ? main->window : nullptr, request,
                     [&chosen, loop](std::optional<std::filesystem::path> path) {
                       chosen = std::move(path);
                       g_main_loop_quit(loop);
                     });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return chosen;
  }
  auto chosen = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto result = chosen->get_future();
  on_main([this, chosen, &request] {
    auto* main = find("main");
    show_file_dialog(main ? main->window : nullptr, request,
                     [chosen](std::optional<std::filesystem::path> path) { chosen->set_value(std::move(path)); });
  });
  return result.get();
}

}  // namespace webhost::gtk

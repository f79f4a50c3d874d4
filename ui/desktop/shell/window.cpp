// The GTK and WebKit side of the window. All GTK calls happen on the window's thread; work from
// other threads arrives through idle callbacks.
#include "shell/window.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "commands/dispatcher.h"
#include "ostrel/common/logging.h"
#include "shell/bridge.h"
#include "shell/page_assets.h"
#include "shell/dev_server.h"
#include "shell/storage_holders.h"

// Last: X11 defines macros (Status, …) that collide with names in the headers above.
#include <gdk/gdkx.h>

namespace ostrel::desktop::shell {
using commands::Json;

namespace {

// Runs `fn` on the window's thread at its next turn; safe from any thread.
void post_to_window_thread(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs the loop of this thread until `done` holds or the time is up; the result of `done`.
bool run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // A ticking source, so a blocking iteration wakes to look at the clock.
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = done();
  while (!ok && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    ok = done();
  }
  g_source_remove(tick);
  return ok;
}

// How long a closed window waits for its storage to be written out; only a helper that hangs
// takes this long.
constexpr std::chrono::seconds kStorageSettleLimit{20};

// How long a window asked to close waits for the page's storage writes to reach the engine's
// storage helper before it goes anyway; only a page or helper that hangs takes this long.
constexpr guint kStorageBarrierLimitMs = 10000;

// A round trip through the engine's storage helper, run in a world of its own so the page cannot
// change it. The page's local storage writes travel to that helper as messages on the same
// connection as this request and are handled on the same queue before it; its answer means they
// have all been taken in, and the helper commits what it took in before it ends.
constexpr std::string_view kStorageBarrierScript = "await indexedDB.databases(); return null;";
constexpr const char* kShellWorld = "ostrel-shell";

}  // namespace

struct Window::Impl : ShellControls, commands::EventSink, std::enable_shared_from_this<Impl> {
  WindowOptions options;
  PageAssets assets;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::filesystem::path data_dir;
  // The helpers that held the storage folder at the first load or when the window went.
  std::vector<StorageHolder> storage_writers;
  // Asked to close: the window waits, hidden, for the storage round trip before it goes.
  bool closing = false;
  guint barrier_limit = 0;
  bool is_closed = false;
  bool close_reported = false;
  int loads_finished = 0;
  struct Press {
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = 0;
  };
  std::optional<Press> last_press;

  explicit Impl(WindowOptions o) : options(std::move(o)), assets(options.context.assets, options.context.page_policy) {}

  std::string page_origin() const { return options.context.page_origin; }
  bool is_app(std::string_view uri) const {
    return is_app_uri(uri, options.context.page_origin, options.context.dev_server_url);
  }
  // The development server is asked again on every navigation to it (a reload after it was
  // restarted, say): another user who took its port after the window opened must not serve the
  // page that holds the bridge.
  bool dev_server_allows(std::string_view uri) const {
    const std::string& dev = options.context.dev_server_url;
    if (!is_app_uri(uri, {}, dev)) return true;
    auto checked = check_dev_server(dev);
    if (!checked) spdlog::warn("not loading {}: {}", std::string(uri), checked.error().message);
    return checked.ok();
  }

  // Local storage reaches its files only when the engine's helper commits it, at the latest as the
  // helper ends once the view and its context are gone. Until then a page setting changed just
  // before the close is not on disk: a new window (or the next start) would read the old value,
  // and an exit now could lose it. So the window waits for those helpers to end.
  void settle_storage() {
    if (storage_writers.empty()) return;
    bool settled = run_loop_until(
        [&] {
          for (const auto& writer : storage_writers)
            if (!holder_ended(writer)) return false;
          return true;
        },
        kStorageSettleLimit);
    if (!settled)
      spdlog::warn("the web view's storage helpers did not end within {}s; page settings changed last may be lost",
                   kStorageSettleLimit.count());
    storage_writers.clear();
  }

  // Asked to close (by the page, the window manager or the owner): first the storage round trip,
  // then the window goes, whether the trip answered, failed or ran out of time.
  void begin_close() {
    if (closing || !window) return;
    closing = true;
    gtk_widget_hide(window);
    auto* timer_ref = new std::weak_ptr<Impl>(weak_from_this());
    barrier_limit = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kStorageBarrierLimitMs,
        [](gpointer data) -> gboolean {
          if (auto self = static_cast<std::weak_ptr<Impl>*>(data)->lock()) {
            self->barrier_limit = 0;
            spdlog::warn("the page's storage did not answer within {}ms; its last changes may be lost",
                         kStorageBarrierLimitMs);
            self->finish_close();
          }
          return G_SOURCE_REMOVE;
        },
        timer_ref, [](gpointer data) { delete static_cast<std::weak_ptr<Impl>*>(data); });
    auto* reply_ref = new std::weak_ptr<Impl>(weak_from_this());
    webkit_web_view_call_async_javascript_function(
        view, kStorageBarrierScript.data(), static_cast<gssize>(kStorageBarrierScript.size()), nullptr, kShellWorld,
        nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::weak_ptr<Impl>> ref(static_cast<std::weak_ptr<Impl>*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value) g_object_unref(value);
          auto self = ref->lock();
          if (error) {
            if (self && !self->is_closed)
              spdlog::warn("the page's storage round trip failed: {}; its last changes may be lost", error->message);
            g_error_free(error);
          }
          // Not from inside the view's own callback: the window goes at the loop's next turn.
          if (self)
            post_to_window_thread([weak = std::weak_ptr<Impl>(self)] {
              if (auto again = weak.lock()) again->finish_close();
            });
        },
        reply_ref);
  }

  void finish_close() {
    if (barrier_limit) g_source_remove(barrier_limit);
    barrier_limit = 0;
    if (window) gtk_widget_destroy(window);
  }

  void report_close() {
    if (close_reported) return;
    close_reported = true;
    if (options.on_close) options.on_close();
  }

  // ShellControls
  void minimize() override { gtk_window_iconify(GTK_WINDOW(window)); }
  void toggle_maximize() override {
    if (gtk_window_is_maximized(GTK_WINDOW(window))) gtk_window_unmaximize(GTK_WINDOW(window));
    else gtk_window_maximize(GTK_WINDOW(window));
  }
  void close() override { gtk_window_close(GTK_WINDOW(window)); }
  Result<> start_dragging() override {
    if (!last_press) return Error{ErrorCode::kFailedPrecondition, "No button press to drag the window from"};
    gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(last_press->button), last_press->x_root,
                               last_press->y_root, last_press->time);
    return success();
  }
  void pick_folder(std::string title, std::function<void(std::optional<std::string>)> done) override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), GTK_WINDOW(window), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Opened on its recent files, the dialog keeps "Open" insensitive whatever folder is typed
    // into it; opened on a folder, a typed path and Return choose that path.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    auto* heap = new std::function<void(std::optional<std::string>)>(std::move(done));
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          auto* finish = static_cast<std::function<void(std::optional<std::string>)>*>(data);
          std::optional<std::string> path;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
              path = name;
              g_free(name);
            }
          }
          (*finish)(path);
          *finish = [](std::optional<std::string>) {};
          g_object_unref(dialog);
        }),
        heap,
        [](gpointer data, GClosure*) { delete static_cast<std::function<void(std::optional<std::string>)>*>(data); },
        G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  // EventSink: the payload travels as a text argument of a fixed function body, never as script.
  Result<> emit(std::string_view name, const Json& payload) override {
    std::weak_ptr<Impl> weak = weak_from_this();
    post_to_window_thread([weak, name = std::string(name), text = payload_text(payload)] {
      auto self = weak.lock();
      if (!self || !self->view) return;
      GVariantBuilder builder;
      g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(text.c_str()));
      auto body = event_delivery_body();
      webkit_web_view_call_async_javascript_function(self->view, body.data(), static_cast<gssize>(body.size()),
                                                     g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr);
    });
    return success();
  }

  void serve(WebKitURISchemeRequest* request);
  gboolean on_message(JSCValue* value, WebKitScriptMessageReply* reply);
};

namespace {

// The posted value's text, whole: NULs inside it are kept, not taken for its end.
std::optional<std::string> posted_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", data ? size : 0);
  g_bytes_unref(bytes);
  return out;
}

// One script-message reply: answered exactly once on the window's thread, whichever thread
// answers, and answered with an error when its command drops it unanswered.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string name)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        name_(std::move(name)) {}
  ~PendingReply() {
    send(answer_text(commands::failure_of(ErrorCode::kInternal, "Command " + name_ + " ended without an answer")));
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(std::string text) {
    if (sent_.exchange(true)) return;
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    post_to_window_thread([reply, context, text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string name_;
  std::atomic<bool> sent_{false};
};

}  // namespace

gboolean Window::Impl::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  std::optional<std::string> text = posted_text(value);
  auto pending =
      std::make_shared<PendingReply>(reply, jsc_value_get_context(value), std::string(posted_name(text.value_or(""))));
  commands::Responder responder([pending](commands::Answer answer) { pending->send(answer_text(std::move(answer))); });
  const gchar* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_app(uri)) {
    responder.fail(commands::failure_of(ErrorCode::kPermissionDenied,
                                        "Commands are answered only for the application's own page"));
    return TRUE;
  }
  auto message = read_bridge_message(text);
  if (!message) {
    responder.fail(commands::failure_of(message.error()));
    return TRUE;
  }
  if (message->name.starts_with(kShellPrefix)) {
    run_shell_operation(message->name, message->args, *this, options.services, std::move(responder));
    return TRUE;
  }
  commands::CommandRequest request{std::move(message->name), std::move(message->args), std::move(responder)};
  if (!options.dispatch || !options.dispatch(request)) request.responder.fail(commands::unknown_command(request.name));
  return TRUE;
}

void Window::Impl::serve(WebKitURISchemeRequest* request) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view origin = options.context.page_origin;
  std::string path = "/";
  if (uri.starts_with(origin) && uri.size() > origin.size() && uri[origin.size()] == '/')
    path = std::string(uri.substr(origin.size()));
  auto served = assets.serve(path);
  if (!served) {
    GError* error = g_error_new_literal(g_quark_from_static_string("ostrel-page"), 1, served.error().message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (served->key != path && path != "/") spdlog::info("page asset {} not found; serving {}", path, served->key);
  auto* keep = new std::shared_ptr<const std::string>(served->body);
  GBytes* bytes = g_bytes_new_with_free_func(
      served->body->data(), served->body->size(),
      [](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); }, keep);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->body->size()));
  std::string type(served->content_type);
  std::string mime = type.substr(0, type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (served->policy) soup_message_headers_append(headers, "Content-Security-Policy", served->policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

bool init_display() { return gtk_init_check(nullptr, nullptr); }

std::string default_webview_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
  else base = std::filesystem::temp_directory_path();
  return (base / "Ostrel" / "webview").string();
}

std::string language_from_lang(std::string_view lang) {
  lang = lang.substr(0, lang.find_first_of(".@"));
  if (lang.empty() || lang == "C" || lang == "POSIX") return {};
  std::string out(lang);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

Window::Window(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  // Idle callbacks still queued hold only weak references to the window.
  if (impl_->window && !impl_->is_closed) {
    impl_->report_close();
    impl_->begin_close();
    run_loop_until([&] { return impl_->is_closed; },
                   std::chrono::milliseconds(kStorageBarrierLimitMs) + std::chrono::seconds(5));
    impl_->finish_close();
  }
  impl_->settle_storage();
}

Result<std::unique_ptr<Window>> Window::open(WindowOptions options) {
  auto impl = std::make_shared<Impl>(std::move(options));
  Impl* self = impl.get();
  const AppContext& context = self->options.context;
  if (!context.dev_server_url.empty())
    if (auto checked = check_dev_server(context.dev_server_url); !checked) return checked.error();

  std::filesystem::path data_dir = self->options.data_dir.empty() ? default_webview_dir() : self->options.data_dir;
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  self->data_dir = data_dir;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", (data_dir / "cache").c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (const char* lang = std::getenv("LANG")) {
    std::string language = language_from_lang(lang);
    if (!language.empty()) {
      const gchar* languages[] = {language.c_str(), nullptr};
      webkit_web_context_set_preferred_languages(web, languages);
    }
  }
  webkit_web_context_register_uri_scheme(
      web, "ostrel", [](WebKitURISchemeRequest* request, gpointer data) { static_cast<Impl*>(data)->serve(request); },
      self, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ostrel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ostrel");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  std::string handler(kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  g_signal_connect(
      content, ("script-message-with-reply-received::" + handler).c_str(),
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                     gpointer data) -> gboolean { return static_cast<Impl*>(data)->on_message(value, reply); }),
      self);

  self->view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content, nullptr));
  g_object_unref(web);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(self->view);
  webkit_settings_set_enable_developer_extras(settings, !context.dev_server_url.empty());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // Only the application's page: other origins, dropped files and new windows go nowhere.
  g_signal_connect(self->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) -> gboolean {
                     auto* impl = static_cast<Impl*>(data);
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       if (!uri || !impl->is_app(uri) || !impl->dev_server_allows(uri)) {
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                       }
                     }
                     return FALSE;
                   }),
                   self);
  g_signal_connect(self->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(self->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     auto* impl = static_cast<Impl*>(data);
                     // The storage helper surely runs once a page has loaded: noted now, it is
                     // waited for even if it lets go of every file before the window goes.
                     if (impl->storage_writers.empty())
                       add_holders(impl->storage_writers, storage_holders(impl->data_dir));
                     impl->loads_finished += 1;
                   }),
                   self);
  auto on_press = +[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
    Impl::Press press;
    press.button = event->button;
    press.x_root = static_cast<gint>(event->x_root);
    press.y_root = static_cast<gint>(event->y_root);
    press.time = event->time;
    static_cast<Impl*>(data)->last_press = press;
    return FALSE;
  };
  g_signal_connect(self->view, "button-press-event", G_CALLBACK(on_press), self);

  self->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window), context.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(self->window), context.window.width, context.window.height);
  gtk_window_set_decorated(GTK_WINDOW(self->window), context.window.decorated);
  gtk_widget_set_name(self->window, context.window.label.c_str());
  gtk_container_add(GTK_CONTAINER(self->window), GTK_WIDGET(self->view));
  g_signal_connect(self->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* impl = static_cast<Impl*>(data);
                     impl->report_close();
                     impl->begin_close();
                     return TRUE;  // the window goes once the storage round trip is over
                   }),
                   self);
  g_signal_connect(self->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* impl = static_cast<Impl*>(data);
                     // Looked for while the view still lives: its helpers end only after it.
                     add_holders(impl->storage_writers, storage_holders(impl->data_dir));
                     if (impl->barrier_limit) g_source_remove(impl->barrier_limit);
                     impl->barrier_limit = 0;
                     impl->is_closed = true;
                     impl->view = nullptr;
                     impl->window = nullptr;
                     impl->report_close();
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   self);

  std::string start =
      context.dev_server_url.empty() ? context.page_origin + context.start_path : context.dev_server_url;
  webkit_web_view_load_uri(self->view, start.c_str());
  gtk_widget_show_all(self->window);
  gtk_window_present(GTK_WINDOW(self->window));
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

commands::EventSink& Window::events() { return *impl_; }

void Window::run() {
  if (!impl_->is_closed) gtk_main();
  impl_->settle_storage();
}

bool Window::closed() const { return impl_->is_closed; }

bool Window::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return run_loop_until(done, timeout);
}

Result<> Window::wait_loaded(std::chrono::milliseconds timeout) {
  if (!pump_until([&] { return impl_->loads_finished > 0 || impl_->is_closed; }, timeout))
    return Error{ErrorCode::kDeadlineExceeded, "the page did not load"};
  impl_->loads_finished = 0;
  return success();
}

void Window::load_uri(const std::string& uri) {
  impl_->loads_finished = 0;
  if (impl_->view) webkit_web_view_load_uri(impl_->view, uri.c_str());
}

std::string Window::current_uri() const {
  const gchar* uri = impl_->view ? webkit_web_view_get_uri(impl_->view) : nullptr;
  return uri ? uri : "";
}

unsigned long Window::native_id() const {
  if (!impl_->window) return 0;
  GdkWindow* gdk = gtk_widget_get_window(impl_->window);
  return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

Result<std::string> Window::run_script(std::string_view body, std::chrono::milliseconds timeout) {
  if (!impl_->view) return Error{ErrorCode::kUnavailable, "the window is closed"};
  struct Outcome {
    bool done = false;
    std::optional<std::string> value;
    std::string error;
  };
  auto outcome = std::make_shared<Outcome>();
  auto* keep = new std::shared_ptr<Outcome>(outcome);
  webkit_web_view_call_async_javascript_function(
      impl_->view, body.data(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        (*out)->done = true;
        if (!value) {
          (*out)->error = error ? error->message : "script failed";
          if (error) g_error_free(error);
          return;
        }
        if (jsc_value_is_undefined(value)) {
          (*out)->value = "null";
        } else {
          gchar* json = jsc_value_to_json(value, 0);
          (*out)->value = json ? json : "null";
          g_free(json);
        }
        g_object_unref(value);
      },
      keep);
  if (!pump_until([&] { return outcome->done; }, timeout))
    return Error{ErrorCode::kDeadlineExceeded, "the script did not finish"};
  if (!outcome->value) return Error{ErrorCode::kInternal, outcome->error};
  return *outcome->value;
}

}  // namespace ostrel::desktop::shell

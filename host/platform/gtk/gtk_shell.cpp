// GTK 3 + WebKitGTK 4.1 backend of the window shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/shell.h"

namespace halovarde::platform {
namespace {

// Owns one GObject reference.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over the caller's reference without adding one: pass a newly created object, or the
  // result of g_object_ref for a borrowed one.
  explicit GObjectPtr(T* p) : p_(p) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& o) noexcept {
    // Without this test, a self-move would release the object and then keep pointing at it.
    if (this != &o) {
      if (p_) g_object_unref(p_);
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { if (p_) g_object_unref(p_); }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Owns one pending script-message reply.
class PendingReply {
 public:
  // Adds a reference of its own, so the reply outlives the signal handler that received it and can
  // be answered later.
  explicit PendingReply(WebKitScriptMessageReply* r) : reply_(webkit_script_message_reply_ref(r)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }
  WebKitScriptMessageReply* get() const { return reply_; }

 private:
  WebKitScriptMessageReply* reply_;
};

// A window shell around one WebKitWebView. The constructor makes the web context and the content
// manager; RegisterScheme, AddStartScript and SetMessageHandler fill them; OpenWindow builds the
// view on both and loads the start page; Run then blocks in gtk_main. The static signal handlers
// get the shell as their data and run on the main thread, while AnswerSchemeJob runs on pool
// threads. Destroying the window leads to OnDestroy, which clears both widget pointers and ends
// the loop.
class GtkShell final : public Shell {
 public:
  explicit GtkShell(const ShellOptions& options) : options_(options) {
    // Comes before gtk_init_check because GTK derives the window class from the program name while
    // it initializes.
    if (!options_.application_id.empty()) g_set_prgname(options_.application_id.c_str());
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open display");
    context_ = GObjectPtr<WebKitWebContext>(webkit_web_context_new());
    content_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    // Up to four jobs run at once, so the scheme handler must bear concurrent calls.
    scheme_pool_ = g_thread_pool_new(AnswerSchemeJob, nullptr, 4, FALSE, nullptr);
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(OnAutomationStarted), this);
    }
  }

  // The pool is freed in the body, before the members are destroyed, because running jobs still
  // call scheme_handler_.
  ~GtkShell() override {
    if (window_) gtk_widget_destroy(window_);
    g_thread_pool_free(scheme_pool_, TRUE, TRUE);  // drops jobs not started, waits for running ones
  }

  void RegisterScheme(const std::string& scheme, SchemeHandler handler) override {
    // There is a single handler slot: registering a second scheme would route the first one's
    // requests to the new handler too.
    scheme_handler_ = std::move(handler);
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), OnSchemeRequest, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  void AddStartScript(const std::string& source, const std::string& origin) override {
    const std::string pattern = origin + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    // The content manager holds its own reference, so the local one is dropped.
    webkit_user_script_unref(script);
  }

  void SetMessageHandler(const std::string& channel, MessageHandler handler) override {
    message_handler_ = std::move(handler);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), channel.c_str(), nullptr);
    // The channel name is the signal's detail, so the handler is called for messages of that
    // channel only.
    const std::string signal = "script-message-with-reply-received::" + channel;
    g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(OnScriptMessage), this);
  }

  void OpenWindow(const WindowConfig& config) override {
    // These properties can be set only at construction, hence g_object_new. The new view has a
    // floating reference, which gtk_container_add below takes over; from then on the window owns
    // it.
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                             "user-content-manager", content_.get(),
                                             "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                             nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
    // The variable's presence is what counts: even an empty value turns the developer tools on.
    webkit_settings_set_enable_developer_extras(settings, g_getenv("HALOVARDE_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (g_getenv("HALOVARDE_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(web_view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(web_view_, "close", G_CALLBACK(OnWebViewClose), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, config.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    // The load comes last, so that the scheme, the scripts and the message handler set up before
    // it already apply to the first page.
    webkit_web_view_load_uri(web_view_, config.start_url.c_str());
  }

  std::optional<MonitorInfo> CurrentMonitor() override {
    if (!window_) return std::nullopt;
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    GdkDisplay* display = gdk_display_get_default();
    // The GDK window exists only once the widget has been realized, so the monitor is unknown
    // before that.
    if (!gdk_window || !display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    if (!monitor) return std::nullopt;
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK reports geometry in scaled units; multiplying gives device pixels. A monitor of 1920 x
    // 1080 units at scale 2 is returned as 3840 x 2160 with scale 2.0.
    return MonitorInfo{r.x * scale, r.y * scale, r.width * scale, r.height * scale, double(scale)};
  }

  void ShowMessage(const std::string& title, const std::string& message, MessageKind kind,
                   std::function<void()> dismissed) override {
    const GtkMessageType type = kind == MessageKind::kError     ? GTK_MESSAGE_ERROR
                                : kind == MessageKind::kWarning ? GTK_MESSAGE_WARNING
                                                                : GTK_MESSAGE_INFO;
    // Title and message pass through "%s", so a percent sign in them is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(window_ ? GTK_WINDOW(window_) : nullptr,
                                               GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_OK, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // On the heap because ShowMessage returns while the dialog is still open. The closure owns it
    // and deletes it when the closure itself is finalized; GLib holds the closure during the call,
    // so it is still there after gtk_widget_destroy.
    auto* callback = new std::function<void()>(std::move(dismissed));
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                            gtk_widget_destroy(GTK_WIDGET(d));
                            (*static_cast<std::function<void()>*>(data))();
                          }),
                          callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                          GConnectFlags(0));
    gtk_widget_show(dialog);
  }

  int Run() override {
    gtk_main();
    return exit_code_;
  }

  void Quit(int exit_code) override {
    // Stored before the loop is ended, since Run returns it as soon as gtk_main comes back.
    // Closing the window does not set it, so Run then returns 0 unless Quit was called.
    exit_code_ = exit_code;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  void Post(std::function<void()> task) override {
    auto* heap = new std::function<void()>(std::move(task));
    // Other threads have the task queued while the loop runs; a caller on the thread that owns the
    // main context sees it run before Post returns. Code posting from the main thread must not
    // count on a delay.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, RunPosted, heap, nullptr);
  }

 private:
  static gboolean RunPosted(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    (*task)();
    delete task;
    // Removes the source after one run; a repeat would use the task just deleted.
    return G_SOURCE_REMOVE;
  }

  // Requests of the custom scheme are answered off the main thread (decompressing a large
  // entry must not stall the window), then finished on the main thread.
  struct SchemeJob {
    GtkShell* shell;
    WebKitURISchemeRequest* request;  // one reference, released when finished
    std::string url;
    // The string alternative is the error text, the other one a successful response. A job starts
    // with an empty string until the handler's result replaces it.
    std::variant<SchemeResponse, std::string> answer;
  };

  static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // The URL is copied on the main thread, so the pool thread needs no WebKit call. The added
    // reference keeps the request alive until FinishSchemeJob releases it.
    auto* job = new SchemeJob{self, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                              webkit_uri_scheme_request_get_uri(request), std::string()};
    g_thread_pool_push(self->scheme_pool_, job, nullptr);
  }

  static void AnswerSchemeJob(gpointer data, gpointer) {
    auto* job = static_cast<SchemeJob*>(data);
    job->answer = job->shell->scheme_handler_(job->url);
    // While gtk_main runs, the main thread owns the default context, so this queues
    // FinishSchemeJob there and passes it ownership of the job.
    g_main_context_invoke(nullptr, FinishSchemeJob, job);
  }

  static gboolean FinishSchemeJob(gpointer data) {
    std::unique_ptr<SchemeJob> job(static_cast<SchemeJob*>(data));
    WebKitURISchemeRequest* request = job->request;
    if (auto* error = std::get_if<std::string>(&job->answer)) {
      // 404 is the code inside this GError domain, not an HTTP status; the request ends as a
      // failed load.
      GError* err = g_error_new_literal(g_quark_from_static_string("halovarde-asset"), 404, error->c_str());
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      g_object_unref(request);
      return G_SOURCE_REMOVE;
    }
    auto& response = std::get<SchemeResponse>(job->answer);
    auto* body = new std::string(std::move(response.body));  // freed with the bytes
    const std::size_t size = body->size();
    // The bytes point into the heap string without a copy. The stream takes its own reference, so
    // after the unref below the body lives exactly as long as its last user.
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), size,
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* res = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(res, 200, "OK");
    webkit_uri_scheme_response_set_content_type(res, response.mime.c_str());
    if (!response.headers.empty()) {
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
      // The headers given replace the response's own, its type included: without it, "nosniff"
      // makes the web view refuse style sheets added by script (the lazily loaded pages' own).
      soup_message_headers_set_content_type(headers, response.mime.c_str(), nullptr);
      webkit_uri_scheme_response_set_http_headers(res, headers);  // takes the headers
    }
    webkit_uri_scheme_request_finish_with_response(request, res);
    g_object_unref(res);
    g_object_unref(stream);
    g_object_unref(request);
    return G_SOURCE_REMOVE;
  }

  static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    const char* uri = self->web_view_ ? webkit_web_view_get_uri(self->web_view_) : nullptr;
    // Empty when the view is gone or has no address yet; the handler gets the text as it is.
    std::string page = uri ? uri : "";
    std::string message;
    // A value that is not a string reaches the handler as an empty message.
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message = text;
      g_free(text);
    }
    // Shared pointers because std::function needs copyable captures and neither owner can be
    // copied. They keep the reply and its script context alive until the handler drops the
    // callback.
    auto pending = std::make_shared<PendingReply>(reply);
    GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    auto js_shared = std::make_shared<GObjectPtr<JSCContext>>(std::move(js));
    // The callback calls WebKit directly, without a hop through Post, so it must be invoked on the
    // main thread.
    self->message_handler_(page, message, [pending, js_shared](std::string json) {
      JSCValue* answer = jsc_value_new_string(js_shared->get(), json.c_str());
      webkit_script_message_reply_return_value(pending->get(), answer);
      g_object_unref(answer);
    });
    // TRUE tells WebKit that the message is handled, even if the answer comes later.
    return TRUE;
  }

  // A request for a new window (window.open, target="_blank" not handled by the link script).
  // The host never opens a second window: outside addresses go to the default handler.
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    for (const char* scheme : {"http://", "https://", "mailto:", "tel:"}) {
      // rfind from position 0 is a prefix test. An address with another scheme is dropped without
      // notice.
      if (url.rfind(scheme, 0) == 0 && self->options_.open_external) {
        self->options_.open_external(url);
        break;
      }
    }
    // Without a returned view, WebKit opens no window.
    return nullptr;
  }

  // The page (or the automation driver) closes the view: close the window, ending the loop.
  static void OnWebViewClose(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    if (self->window_) gtk_widget_destroy(self->window_);
  }

  static void OnDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // Cleared at once, so that CurrentMonitor, ShowMessage and OnScriptMessage do not use
    // destroyed widgets.
    self->window_ = nullptr;
    self->web_view_ = nullptr;
    // When the destructor destroys the window after Run has returned, the level is 0 and there is
    // no loop to quit.
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  static void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Halovarde");
    webkit_application_info_set_version(info, HALOVARDE_VERSION_MAJOR, HALOVARDE_VERSION_MINOR,
                                         HALOVARDE_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Passes the shell on, so that OnAutomationCreateWebView can reach its view.
    g_signal_connect(session, "create-web-view", G_CALLBACK(OnAutomationCreateWebView), data);
  }

  static WebKitWebView* OnAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
    // The driver is given the existing view instead of a new one; WebKit accepts it because
    // OpenWindow marked it as controlled by automation.
    return static_cast<GtkShell*>(data)->web_view_;
  }

  ShellOptions options_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  SchemeHandler scheme_handler_;
  GThreadPool* scheme_pool_ = nullptr;
  MessageHandler message_handler_;
  // Null before OpenWindow and again after OnDestroy, hence the tests before each use outside
  // OpenWindow.
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;  // owned by window_
  int exit_code_ = 0;
};

}  // namespace

// Throws std::runtime_error when GTK cannot open a display.
std::unique_ptr<Shell> CreateShell(const ShellOptions& options) { return std::make_unique<GtkShell>(options); }

}  // namespace halovarde::platform

// Win32 + WebView2 backend of the window shell, built when the WebView2 SDK is given
// (-DWEBVIEW2_SDK_DIR); without it the Windows build uses stub_shell.cpp.
//
// The page side is the same start script as on Linux: without WebKit's message handler it posts
// {"id", "text"} through window.chrome.webview and receives {"id", "reply"} back. COM objects are
// held by the small Com<T> below and the SDK's callbacks are implemented by Handler<I, F>: mingw
// has no WRL.
#include <windows.h>
#include <shellscalingapi.h>
#include <shlwapi.h>
#include <WebView2.h>

#include <boost/json.hpp>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell.h"
#include "platform/win/unicode_win.h"

namespace halovarde::platform {
namespace {

// The WM_APP range is reserved for an application's private messages, so this number cannot
// collide with a system message. It carries no data: it just wakes the window's thread to drain
// `posted_`.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"HalovardeMain";

using win::Narrow;
using win::Wide;

// Owns one COM reference.
template <typename T>
class Com {
 public:
  // Holds null until assigned or filled through Put().
  Com() = default;
  // Adds a reference, so a pointer lent to a callback can be kept after the callback returns. A
  // pointer whose reference is already ours has to come in through Put() instead, or its count
  // would stay one too high and the object would never be freed.
  Com(T* p) : p_(p) {  // NOLINT(google-explicit-constructor): takes a new reference
    if (p_) p_->AddRef();
  }
  Com(const Com& other) : Com(other.p_) {}
  Com& operator=(const Com& other) {
    // The copy takes its reference before the old one is dropped, so assigning an object to itself
    // never brings its count to zero in between.
    Com(other).Swap(*this);
    return *this;
  }
  ~Com() { Reset(); }
  void Reset() {
    // `p_` is cleared before Release runs, so code reached from the object's destruction already
    // sees this holder as empty.
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // For out parameters and for adopting a new object: what is written through the result is owned
  // without a further AddRef. The old reference is released first, so even a call that then fails
  // leaves the holder empty.
  T** Put() {
    Reset();
    return &p_;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  template <typename U>
  HRESULT As(Com<U>* out) const {
    return p_ ? p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out->Put())) : E_POINTER;
  }
  void Swap(Com& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

// Owns a string allocated by WebView2 with CoTaskMemAlloc.
class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(p_); }
  // For a getter's out parameter. Use it once per object: a second string written here would
  // replace the first without freeing it.
  LPWSTR* out() { return &p_; }
  std::string utf8() const { return Narrow(p_); }

 private:
  LPWSTR p_ = nullptr;
};

// A copy of `text` in memory the caller frees with CoTaskMemFree, as the SDK's getters hand out.
HRESULT CoCopy(const std::wstring& text, LPWSTR* out) {
  // The size includes the terminating zero: "abc" takes (3 + 1) * 2 = 8 bytes with Windows'
  // two-byte wchar_t. The copy below takes the same size() + 1 characters.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// The reference counting and interface look-up of a COM object implementing `Interfaces`.
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  // Virtual because Release deletes through this base, and the derived object's members, such as a
  // handler's captures, must be destroyed too.
  virtual ~ComObject() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because `refs_` no longer exists once the object has
    // deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    ((riid == __uuidof(Interfaces) ? (*out = static_cast<Interfaces*>(this), true) : false) || ...);
    // With two interfaces there are two IUnknown bases, so a direct cast would be ambiguous. Going
    // through the first interface also gives the same pointer each time, which COM requires
    // because clients compare IUnknown pointers to tell whether two references mean one object.
    if (!*out && riid == __uuidof(IUnknown)) *out = static_cast<IUnknown*>(static_cast<FirstOf<Interfaces...>*>(this));
    if (!*out) return E_NOINTERFACE;
    // The caller receives a reference of its own and has to release it.
    AddRef();
    return S_OK;
  }

 private:
  template <typename First, typename...>
  using FirstOfImpl = First;
  template <typename... Ts>
  using FirstOf = FirstOfImpl<Ts...>;
  // Starts at 1, the reference of whoever calls `new`. That is why new objects are stored through
  // Com::Put(), which adds none. Atomic because COM objects may be counted from several threads.
  std::atomic<ULONG> refs_{1};
};

// A COM object implementing one callback interface I (its one Invoke) with a function object.
template <typename I, typename F, typename Invoke = decltype(&I::Invoke)>
class Handler;
// Taking the type of I::Invoke apart yields its parameter list, so one template can override the
// Invoke of each callback interface. For the controller handler, Args becomes HRESULT,
// ICoreWebView2Controller*.
template <typename I, typename F, typename... Args>
class Handler<I, F, HRESULT (I::*)(Args...)> final : public ComObject<I> {
 public:
  explicit Handler(F f) : f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

 private:
  F f_;
};

// A new handler of interface I for `f`, owned by the returned reference.
template <typename I, typename F>
Com<I> MakeHandler(F f) {
  Com<I> out;
  *out.Put() = new Handler<I, F>(std::move(f));  // the new object's one reference
  return out;
}

// One custom scheme registration: the scheme, secure, with an authority, no other origins.
class SchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit SchemeRegistration(std::wstring scheme) : scheme_(std::move(scheme)) {}
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return CoCopy(scheme_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { *value = secure_; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override { secure_ = value; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override { *value = authority_; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override { authority_ = value; return S_OK; }

 private:
  std::wstring scheme_;
  BOOL secure_ = FALSE, authority_ = FALSE;
};

// The environment's options: defaults, plus the custom scheme registrations.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return CoCopy(arguments_, value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { arguments_ = value; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return CoCopy(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { language_ = value; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return CoCopy(version_, value); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { version_ = value; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override { *value = sso_; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override { sso_ = value; return S_OK; }
  // Follows the COM rule for returned arrays: the caller frees the array with CoTaskMemFree and
  // releases each element, hence the AddRef per entry. At least one slot is allocated even for an
  // empty list, so a null result can be read as a failed allocation.
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                         ICoreWebView2CustomSchemeRegistration*** out) override {
    *count = static_cast<UINT32>(schemes_.size());
    *out = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*) * std::max<std::size_t>(schemes_.size(), 1)));
    if (!*out) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      (*out)[i] = schemes_[i].Get();
      (*out)[i]->AddRef();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count,
                                                         ICoreWebView2CustomSchemeRegistration** in) override {
    // Each raw pointer is turned into a Com, which takes its own reference, so the caller may drop
    // its references right after the call. The previous registrations are released.
    schemes_.assign(in, in + count);
    return S_OK;
  }

 private:
  std::wstring arguments_, language_;
#ifdef CORE_WEBVIEW_TARGET_PRODUCT_VERSION
  // Starts from the version the SDK's headers define, when they define one.
  std::wstring version_ = CORE_WEBVIEW_TARGET_PRODUCT_VERSION;
#else
  std::wstring version_;
#endif
  BOOL sso_ = FALSE;
  std::vector<Com<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

// Turns a failed HRESULT into an exception. Success codes other than S_OK pass, such as the
// S_FALSE of CoInitializeEx on a thread already initialised. The number is printed as a signed
// decimal: 0x80004005 appears as -2147467259.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed (HRESULT " + std::to_string(hr) + ")");
}

// The window, the WebView2 objects and the message loop belong to one thread, the one that
// constructs the shell and calls Run. Scheme, start scripts and message handler have to be set
// before OpenWindow, because the WebView set-up it starts reads them. Work for that thread goes
// through Post, whose queue has its own lock.
class WinShell final : public Shell {
 public:
  explicit WinShell(const ShellOptions& options) : options_(options) {
    // Has to come before the process creates a window. From here on Windows reports real pixels
    // and does not stretch the window, which is why configured sizes are scaled by DPI below.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // WebView2 must be created and called on a single-threaded apartment whose thread pumps
    // messages; Run supplies the pump.
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
  }

  ~WinShell() override {
    // Null if the window was never opened or is already closed. Otherwise DestroyWindow sends
    // WM_DESTROY before it returns, so that handler still works on a complete object.
    if (hwnd_) DestroyWindow(hwnd_);
    CoUninitialize();
  }

  void RegisterScheme(const std::string& scheme, SchemeHandler handler) override {
    // There is one slot: a second registration replaces the first.
    scheme_ = scheme;
    scheme_handler_ = std::move(handler);
  }

  void AddStartScript(const std::string& source, const std::string&) override {
    start_scripts_.push_back(source);  // the scripts check the origin and the top frame themselves
  }

  void SetMessageHandler(const std::string&, MessageHandler handler) override { message_handler_ = std::move(handler); }

  void OpenWindow(const WindowConfig& config) override {
    // Stored before the window exists because WM_GETMINMAXINFO may read the minimum size during
    // creation, and OnController reads the start URL later.
    config_ = config;
    const UINT dpi = GetDpiForSystem();
    // Width and height are given for 96 DPI: 1280 at 144 DPI becomes 1280 * 144 / 96 = 1920
    // pixels. The last argument, `this`, reaches WndProc with WM_NCCREATE.
    hwnd_ = CreateWindowExW(0, kWindowClass, Wide(config.title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, MulDiv(config.width, dpi, 96), MulDiv(config.height, dpi, 96), nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) throw std::runtime_error("CreateWindowExW failed");
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    // Only begins the set-up. The page appears once Run dispatches the completion callbacks.
    StartWebView();
  }

  // Gives nothing while there is no window or when it touches no monitor, which DEFAULTTONULL
  // reports as null. Position and size are in pixels of the virtual screen, so a monitor left of
  // the primary one has a negative x: left -1920 and right 0 give width 1920. The scale is DPI /
  // 96, so 144 gives 1.5.
  std::optional<MonitorInfo> CurrentMonitor() override {
    if (!hwnd_) return std::nullopt;
    HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
    MONITORINFO info{sizeof info};
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    UINT dpi_x = 96, dpi_y = 96;
    GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y);
    const RECT& r = info.rcMonitor;
    return MonitorInfo{r.left, r.top, r.right - r.left, r.bottom - r.top, dpi_x / 96.0};
  }

  void ShowMessage(const std::string& title, const std::string& message, MessageKind kind,
                   std::function<void()> dismissed) override {
    const UINT icon = kind == MessageKind::kError     ? MB_ICONERROR
                      : kind == MessageKind::kWarning ? MB_ICONWARNING
                                                      : MB_ICONINFORMATION;
    // The box runs its own modal loop; posting it lets the caller's reply path finish first.
    Post([this, title, message, icon, dismissed = std::move(dismissed)] {
      MessageBoxW(hwnd_, Wide(message).c_str(), Wide(title).c_str(), MB_OK | icon);
      dismissed();
    });
  }

  int Run() override {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop in
    // both cases, where a plain truth test would spin on -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return exit_code_;
  }

  void Quit(int exit_code) override {
    // Kept as well as posted, because Run returns this field and WM_DESTROY posts it again.
    // PostQuitMessage addresses the calling thread's queue, so Quit has to be called on the thread
    // that is in Run.
    exit_code_ = exit_code;
    PostQuitMessage(exit_code);
  }

  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(posted_mutex_);
      posted_.push_back(std::move(task));
    }
    // Sent after the lock is released, so the window's thread does not wake up just to wait for
    // it. One message is sent per task, but RunPosted empties the queue: of three tasks posted in
    // a row, the first message may run all three and the other two find nothing.
    PostMessageW(hwnd_, kRunPosted, 0, 0);
  }

 private:
  // Creation is a chain of callbacks: the environment completes, then asks for a controller, whose
  // completion calls OnController. Both steps finish after this function has returned.
  void StartWebView() {
    Com<EnvironmentOptions> options;
    *options.Put() = new EnvironmentOptions;
    // halovarde://app: a secure origin with an authority, reachable by CORS from itself.
    Com<ICoreWebView2CustomSchemeRegistration> registration;
    *registration.Put() = new SchemeRegistration(Wide(scheme_));
    registration->put_TreatAsSecure(TRUE);
    registration->put_HasAuthorityComponent(TRUE);
    ICoreWebView2CustomSchemeRegistration* registrations[] = {registration.Get()};
    options->SetCustomSchemeRegistrations(1, registrations);
    // Built first because the environment's handler captures it. That capture is a Com copy, whose
    // reference keeps this handler alive after the local one is gone.
    auto on_controller = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this](HRESULT hr, ICoreWebView2Controller* controller) -> HRESULT {
          Check(hr, "WebView2 controller");
          OnController(controller);
          return S_OK;
        });
    auto on_environment = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this, on_controller](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
          Check(hr, "WebView2 environment");
          // Kept because OnResource creates its responses from the environment.
          environment_ = env;
          return env->CreateCoreWebView2Controller(hwnd_, on_controller.Get());
        });
    Check(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr,
                                                   static_cast<ICoreWebView2EnvironmentOptions*>(options.Get()),
                                                   on_environment.Get()),
          "CreateCoreWebView2EnvironmentWithOptions");
  }

  // Navigate comes last on purpose. Start scripts apply only to documents created after they are
  // added, and the first page itself is served through the filter and OnResource, so both must be
  // in place before loading begins.
  void OnController(ICoreWebView2Controller* controller) {
    controller_ = controller;
    controller_->get_CoreWebView2(webview_.Put());
    // The WM_SIZE messages sent when the window was created and shown came before there was a
    // controller, so the first bounds are set here.
    Resize();
    for (const auto& script : start_scripts_) {
      webview_->AddScriptToExecuteOnDocumentCreated(Wide(script).c_str(), nullptr);
    }
    const std::wstring filter = Wide(scheme_ + "://app/*");
    webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // Registrations are not removed one by one, so each call below may overwrite the same token.
    // The temporary handlers can go at the end of each statement because the WebView holds its own
    // reference.
    EventRegistrationToken token;
    webview_->add_WebResourceRequested(
        MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return OnResource(args); })
            .Get(),
        &token);
    webview_->add_WebMessageReceived(
        MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return OnMessage(args); })
            .Get(),
        &token);
    webview_->add_NewWindowRequested(
        MakeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
              args->put_Handled(TRUE);  // never a second window
              CoString uri;
              args->get_Uri(uri.out());
              const std::string url = uri.utf8();
              for (const char* scheme : {"http://", "https://", "mailto:", "tel:"}) {
                if (url.rfind(scheme, 0) == 0 && options_.open_external) options_.open_external(url);
              }
              return S_OK;
            })
            .Get(),
        &token);
    // Raised by window.close() in the page. Destroying the window leads to WM_DESTROY, which
    // releases the WebView and ends Run.
    webview_->add_WindowCloseRequested(
        MakeHandler<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) -> HRESULT {
          DestroyWindow(hwnd_);
          return S_OK;
        }).Get(),
        &token);
    webview_->Navigate(Wide(config_.start_url).c_str());
  }

  HRESULT OnResource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Com<ICoreWebView2WebResourceRequest> request;
    args->get_Request(request.Put());
    CoString uri;
    request->get_Uri(uri.out());
    auto answer = scheme_handler_(uri.utf8());
    Com<ICoreWebView2WebResourceResponse> response;
    // A string in the answer means failure. The page gets a bare 404, and the error text is not
    // passed on to it.
    if (auto* error = std::get_if<std::string>(&answer)) {
      environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.Put());
    } else {
      const auto& r = std::get<SchemeResponse>(answer);
      // The stream holds a copy of the body, so it may outlive `answer`. The response takes its
      // own reference, which is why ours is released after the call.
      IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(r.body.data()), static_cast<UINT>(r.body.size()));
      // WebView2 takes the headers as one string separated by CR LF, with none at the end:
      // "Content-Type: text/html\r\nCache-Control: no-store".
      std::wstring headers = L"Content-Type: " + Wide(r.mime);
      for (const auto& [name, value] : r.headers) headers += L"\r\n" + Wide(name) + L": " + Wide(value);
      environment_->CreateWebResourceResponse(stream, 200, L"OK", headers.c_str(), response.Put());
      if (stream) stream->Release();
    }
    return args->put_Response(response.Get());
  }

  // Messages that are not strings, not JSON or not an object with an id are dropped without a
  // reply. The page's address goes to the message handler with the text, so the handler can judge
  // the sender.
  HRESULT OnMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoString source, text;
    args->get_Source(source.out());
    if (FAILED(args->TryGetWebMessageAsString(text.out()))) return S_OK;
    boost::system::error_code ec;
    auto envelope = boost::json::parse(text.utf8(), ec);
    const auto* obj = envelope.if_object();
    if (ec || !obj || !obj->contains("id") || !obj->at("text").is_string()) return S_OK;
    // Copied out of the envelope, which is gone when a later reply comes. Its type is not checked;
    // it is sent back as received so the page can match the reply to its call.
    const boost::json::value id = obj->at("id");
    message_handler_(source.utf8(), std::string(obj->at("text").as_string()), [this, id](std::string json) {
      // `json` is put in as a string, not as a nested object, so the page parses twice: first
      // {"id":7,"reply":"..."}, then the reply.
      const std::string reply = boost::json::serialize(boost::json::object{{"id", id}, {"reply", json}});
      // Null once the window is destroyed; a reply that arrives after that is dropped.
      if (webview_) webview_->PostWebMessageAsString(Wide(reply).c_str());
    });
    return S_OK;
  }

  void Resize() {
    // WM_SIZE arrives before the controller exists; OnController calls this again when it does.
    if (!controller_) return;
    RECT bounds;
    GetClientRect(hwnd_, &bounds);
    controller_->put_Bounds(bounds);
  }

  void RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_mutex_);
      // The tasks are taken out under the lock and run without it. A task may therefore call Post,
      // whose lock on the same non-recursive mutex would otherwise deadlock; what it adds waits
      // for its own message.
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE carries the `this` given to CreateWindowExW. It is stored with the window so
    // that later messages find their shell, then the message goes on to DefWindowProcW, whose
    // result lets creation continue.
    if (msg == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<WinShell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A top-level window gets its first WM_GETMINMAXINFO before WM_NCCREATE, when no shell is
    // stored yet.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_SIZE:
        self->Resize();
        return 0;
      case WM_GETMINMAXINFO: {
        // Asked anew each time because the DPI changes when the window moves to another monitor. A
        // minimum of 800 is 1000 pixels at 120 DPI.
        const UINT dpi = GetDpiForWindow(hwnd);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = MulDiv(self->config_.min_width, dpi, 96);
        info->ptMinTrackSize.y = MulDiv(self->config_.min_height, dpi, 96);
        return 0;
      }
      case kRunPosted:
        self->RunPosted();
        return 0;
      // Reached from the user closing the window, from window.close() and from the destructor.
      // Clearing `hwnd_` keeps the destructor from destroying the window twice and makes
      // CurrentMonitor give nothing. The exit code is 0 unless Quit has set another.
      case WM_DESTROY:
        self->controller_.Reset();
        self->webview_.Reset();
        self->hwnd_ = nullptr;
        PostQuitMessage(self->exit_code_);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  ShellOptions options_;
  WindowConfig config_;
  std::string scheme_;
  SchemeHandler scheme_handler_;
  MessageHandler message_handler_;
  std::vector<std::string> start_scripts_;
  HWND hwnd_ = nullptr;
  Com<ICoreWebView2Environment> environment_;
  Com<ICoreWebView2Controller> controller_;
  Com<ICoreWebView2> webview_;
  // Guards `posted_`.
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  int exit_code_ = 0;
};

}  // namespace

// Throws std::runtime_error when COM cannot be initialised on the calling thread.
std::unique_ptr<Shell> CreateShell(const ShellOptions& options) { return std::make_unique<WinShell>(options); }

}  // namespace halovarde::platform

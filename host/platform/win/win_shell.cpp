// Win32 + WebView2 backend of the window shell. Not built on Linux; compiled by the Windows
// build in place of platform/gtk/gtk_shell.cpp.
//
// The page side is the same start script as on Linux: without WebKit's message handler it posts
// {"id", "text"} through window.chrome.webview and receives {"id", "reply"} back.
#include <windows.h>
#include <shellscalingapi.h>
#include <wrl.h>
#include <WebView2.h>

#include <boost/json.hpp>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/shell.h"

using Microsoft::WRL::Callback;
using Microsoft::WRL::ComPtr;

namespace halovarde::platform {
namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"HalovardeMain";

std::wstring Wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* s) {
  if (!s || !*s) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Owns a string allocated by WebView2 with CoTaskMemAlloc.
class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(p_); }
  LPWSTR* out() { return &p_; }
  std::string utf8() const { return Narrow(p_); }

 private:
  LPWSTR p_ = nullptr;
};

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed (HRESULT " + std::to_string(hr) + ")");
}

class WinShell final : public Shell {
 public:
  explicit WinShell(const ShellOptions& options) : options_(options) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
  }

  ~WinShell() override {
    if (hwnd_) DestroyWindow(hwnd_);
    CoUninitialize();
  }

  void RegisterScheme(const std::string& scheme, SchemeHandler handler) override {
    scheme_ = scheme;
    scheme_handler_ = std::move(handler);
  }

  void AddStartScript(const std::string& source, const std::string&) override {
    start_scripts_.push_back(source);  // the scripts check the origin and the top frame themselves
  }

  void SetMessageHandler(const std::string&, MessageHandler handler) override { message_handler_ = std::move(handler); }

  void OpenWindow(const WindowConfig& config) override {
    config_ = config;
    const UINT dpi = GetDpiForSystem();
    hwnd_ = CreateWindowExW(0, kWindowClass, Wide(config.title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, MulDiv(config.width, dpi, 96), MulDiv(config.height, dpi, 96), nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) throw std::runtime_error("CreateWindowExW failed");
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    StartWebView();
  }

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
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return exit_code_;
  }

  void Quit(int exit_code) override {
    exit_code_ = exit_code;
    PostQuitMessage(exit_code);
  }

  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(posted_mutex_);
      posted_.push_back(std::move(task));
    }
    PostMessageW(hwnd_, kRunPosted, 0, 0);
  }

 private:
  void StartWebView() {
    auto options = Microsoft::WRL::Make<CoreWebView2EnvironmentOptions>();
    ComPtr<ICoreWebView2EnvironmentOptions4> options4;
    if (SUCCEEDED(options.As(&options4))) {
      // halovarde://app: a secure origin with an authority, reachable by CORS from itself.
      auto registration = Microsoft::WRL::Make<CoreWebView2CustomSchemeRegistration>(Wide(scheme_).c_str());
      registration->put_TreatAsSecure(TRUE);
      registration->put_HasAuthorityComponent(TRUE);
      ICoreWebView2CustomSchemeRegistration* registrations[] = {registration.Get()};
      options4->SetCustomSchemeRegistrations(1, registrations);
    }
    Check(CreateCoreWebView2EnvironmentWithOptions(
              nullptr, nullptr, options.Get(),
              Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                  [this](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
                    Check(hr, "WebView2 environment");
                    environment_ = env;
                    return env->CreateCoreWebView2Controller(
                        hwnd_, Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                                   [this](HRESULT hr, ICoreWebView2Controller* controller) -> HRESULT {
                                     Check(hr, "WebView2 controller");
                                     OnController(controller);
                                     return S_OK;
                                   }).Get());
                  }).Get()),
          "CreateCoreWebView2EnvironmentWithOptions");
  }

  void OnController(ICoreWebView2Controller* controller) {
    controller_ = controller;
    controller_->get_CoreWebView2(&webview_);
    Resize();
    for (const auto& script : start_scripts_) {
      webview_->AddScriptToExecuteOnDocumentCreated(Wide(script).c_str(), nullptr);
    }
    const std::wstring filter = Wide(scheme_ + "://app/*");
    webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken token;
    webview_->add_WebResourceRequested(
        Callback<ICoreWebView2WebResourceRequestedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return OnResource(args); })
            .Get(),
        &token);
    webview_->add_WebMessageReceived(
        Callback<ICoreWebView2WebMessageReceivedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return OnMessage(args); })
            .Get(),
        &token);
    webview_->add_NewWindowRequested(
        Callback<ICoreWebView2NewWindowRequestedEventHandler>(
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
    webview_->add_WindowCloseRequested(
        Callback<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) -> HRESULT {
          DestroyWindow(hwnd_);
          return S_OK;
        }).Get(),
        &token);
    webview_->Navigate(Wide(config_.start_url).c_str());
  }

  HRESULT OnResource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    args->get_Request(&request);
    CoString uri;
    request->get_Uri(uri.out());
    auto answer = scheme_handler_(uri.utf8());
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (auto* error = std::get_if<std::string>(&answer)) {
      environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    } else {
      const auto& r = std::get<SchemeResponse>(answer);
      IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(r.body.data()), static_cast<UINT>(r.body.size()));
      std::wstring headers = L"Content-Type: " + Wide(r.mime);
      for (const auto& [name, value] : r.headers) headers += L"\r\n" + Wide(name) + L": " + Wide(value);
      environment_->CreateWebResourceResponse(stream, 200, L"OK", headers.c_str(), &response);
      if (stream) stream->Release();
    }
    return args->put_Response(response.Get());
  }

  HRESULT OnMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoString source, text;
    args->get_Source(source.out());
    if (FAILED(args->TryGetWebMessageAsString(text.out()))) return S_OK;
    boost::system::error_code ec;
    auto envelope = boost::json::parse(text.utf8(), ec);
    const auto* obj = envelope.if_object();
    if (ec || !obj || !obj->contains("id") || !obj->at("text").is_string()) return S_OK;
    const boost::json::value id = obj->at("id");
    message_handler_(source.utf8(), std::string(obj->at("text").as_string()), [this, id](std::string json) {
      const std::string reply = boost::json::serialize(boost::json::object{{"id", id}, {"reply", json}});
      if (webview_) webview_->PostWebMessageAsString(Wide(reply).c_str());
    });
    return S_OK;
  }

  void Resize() {
    if (!controller_) return;
    RECT bounds;
    GetClientRect(hwnd_, &bounds);
    controller_->put_Bounds(bounds);
  }

  void RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_mutex_);
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<WinShell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_SIZE:
        self->Resize();
        return 0;
      case WM_GETMINMAXINFO: {
        const UINT dpi = GetDpiForWindow(hwnd);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = MulDiv(self->config_.min_width, dpi, 96);
        info->ptMinTrackSize.y = MulDiv(self->config_.min_height, dpi, 96);
        return 0;
      }
      case kRunPosted:
        self->RunPosted();
        return 0;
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
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<Shell> CreateShell(const ShellOptions& options) { return std::make_unique<WinShell>(options); }

}  // namespace halovarde::platform

// The window shell: one native window whose whole surface is a web view. A backend (platform/gtk
// here, platform/win for WebView2) implements this interface; the rest of the host never touches
// the native toolkit. Unless stated otherwise, every method must be called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halovarde::platform {

struct WindowConfig {
  std::string label;  // "main"
  std::string title;
  int width = 0, height = 0;          // logical pixels
  int min_width = 0, min_height = 0;  // logical pixels
  std::string start_url;              // e.g. "halovarde://app/index.html"
};

// The monitor of the main window in physical pixels, with its scale factor.
struct MonitorInfo {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
};

struct SchemeResponse {
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides the type
};
// Answers one request of the custom scheme: a response, or an error text that fails the load.
// It may run on a worker thread, several at once: it must be thread-safe.
using SchemeHandler = std::function<std::variant<SchemeResponse, std::string>(std::string_view url)>;

// Settles the page's pending call. `json` is the serialised reply envelope. Main thread only.
using ReplyFn = std::function<void(std::string json)>;
// A bridge message from a page: the page's URL, the message text, and how to answer it.
using MessageHandler = std::function<void(std::string_view page_url, std::string_view message, ReplyFn reply)>;

enum class MessageKind { kInfo, kWarning, kError };

struct ShellOptions {
  // The application identifier: names the web view's data folders (local storage, IndexedDB,
  // cache) and the window's class.
  std::string application_id;
  bool automation = false;  // let WebKitWebDriver (or the platform's driver) control the window
  // Receives the address of a request for a new window (window.open, a link the link script did
  // not handle) when it is an http:, https:, mailto: or tel: address; others are dropped.
  std::function<void(const std::string& url)> open_external;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Serves `scheme` ("halovarde") as a secure, CORS-enabled origin. Before OpenWindow.
  virtual void RegisterScheme(const std::string& scheme, SchemeHandler handler) = 0;
  // Adds a script run at the start of every page of `origin` ("halovarde://app"), top frame only.
  virtual void AddStartScript(const std::string& source, const std::string& origin) = 0;
  // Receives page messages sent to `channel`; the page side awaits the reply. Before OpenWindow.
  virtual void SetMessageHandler(const std::string& channel, MessageHandler handler) = 0;
  // Opens the window and starts loading its start page. Throws std::runtime_error on failure.
  virtual void OpenWindow(const WindowConfig& config) = 0;
  virtual std::optional<MonitorInfo> CurrentMonitor() = 0;
  // Shows a native message dialog over the window (an OK button); `dismissed` runs on the main
  // thread once the user closes it. Does not block the loop.
  virtual void ShowMessage(const std::string& title, const std::string& message, MessageKind kind,
                           std::function<void()> dismissed) = 0;
  // Runs the event loop until the window closes or Quit; returns the exit code.
  virtual int Run() = 0;
  virtual void Quit(int exit_code) = 0;
  // Runs `task` on the main thread soon. Thread-safe; may be called from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

// Creates the platform's shell. Throws std::runtime_error when the toolkit cannot start (no
// display, for example).
std::unique_ptr<Shell> CreateShell(const ShellOptions& options);

}  // namespace halovarde::platform

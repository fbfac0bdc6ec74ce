// halovarde: the desktop host. Start-up order:
//   1. a fresh random key for the bridge;
//   2. the start scripts, the shell facilities and the five commands;
//   3. the configuration, capability list and asset table, built on a thread with an 8 MiB stack;
//   4. the main window on index.html of the bundle, and the event loop until it closes;
//   5. the bridge's workers stopped and joined, then a plain return with the loop's exit code.
// Options: --automation lets WebKitWebDriver control the window; --service-origin names the
// service the page calls; --help and --version answer on the standard output and end without
// opening a window.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/host.h"
#include "bridge/start_script.h"
#include "platform/system.h"

using namespace halovarde;

namespace {

constexpr std::size_t kConfigStack = 8u << 20;

struct ConfigJob {
  app::Host* host;
  std::string error;
};

void* BuildConfigOnThread(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    app::Host& h = *job->host;
    h.config = app::BuildConfig(h.bridge->Names(), h.argv);
    for (const auto& f : {h.config->folders.config, h.config->folders.data, h.config->folders.cache,
                          h.config->folders.log}) {
      std::error_code ec;
      std::filesystem::create_directories(f, ec);
    }
    h.folders.emplace(h.config->fs_roots);
    h.origins.emplace(h.config->http_origins);
    h.store.emplace(h.config->folders.data);
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

// Runs the configuration job on its own thread and waits; false when the thread cannot start.
bool RunConfigThread(ConfigJob& job) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, BuildConfigOnThread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

constexpr const char* kUsage =
    "Usage: halovarde [--automation] [--service-origin URL] [--help] [--version]\n"
    "Opens the Halovarde desktop window.\n"
    "  --automation  let WebKitWebDriver control the window\n"
    "  --service-origin URL\n"
    "                the service the window calls (else HALOVARDE_SERVICE_ORIGIN, else the build's)\n"
    "  --help        print this help and exit\n"
    "  --version     print the version and exit\n";

// The answer of --help or --version when one is given (the first of them wins), else nullopt.
std::optional<std::string> TerminalAnswer(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return std::string(kUsage);
    if (std::strcmp(argv[i], "--version") == 0) return std::string("halovarde ") + app::kVersion + "\n";
  }
  return std::nullopt;
}

platform::SchemeHandler AssetHandler(app::Host& host) {
  return [&host](std::string_view url) -> std::variant<platform::SchemeResponse, std::string> {
    const std::string prefix = std::string(app::kOrigin) + "/";
    std::string path = bundle::RequestPathFromUrl(url);
    if (url.substr(0, prefix.size()) != prefix && url != app::kOrigin) return "asset not found: " + path;
    try {
      bundle::Asset asset = host.config->assets.Serve(path);
      return platform::SchemeResponse{std::move(asset.mime), std::move(asset.bytes), host.config->page_headers};
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answer = TerminalAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  app::Host host;
  host.argv = platform::CommandLine(argc, argv);
  platform::ShellOptions options;
  options.application_id = app::kIdentifier;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  options.open_external = [](const std::string& url) {
    try {
      platform::OpenWithDefaultHandler(url);
    } catch (const std::exception& e) {
      std::cerr << "halovarde: " << e.what() << "\n";
    }
  };

  // 1-2. The key, the start scripts and the command table (the bridge's script takes the
  // service origin once the configuration is built).
  const std::string key = bridge::NewBridgeKey();
  const std::string link_script = bridge::LinkScript();
  host.bridge = std::make_unique<bridge::Bridge>(
      key, app::kOrigin, std::set<std::string>{}, [&host](std::function<void()> task) { host.Post(std::move(task)); });
  app::RegisterFacilities(host);
  app::RegisterCommands(host);

  // 3. Configuration on an 8 MiB stack.
  ConfigJob job{&host, {}};
  if (!RunConfigThread(job)) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return 101;
  }
  if (!job.error.empty()) {
    std::cerr << "halovarde: the generated application context failed during creation: " << job.error << "\n";
    return 101;
  }
  // The capability list of window "main": every registered command.
  host.bridge->SetAllowed(host.config->allowed_commands);
  const std::string bridge_script = bridge::BridgeScript(key, host.config->service_origin);

  // 4. The window.
  try {
    host.shell = platform::CreateShell(options);
    host.shell->RegisterScheme(app::kScheme, AssetHandler(host));
    host.shell->AddStartScript(bridge_script, app::kOrigin);
    host.shell->AddStartScript(link_script, app::kOrigin);
    host.shell->SetMessageHandler(std::string(bridge::kChannel),
                                  [&host](std::string_view page, std::string_view message, platform::ReplyFn reply) {
                                    host.bridge->Handle(page, message, std::move(reply));
                                  });
    host.shell->OpenWindow(host.config->window);
    const int code = host.shell->Run();
    // The workers are stopped and joined while the shell can still take their (dropped) answers;
    // the rest of the host is torn down in reverse order of its members.
    host.bridge->Shutdown();
    return code;
  } catch (const std::exception& e) {
    std::cerr << "halovarde: error while running the application: " << e.what() << "\n";
    return 1;
  }
}

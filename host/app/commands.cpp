// The command surface: run_installer, remote_support_state, remote_support_set_choice,
// remote_support_set_org (main thread) and open_veli (a worker thread of the bridge).
#include "app/host.h"
#include "common/files.h"
#include "machine/remote_support.h"
#include "platform/browser.h"
#include "update/installer.h"
#include "veli/open_veli.h"

namespace halovarde::app {
namespace {

using bridge::ArgType;
using bridge::Args;
using bridge::Json;

// Reads on the main thread what open_veli needs from it; the session runs on the worker.
bridge::Job OpenVeliJob(Host& host, const Args& args) {
  // Throwing here fails the call before there is a job to run.
  auto browser = platform::FindBrowser();
  if (!browser) throw bridge::CommandError(veli::kBrowserNotFound);
  veli::VeliSettings settings;
  settings.browser = *browser;
  settings.profile = platform::BrowserProfileFolder();
  settings.login_url = host.config->veli_login_url;
  settings.placement = veli::ComputePlacement(host.shell->CurrentMonitor());
  settings.extra_args = platform::BrowserArgs();
  // The job owns copies of the settings and the script and holds no reference to host or args, so
  // the worker doesn't read state belonging to the main thread.
  return [settings = std::move(settings), script = bridge::StringArg(args, "script")](bridge::Done done,
                                                                                      std::stop_token stop) {
    // Passed to OpenVeli as a callback, so the page gets its null when OpenVeli calls it and not
    // when the job ends. It refers to the job's own done, so it must not be called after OpenVeli
    // returns.
    const auto registered = [&done] { done(Json(nullptr)); };
    veli::OpenVeli(settings, script, registered, stop);
  };
}

}  // namespace

void RegisterCommands(Host& host) {
  auto& b = *host.bridge;
  b.Register("run_installer", {{"path", ArgType::kString}}, [&host](const Args& args) -> Json {
    // The page supplies only the path; the public key comes from the configuration.
    update::RunInstaller(PathFromUtf8(bridge::StringArg(args, "path")), host.config->installer_public_key,
                         update::PlatformInstallerLaunch());
    return nullptr;
  });
  b.Register("remote_support_state", {}, [&host](const Args&) -> Json {
    return machine::RemoteSupportState(host.config->remote_support_folder, machine::Hostname());
  });
  b.Register("remote_support_set_choice", {{"enabled", ArgType::kBool}, {"decidedAt", ArgType::kString}},
             [&host](const Args& args) -> Json {
               machine::SetChoice(host.config->remote_support_folder, args.at("enabled").as_bool(),
                                  bridge::StringArg(args, "decidedAt"));
               return nullptr;
             });
  b.Register("remote_support_set_org", {{"allowed", ArgType::kBool}, {"checkedAt", ArgType::kString}},
             [&host](const Args& args) -> Json {
               machine::SetOrg(host.config->remote_support_folder, args.at("allowed").as_bool(),
                               bridge::StringArg(args, "checkedAt"));
               return nullptr;
             });
  // OpenVeliJob prepares the call and returns the job that RegisterWorker's side then runs.
  b.RegisterWorker("open_veli", {{"script", ArgType::kString}},
                   [&host](const Args& args) { return OpenVeliJob(host, args); });
}

}  // namespace halovarde::app

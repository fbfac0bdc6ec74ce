// The command surface: run_installer, remote_support_state, remote_support_set_choice,
// remote_support_set_org (main thread) and open_veli (worker thread).
#include <thread>

#include "app/host.h"
#include "machine/remote_support.h"
#include "update/installer.h"
#include "veli/open_veli.h"

namespace halovarde::app {
namespace {

using bridge::ArgType;
using bridge::Args;
using bridge::Json;


}  // namespace

void RegisterCommands(Host& host) {
  auto& b = *host.bridge;
  b.Register("run_installer", {{"path", ArgType::kString}}, [&host](const Args& args) -> Json {
    update::RunInstaller(bridge::StringArg(args, "path"), host.config->installer_public_key, update::PlatformInstallerLaunch());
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
  b.RegisterAsync("open_veli", {{"script", ArgType::kString}}, [&host](const Args& args, bridge::Done done) {
    auto browser = veli::FindBrowser();
    if (!browser) return done(std::string(veli::kBrowserNotFound));
    veli::VeliSettings settings;
    settings.browser = *browser;
    settings.profile = veli::ProfileFolder();
    settings.login_url = host.config->veli_login_url;
    // The placement is computed here, on the window's thread; the waiting happens on a worker.
    settings.placement = veli::ComputePlacement(host.shell->CurrentMonitor());
    settings.extra_args = veli::PlatformBrowserArgs();
    std::thread([settings = std::move(settings), script = bridge::StringArg(args, "script"), done] {
      try {
        veli::OpenVeli(settings, script);
        done(Json(nullptr));
      } catch (const std::exception& e) {
        done(std::string(e.what()));
      }
    }).detach();
  });
}

}  // namespace halovarde::app

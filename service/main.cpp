// halovarde-service: the service back end.
//   serve      migrate the database, then answer HTTP until SIGTERM/SIGINT
//   migrate    apply the database migrations and exit
//   seed-demo  create the demo organisations and their members (once)
//   create-org create an organisation and its owner
#include <spdlog/spdlog.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/config.h"
#include "core/db/open.h"
#include "core/log.h"
#include "demo/seed.h"
#include "org/cli.h"
#include "reference/reference_service.h"

namespace {

// The text goes to stderr for `help` as well, so stdout stays empty whichever way this is reached.
// The exit code is chosen by the caller.
void Usage() {
  std::cerr << "usage: halovarde-service <command>\n"
               "  serve       start the service (settings from HALOVARDE_* variables, see README)\n"
               "  migrate     apply database migrations and exit\n"
               "  seed-demo [--password-stdin] [--reset-passwords]\n"
               "              create the demo organisations, their data and members (once) and print\n"
               "              the demo sign-ins; passwords generated and shown once, or read from stdin\n"
               "  create-org --name NAME --type shipowner|cabinet_comptable|affreteur --owner-email EMAIL\n"
               "             [--owner-first-name F] [--owner-last-name L] [--locale fr] [--password-stdin]\n"
               "              create an organisation and its owner (password generated and shown once,\n"
               "              or read from stdin)\n"
               "  load-reference [DIR]\n"
               "              replace the waterway reference with the dataset of DIR\n";
}

// Blocks until a signal stops the server. `server` is a reference obtained from `app`, so `app`
// has to stay in scope until RunUntilSignal returns. An exception from start-up is not handled
// here: it reaches the catch in main and gives exit code 1.
int Serve(const halovarde::Settings& settings) {
  halovarde::App app(settings);
  auto& server = app.Start();
  spdlog::info("Halovarde service {} listening on http://{}:{} ({})", HALOVARDE_VERSION, settings.listen_host,
               server.port(), app.database().description());
  server.RunUntilSignal();
  spdlog::info("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before any settings are read, so the help text works with an incomplete environment.
  // A missing command is a usage error (2), while an explicit request for help succeeds (0).
  if (args.empty() || args[0] == "help" || args[0] == "--help") {
    Usage();
    return args.empty() ? 2 : 0;
  }
  try {
    // Runs for whatever command follows, even an unknown one: if loading throws, the result is
    // exit code 1 rather than the usage text. Logging comes second because its level is one of the
    // settings.
    auto settings = halovarde::LoadSettingsFromEnvironment();
    halovarde::SetUpLogging(settings.log_level);
    const std::string& command = args[0];
    if (command == "serve") return Serve(settings);
    // Receives the whole argument list, command name included, unlike seed-demo and create-org,
    // which get only what follows it.
    if (command == "load-reference") return halovarde::reference::RunLoadReference(args);
    if (command == "migrate") {
      // Opening the database is what applies the migrations, so the returned handle is not needed.
      halovarde::db::OpenAndMigrate(settings);
      return 0;
    }
    if (command == "seed-demo") {
      // The same App as `serve` (without listening): each module seeds its own demo data.
      halovarde::App app(settings);
      return halovarde::demo::SeedDemo(app.database(), app.modules(),
                                       std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (command == "create-org") {
      // `database` owns the handle that is passed on by reference, so it must live until the
      // command returns.
      auto database = halovarde::db::OpenAndMigrate(settings);
      return halovarde::org::CreateOrgCommand(*database, std::vector<std::string>(args.begin() + 1, args.end()),
                                              std::cin, std::cout, std::cerr);
    }
    std::cerr << "unknown command: " << command << "\n";
    Usage();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "halovarde-service: " << e.what() << "\n";
    return 1;
  }
}

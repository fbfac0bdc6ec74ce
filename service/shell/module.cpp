/*
 * Plugs the shell's endpoints into the service by handing the router on.
 */
#include "shell/module.h"

#include "shell/shell_routes.h"

namespace halovarde::shell {

void ShellModule::RegisterRoutes(http::Router& router) { RegisterShellRoutes(router); }

}  // namespace halovarde::shell

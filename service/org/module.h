// The organisation subsystem: organisations, their members, roles and permissions, and the
// `create-org` command. The session subsystem builds on it (it reads users and permissions)
// and plugs in the session revocation org needs when a member's credentials change.
#pragma once
#include "core/module.h"
#include "org/users.h"

namespace halovarde::org {

class OrgModule : public Module {
 public:
  // `sessions`: ends a member's sessions; outlives the module.
  explicit OrgModule(SessionRevocation& sessions) : sessions_(sessions) {}
  std::string_view Name() const override { return "org"; }
  // The members list (members_handlers.cpp).
  void RegisterRoutes(http::Router& router) override;
  // The demo organisations with their system roles (a fresh demo), and their members: those
  // missing are created and, when asked, the others get new passwords. The sign-ins go to the
  // seed's report.
  void SeedDemo(DemoSeed& seed) override;

 private:
  SessionRevocation& sessions_;
};

}  // namespace halovarde::org

// Account links: inviting a member, the public invitation and password-reset pages' calls.
//   POST /api/user-invitations                         (user:create)
//   GET  /api/public/user-invitations/{token}          (public)
//   POST /api/public/user-invitations/{token}/accept   (public)
//   POST /api/public/password-reset-requests           (public; always the same answer)
//   POST /api/public/user-password-resets/{token}/accept (public)
#pragma once
#include "core/http/router.h"

namespace halovarde::auth {

class AuthModule;

void RegisterAccountRoutes(http::Router& router, AuthModule& auth);

}  // namespace halovarde::auth

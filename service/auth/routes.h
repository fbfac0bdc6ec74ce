// The session routes (registered by AuthModule::RegisterRoutes).
//   POST  /api/auth/login, /api/auth/2fa/verify, /api/auth/refresh, /api/auth/logout  (public)
//   GET   /api/me; PATCH /api/me/device-info; POST /api/me/2fa/{setup,enable,disable}  (members)
#pragma once
#include "core/http/router.h"

namespace halovarde::auth {

class AuthModule;

void RegisterSignInRoutes(http::Router& router, AuthModule& auth);
void RegisterMeRoutes(http::Router& router, AuthModule& auth);

}  // namespace halovarde::auth

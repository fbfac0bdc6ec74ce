// The small reads behind the client's navigation:
//   GET /api/annonces/unseen-count    {count}: announcements between organisations not yet seen
//   GET /api/accountant/firm-options  the options of the caller's organisation's accountant-firm
//                                     link, each a boolean; without a link, or for an option not
//                                     set, false
// Both are open to every signed-in member (they decide what the navigation shows; the screens
// behind it check their own permissions).
#pragma once
#include <string>

#include <boost/json.hpp>

#include "core/http/router.h"

namespace halovarde::shell {

// The options the client knows, always present in the answer.
inline constexpr const char* kFirmOptions[] = {"profitability"};

// The boolean members of a stored options text over the known options set to false; any other
// member or an unreadable text is ignored.
boost::json::object FirmOptionsFrom(const std::string& stored);

void RegisterShellRoutes(http::Router& router);

}  // namespace halovarde::shell

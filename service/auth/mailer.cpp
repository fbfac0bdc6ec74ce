#include "auth/mailer.h"

#include <spdlog/spdlog.h>

namespace halovarde::auth {

void UnconfiguredMailer::Send(db::Connection&, const OutgoingMail& mail) {
  spdlog::warn("no mail sender is configured: the {} mail for user {} could not be sent", mail.kind, mail.user_id);
}

}  // namespace halovarde::auth

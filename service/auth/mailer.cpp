#include "auth/mailer.h"

#include <spdlog/spdlog.h>

#include "core/http/api_error.h"
#include "core/mail/outbox.h"

namespace halovarde::auth {

void OutboxMailer::Send(db::Connection& conn, const OutgoingMail& m) {
  mail::Message message;
  message.to = m.to;
  message.to_name = m.to_name;
  message.subject = m.subject;
  message.text = m.text;
  message.organization_id = m.organization_id;
  message.kind = m.kind;
  try {
    outbox_.Queue(conn, message);
  } catch (const http::ApiError& e) {
    // A refused recipient: the answer must not differ (password resets never tell whether an
    // address exists), so it is only logged.
    spdlog::warn("the {} mail for user {} could not be queued: {}", m.kind, m.user_id, e.message());
  }
}

}  // namespace halovarde::auth

// How the account mails (invitations, password resets) leave the service: through the mail
// outbox, recorded with the connection of the request that produced them, so the mail exists
// exactly when the request's transaction commits. The link in a mail is a credential: it is never
// logged.
#pragma once
#include <memory>
#include <string>

#include "core/db/database.h"

namespace halovarde::mail {
class Outbox;
}

namespace halovarde::auth {

struct OutgoingMail {
  std::string kind;     // "user_invitation", "password_reset"
  std::string user_id;  // the recipient's account
  std::string organization_id;  // empty for service mail (password resets)
  std::string to;
  std::string to_name;
  std::string subject;
  std::string text;  // plain text, French
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Must not throw for a delivery problem (log it); throwing aborts the request's transaction.
  virtual void Send(db::Connection& conn, const OutgoingMail& mail) = 0;
};

// Queues the mail in the outbox; the job runner sends it (or keeps it queued while no SMTP server
// is configured).
class OutboxMailer final : public Mailer {
 public:
  explicit OutboxMailer(mail::Outbox& outbox) : outbox_(outbox) {}
  void Send(db::Connection& conn, const OutgoingMail& mail) override;

 private:
  mail::Outbox& outbox_;
};

}  // namespace halovarde::auth

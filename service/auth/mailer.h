// How the account mails (invitations, password resets) leave the service. The mail travels with
// the connection of the request that produced it, so an outbox can record it in the same
// transaction. Until an outbox is plugged in, the unconfigured sender only logs that a mail could
// not be sent (never its link: the link is a credential).
#pragma once
#include <memory>
#include <string>

#include "core/db/database.h"

namespace halovarde::auth {

struct OutgoingMail {
  std::string kind;     // "user_invitation", "password_reset"
  std::string user_id;  // the recipient's account
  std::string to;
  std::string subject;
  std::string text;  // plain text, French
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Must not throw for a delivery problem (log it); throwing aborts the request's transaction.
  virtual void Send(db::Connection& conn, const OutgoingMail& mail) = 0;
};

class UnconfiguredMailer final : public Mailer {
 public:
  void Send(db::Connection& conn, const OutgoingMail& mail) override;
};

}  // namespace halovarde::auth

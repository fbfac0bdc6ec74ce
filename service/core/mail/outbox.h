// Outgoing e-mail: every message is recorded in `mail_outbox`, then sent over SMTP (libcurl)
// by the job runner, which retries it with back-off when the server refuses it or cannot be
// reached. Features that show an in-band report ("email_sent", "email_error") call SendNow.
// Bodies often carry one-time links (invitations, resets): they are stored sealed with the
// service's encryption key and erased once the message is sent or given up.
//
//   auto& mail = Caps(ctx).Mail();
//   mail.Queue(ctx.db(), {.to = "x@example.org", .subject = "…", .text = "…", .kind = "invitation"});
//   auto r = mail.SendNow(ctx.db(), message);   // {"email_sent": r.sent, "email_error": r.error}
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/db/database.h"
#include "core/mail/message.h"

namespace halovarde {
struct Settings;
namespace jobs {
class JobRunner;
}
namespace storage {
class FileStore;
}
}  // namespace halovarde

namespace halovarde::mail {

struct SendResult {
  bool sent = false;
  std::string error;  // French, for the user; empty when sent
  std::string id;     // the outbox id
};

struct SmtpConfig {
  std::string url;  // smtp://host:port (STARTTLS when offered) or smtps://host:port
  std::string user;
  std::string password;
  std::string from;  // "Name <addr>"
  std::chrono::seconds timeout{20};
};

// One SMTP exchange. Returns the server's or the network's error text, or nothing when accepted.
std::optional<std::string> SendSmtp(const SmtpConfig& config, const std::string& envelope_to, const std::string& data);

class Outbox {
 public:
  // `encryption_key`: the service's 32-byte key (Secrets) that seals stored bodies.
  Outbox(const Settings& settings, std::string encryption_key, storage::FileStore* files);
  bool configured() const { return !config_.url.empty(); }

  // Records the message and a send job on `conn` (inside the caller's transaction). Throws
  // ApiError 422 VALIDATION_ERROR (field "email") for an invalid recipient.
  std::string Queue(db::Connection& conn, const Message& message);
  // Records the message and tries it at once; when that fails the job runner retries it.
  // Keep the calling transaction short: SMTP runs while it is open.
  SendResult SendNow(db::Connection& conn, const Message& message);

  // A recorded message with its body unsealed (empty once sent), or nothing.
  std::optional<Message> Find(db::Connection& conn, const std::string& id) const;

  // Registers the "mail.send" job kind.
  void RegisterJobs(jobs::JobRunner& runner);

 private:
  std::string Record(db::Connection& conn, const Message& message);
  // One attempt at the recorded message: nothing when sent, else the error.
  std::optional<std::string> Attempt(db::Connection& conn, const std::string& id);

  SmtpConfig config_;
  std::string key_;
  storage::FileStore* files_;
};

}  // namespace halovarde::mail

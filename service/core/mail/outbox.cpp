/*
 * Stores outgoing mails in the mail_outbox table and sends them over SMTP, at once or from a
 * background job. Queue and SendNow both start with Record, which validates the mail and inserts a
 * row in state queued with its bodies sealed. Attempt does the sending: it reloads the row by id,
 * unseals it, gathers the attachments, calls Compose and SendSmtp, and writes the outcome back.
 * Jobs carry only the row's id, so the row is the one source of what is sent. It leaves the queued
 * state when sent or when its job is abandoned.
 */
#include "core/mail/outbox.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <cstring>
#include <mutex>

#include "core/crypto/sealed.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/jobs/job_runner.h"
#include "core/storage/file_store.h"

namespace halovarde::mail {
namespace json = boost::json;
namespace {

constexpr const char* kJobKind = "mail.send";
constexpr const char* kNotConfigured = "L'envoi d'e-mails n'est pas configuré sur ce serveur.";

// Read position in a text that is not copied; the string must stay alive until the transfer ends.
struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

// libcurl calls this until it returns 0, which happens once offset reaches the end and marks the
// end of the mail.
std::size_t ReadPayload(char* buffer, std::size_t size, std::size_t n, void* userp) {
  auto* up = static_cast<Upload*>(userp);
  std::size_t len = std::min(size * n, up->data->size() - up->offset);
  std::memcpy(buffer, up->data->data() + up->offset, len);
  up->offset += len;
  return len;
}

// Supplies the right-hand side of the Message-ID, with a fallback when there is no sender address.
std::string Domain(const std::string& address) {
  auto at = address.rfind('@');
  return at == std::string::npos ? "halovarde.invalid" : address.substr(at + 1);
}

}  // namespace

// Returns nothing on success, otherwise an error text. It blocks the calling thread until the
// exchange ends or config.timeout runs out.
std::optional<std::string> SendSmtp(const SmtpConfig& config, const std::string& envelope_to, const std::string& data) {
  static std::once_flag once;
  // Global set-up has to happen once before handles are used, even when several threads send their
  // first mail together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "client SMTP indisponible";
  CURL* c = curl.get();
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::string from = "<" + AddressPart(config.from) + ">";
  std::string to = "<" + envelope_to + ">";
  // libcurl does not copy the recipient list, so it is held here until after the transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(curl_slist_append(nullptr, to.c_str()),
                                                                   curl_slist_free_all);
  Upload up{&data};
  curl_easy_setopt(c, CURLOPT_URL, config.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (config.url.rfind("smtp://", 0) == 0) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!config.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, config.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, config.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadPayload);
  curl_easy_setopt(c, CURLOPT_READDATA, &up);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(config.timeout.count()));
  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return std::nullopt;
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // errbuf has the more precise text when libcurl filled it. A server reply such as 550 is then
  // put in front.
  std::string text = *errbuf ? errbuf : curl_easy_strerror(rc);
  if (code > 0) text = "le serveur de messagerie a refusé le message (" + std::to_string(code) + ") : " + text;
  return text;
}

Outbox::Outbox(const Settings& settings, std::string encryption_key, storage::FileStore* files)
    : config_{settings.smtp_url, settings.smtp_user, settings.smtp_password, settings.mail_from},
      key_(std::move(encryption_key)),
      files_(files) {}

// Inserts through the caller's connection, so the row belongs to whatever transaction is open on
// it. An empty organisation, HTML part or reply address is stored as NULL.
std::string Outbox::Record(db::Connection& conn, const Message& m) {
  if (!IsValidAddress(m.to)) {
    http::FieldErrors errors;
    errors.Add("email", http::field_message::BadEmail());
    errors.ThrowIfAny();
  }
  if (m.subject.empty() || m.text.empty()) throw std::invalid_argument("a mail needs a subject and a text");
  json::array keys;
  for (const auto& k : m.attachment_keys) keys.emplace_back(k);
  std::string id = NewUuid();
  // The Message-ID is made from the row's id and stored, so each retry sends the same one.
  std::string from_addr = AddressPart(config_.from);
  conn.Query(
      "INSERT INTO mail_outbox (id, organization_id, kind, to_address, to_name, subject, body_text, body_html, "
      "reply_to, attachment_keys, state, attempts, message_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'queued', 0, ?, ?)",
      {id, m.organization_id.empty() ? db::Value() : db::Value(m.organization_id), m.kind, m.to, m.to_name, m.subject,
       crypto::Seal(key_, m.text), m.html.empty() ? db::Value() : db::Value(crypto::Seal(key_, m.html)), m.reply_to.empty() ? db::Value() : db::Value(m.reply_to),
       json::serialize(keys), id + "@" + Domain(from_addr), NowIso()});
  return id;
}

std::string Outbox::Queue(db::Connection& conn, const Message& m) {
  std::string id = Record(conn, m);
  // Same connection as the insert: inside a transaction, the row and its job are committed or
  // rolled back together.
  jobs::Enqueue(conn, {.kind = kJobKind, .payload = json::serialize(json::object{{"id", id}}),
                       .organization_id = m.organization_id});
  return id;
}

// Makes the first attempt within the call, so the caller waits for the mail server. When it fails,
// the result holds the error and sent keeps its default, but the mail stays queued and a job tries
// again.
SendResult Outbox::SendNow(db::Connection& conn, const Message& m) {
  SendResult result;
  result.id = Record(conn, m);
  auto error = Attempt(conn, result.id);
  if (!error) {
    result.sent = true;
    return result;
  }
  result.error = *error;
  // Retried later; the first retry waits for the back-off since this attempt just failed.
  jobs::Enqueue(conn, {.kind = kJobKind, .payload = json::serialize(json::object{{"id", result.id}}),
                       .organization_id = m.organization_id, .delay = std::chrono::seconds(60)});
  return result;
}

// attachment_keys is not filled in, so the result is for reading a mail, not for sending it again.
// A body that cannot be unsealed does not make the call fail, unlike in Attempt.
std::optional<Message> Outbox::Find(db::Connection& conn, const std::string& id) const {
  auto found = conn.Query("SELECT * FROM mail_outbox WHERE id = ?", {id});
  if (found.empty()) return std::nullopt;
  const auto& r = found.rows[0];
  Message m;
  m.to = r["to_address"].AsString();
  m.to_name = r["to_name"].AsString();
  m.subject = r["subject"].AsString();
  m.reply_to = r["reply_to"].AsString();
  m.organization_id = r["organization_id"].AsString();
  m.kind = r["kind"].AsString();
  m.text = crypto::Unseal(key_, r["body_text"].AsString()).value_or("");
  m.html = r["body_html"].IsNull() ? "" : crypto::Unseal(key_, r["body_html"].AsString()).value_or("");
  return m;
}

// Returns an error text when sending failed, and nothing when the mail was sent or there was
// nothing to do.
std::optional<std::string> Outbox::Attempt(db::Connection& conn, const std::string& id) {
  auto found = conn.Query("SELECT * FROM mail_outbox WHERE id = ?", {id});
  if (found.empty()) return std::nullopt;  // deleted meanwhile: nothing to send
  const auto& r = found.rows[0];
  // Makes a repeated job harmless: a mail already sent or given up is not sent again.
  if (r["state"].AsString() != "queued") return std::nullopt;
  std::optional<std::string> error;
  if (!configured()) {
    // Counted and recorded like any failed attempt, so the mail can still go out once the server
    // is configured.
    error = kNotConfigured;
  } else {
    Message m;
    m.to = r["to_address"].AsString();
    m.to_name = r["to_name"].AsString();
    m.subject = r["subject"].AsString();
    auto text = crypto::Unseal(key_, r["body_text"].AsString());
    auto html = r["body_html"].IsNull() ? std::optional<std::string>("") : crypto::Unseal(key_, r["body_html"].AsString());
    // Thrown before the update below, so attempts and last_error stay as they were. Another try
    // with the same key would fail in the same way.
    if (!text || !html) throw jobs::Permanent("message illisible (clé de chiffrement changée)");
    m.text = *text;
    m.html = *html;
    m.reply_to = r["reply_to"].AsString();
    std::vector<Attachment> attachments;
    std::string org = r["organization_id"].AsString();
    std::string keys_text = r["attachment_keys"].AsString();
    // Parsing an empty text would fail, so an empty column is read as a list without keys.
    json::value keys = json::parse(keys_text.empty() ? "[]" : keys_text);
    for (const auto& k : keys.as_array()) {
      // Files are looked up within the mail's organisation, so without one, or without a store,
      // there are no attachments. A key whose file is not found is passed over.
      if (!files_ || org.empty() || !k.is_string()) break;
      if (auto f = files_->Find(conn, org, std::string(k.as_string())))
        attachments.push_back({f->original_name, f->content_type, files_->Read(*f)});
    }
    error = SendSmtp(config_, m.to, Compose(m, config_.from, r["message_id"].AsString(), attachments));
  }
  std::string now = NowIso();
  if (error) {
    // The state stays queued, which is what lets the next attempt pick the row up.
    conn.Query("UPDATE mail_outbox SET attempts = attempts + 1, last_error = ? WHERE id = ?", {*error, id});
    spdlog::warn("mail {} ({}) not sent: {}", id, r["kind"].AsString(), *error);
  } else {
    // Runs only after the server has accepted the mail. The bodies are overwritten in the same
    // statement that marks it sent.
    conn.Query(
        "UPDATE mail_outbox SET state = 'sent', attempts = attempts + 1, last_error = NULL, sent_at = ?, "
        "body_text = '', body_html = NULL WHERE id = ?",
        {now, id});
  }
  return error;
}

void Outbox::RegisterJobs(jobs::JobRunner& runner) {
  jobs::JobKind kind;
  kind.kind = kJobKind;
  kind.max_attempts = 8;
  kind.backoff = {std::chrono::minutes(1), std::chrono::minutes(5), std::chrono::minutes(15), std::chrono::hours(1),
                  std::chrono::hours(3)};
  // Captures this, so the outbox must live as long as the runner may run the job. An error from
  // Attempt is thrown on, as that is how the job reports its failure.
  kind.run = [this](const jobs::Job& job, db::Database& database) {
    std::string id(json::parse(job.payload).at("id").as_string());
    auto conn = database.Acquire();
    if (auto error = Attempt(*conn, id)) throw std::runtime_error(*error);
  };
  kind.on_abandon = [](const jobs::Job& job, const std::string& error, db::Database& database) {
    std::string id(json::parse(job.payload).at("id").as_string());
    auto conn = database.Acquire();
    // The test on the state keeps a mail that was sent in the meantime from being marked failed.
    conn->Query(
        "UPDATE mail_outbox SET state = 'failed', last_error = ?, body_text = '', body_html = NULL "
        "WHERE id = ? AND state = 'queued'",
        {error, id});
  };
  runner.Register(std::move(kind));
}

}  // namespace halovarde::mail

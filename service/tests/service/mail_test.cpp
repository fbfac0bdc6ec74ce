// The mail outbox against a real SMTP server on loopback (aiosmtpd): delivery, encoded headers
// that cannot be injected, a refusal kept for the job runner and its later retry, attachments
// from the file store, and the in-band report when no server is configured.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio.hpp>
#include <fstream>
#include <sodium.h>
#include <thread>

#include "core/capabilities.h"
#include "core/http/api_error.h"
#include "core/jobs/job_runner.h"
#include "core/mail/outbox.h"
#include "core/storage/file_store.h"
#include "support/test_service.h"

// Sends mail through the service's outbox to an SMTP server in a child process and examines what
// arrived. FakeSmtp and its Python script communicate through a folder: a "ready" file signals the
// start, a "refuse" file asks for refusals, and messages are read back from numbered .eml files.
// The Mail fixture points the service at that server and runs no job workers, so queued mail moves
// only when a test calls RunDue(). The helper functions undo the header and base64 encodings,
// which lets the tests compare readable text.
extern char** environ;

namespace halovarde::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binding to port 0 makes the system choose an unused port. The acceptor closes on return, which
// frees the number for the server about to start.
std::uint16_t FreePort() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// python3 fake_smtp.py in a child process, ended by its pid.
class FakeSmtp {
 public:
  // The port in the folder name only helps to tell apart several fixtures of one process; the
  // server's own port is drawn separately below.
  FakeSmtp() : folder_(fs::temp_directory_path() / ("halovarde-smtp-" + std::to_string(::getpid()) + "-" + std::to_string(FreePort()))) {
    fs::create_directories(folder_);
    port_ = FreePort();
    std::string script = std::string(HALOVARDE_TEST_SUPPORT_DIR) + "/fake_smtp.py";
    // argv holds pointers into these strings, so they must stay alive until posix_spawnp has
    // returned.
    std::string port = std::to_string(port_), folder = folder_.string();
    // Debian's interpreter, where python3-aiosmtpd installs (another python3 may come first on PATH).
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const char* argv[] = {python, script.c_str(), folder.c_str(), port.c_str(), nullptr};
    std::string log = (folder_ / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. Standard output must be opened on the log
    // first, because the next action copies descriptor 1 to 2 and so sends errors to the same
    // file.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawnp searches PATH only for a name without a slash, so it serves both choices of
    // interpreter. After a failure pid_ is 0, which the destructor must not pass to kill: pid 0
    // would signal the whole process group of the test.
    if (posix_spawnp(&pid_, python, &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Waits at most 200 times 50 ms, ten seconds in all. Running out of time is not an error here;
    // the tests check ready() themselves.
    for (int i = 0; i < 200 && !fs::exists(folder_ / "ready"); ++i) std::this_thread::sleep_for(50ms);
  }
  // Waiting for the child after SIGTERM reaps it and ensures that it no longer writes when the
  // folder is removed.
  ~FakeSmtp() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    // The overload with an error code does not throw on a file system error, as an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  bool ready() const { return fs::exists(folder_ / "ready"); }
  std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
  void Refuse(bool on) {
    // The temporary stream closes at the end of the statement, so the file is in place before
    // Refuse returns.
    if (on) std::ofstream(folder_ / "refuse") << "1";
    else fs::remove(folder_ / "refuse");
  }
  // Counts from msg-1.eml up to the first missing number and reads everything again on each call.
  // Binary mode keeps the CRLF line ends that HeaderValue and Body search for.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (int i = 1; fs::exists(folder_ / ("msg-" + std::to_string(i) + ".eml")); ++i) {
      std::ifstream in(folder_ / ("msg-" + std::to_string(i) + ".eml"), std::ios::binary);
      out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return out;
  }

 private:
  fs::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

std::string FromBase64(const std::string& b64) {
  // Four base64 characters give at most three bytes, so the input length is always room enough;
  // the string is cut to the real length afterwards. For example, "JVBE" decodes to "%PD".
  std::string out(b64.size(), '\0');
  std::size_t len = 0;
  // The "\r\n" argument lists characters to skip, which lets base64 wrapped over several lines
  // decode in one call.
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), b64.data(), b64.size(), "\r\n", &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return out;
}

// The value of a header, its encoded words decoded (UTF-8 B encoding only, as we send).
std::string HeaderValue(const std::string& text, const std::string& name) {
  // The added line break lets the first header match the same pattern as the others, and the
  // pattern cannot match in the middle of a line.
  std::string message = "\r\n" + text;
  auto pos = message.find("\r\n" + name + ": ");
  if (pos == std::string::npos) return "";
  auto end = pos + 2;
  // A line break followed by a space continues the same header, so the search goes on to the first
  // break that is not a fold.
  do end = message.find("\r\n", end + 1);
  while (end != std::string::npos && end + 2 < message.size() && message[end + 2] == ' ');
  // The 4 covers the line break before the name and the ": " after it. For "Subject" the value
  // starts at pos + 11.
  std::string raw = message.substr(pos + 4 + name.size(), end - pos - 4 - name.size()), out;
  for (std::size_t i = 0; i < raw.size();) {
    auto start = raw.find("=?UTF-8?B?", i);
    if (start == std::string::npos) {
      out += raw.substr(i);
      break;
    }
    std::string between = raw.substr(i, start - i);
    // Blank space that separates encoded words is not part of the text and is dropped. So
    // "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" gives "AB", without a space.
    if (between.find_first_not_of("\r\n ") != std::string::npos) out += between;
    // The prefix is 10 characters long. Base64 has no question mark, so the next "?=" is the end
    // of the word.
    auto stop = raw.find("?=", start + 10);
    out += FromBase64(raw.substr(start + 10, stop - start - 10));
    i = stop + 2;
  }
  return out;
}

std::string Body(const std::string& message) {
  // Starts at the first base64 part, not at the end of the outer headers, so it also finds the
  // text of a multipart message.
  auto start = message.find("\r\n\r\n", message.find("Content-Transfer-Encoding: base64"));
  auto end = message.find("\r\n\r\n", start + 4);
  std::string b64 = message.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
  // In a multipart message a boundary line follows the data. The standard base64 alphabet has no
  // dash, so the cut cannot fall inside the data.
  if (auto dash = b64.find("--"); dash != std::string::npos) b64 = b64.substr(0, dash);
  return FromBase64(b64);
}

class Mail : public ::testing::Test {
 protected:
  // Must be declared before svc: the settings lambda reads smtp.url() while svc is being built.
  // Destruction runs the other way, so the service goes before its mail server.
  FakeSmtp smtp;
  TestService svc{{.adjust_settings = [this](Settings& s) {
    s.smtp_url = smtp.url();
    s.mail_from = "Halovarde <no-reply@halovarde.test>";
    // A background worker could change states and attempt counts between two assertions.
    s.job_workers = 0;
  }}};
  std::string org = svc.CreateOrganization("Armement Seine");
  mail::Outbox& outbox = svc.app().capabilities().Mail();

  // The name, subject and text all contain non-ASCII characters, so each of them needs encoding on
  // the way out.
  mail::Message Tracking() {
    return {.to = "affreteur@example.org",
            .to_name = "Hélène Dupré",
            .subject = "Lien de suivi — voyage Rouen → Gennevilliers",
            .text = "Bonjour,\nvoici le lien de suivi du voyage : https://halovarde.test/suivi/abc\nÀ bientôt.",
            .organization_id = org,
            .kind = "tracking_link"};
  }
  // Queries the row anew on each call, so successive assertions see its current state. An unknown
  // id makes at(0) throw.
  db::Row Outboxed(const std::string& id) {
    auto conn = svc.app().database().Acquire();
    return conn->Query("SELECT * FROM mail_outbox WHERE id = ?", {id}).rows.at(0);
  }
};

TEST_F(Mail, SendNowDeliversWithEncodedHeaders) {
  ASSERT_TRUE(smtp.ready()) << "python3-aiosmtpd is needed (scripts/install-deps.sh --test)";
  auto conn = svc.app().database().Acquire();
  auto r = outbox.SendNow(*conn, Tracking());
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(Outboxed(r.id)["state"].AsString(), "sent");
  auto messages = smtp.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const auto& m = messages[0];
  // Only the first 21 characters, the length of the address, are compared; whatever follows it in
  // the header is ignored.
  EXPECT_EQ(HeaderValue(m, "X-Envelope-To").substr(0, 21), "affreteur@example.org");
  EXPECT_EQ(HeaderValue(m, "Subject"), "Lien de suivi — voyage Rouen → Gennevilliers");
  EXPECT_EQ(HeaderValue(m, "To"), "Hélène Dupré <affreteur@example.org>");
  EXPECT_EQ(HeaderValue(m, "From"), "Halovarde <no-reply@halovarde.test>");
  EXPECT_EQ(Body(m), "Bonjour,\nvoici le lien de suivi du voyage : https://halovarde.test/suivi/abc\nÀ bientôt.");
}

TEST_F(Mail, HeaderTextCannotAddHeadersOrRecipients) {
  ASSERT_TRUE(smtp.ready());
  auto msg = Tracking();
  // Sent as it stands, the text after the line break would become a header line of its own.
  msg.subject = "Facture\r\nBcc: espion@example.net";
  msg.to_name = "X\r\nCc: espion@example.net";
  auto conn = svc.app().database().Acquire();
  ASSERT_TRUE(outbox.SendNow(*conn, msg).sent);
  auto m = smtp.Messages().at(0);
  // The search includes the line break because "Bcc:" may remain inside the subject's value; only
  // a line starting with it would be a header.
  EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(m.find("\r\nCc:"), std::string::npos);
  EXPECT_EQ(m.find("X-Envelope-To: espion"), std::string::npos);
  // CR and LF each become a space, hence the two spaces after "Facture".
  EXPECT_EQ(HeaderValue(m, "Subject"), "Facture  Bcc: espion@example.net");

  // Covers a smuggled SMTP command, two recipients, angle brackets, a space, a missing at sign, a
  // domain without a dot, a label starting with a hyphen, an empty label, a non-ASCII local part
  // and an empty address.
  for (const char* bad : {"a@b.fr\r\nRCPT TO:<x@y.fr>", "a@b.fr, c@d.fr", "<a@b.fr>", "a b@c.fr", "sans-arobase",
                          "a@b", "a@-b.fr", "a..b@c.fr", "é@c.fr", ""}) {
    msg.to = bad;
    try {
      outbox.Queue(*conn, msg);
      // ADD_FAILURE records the problem without leaving the test, so the remaining addresses are
      // still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const http::ApiError& e) {
      EXPECT_EQ(e.status(), 422);
    }
  }
  // The counterpart to the list: dots, a plus sign, and hyphens inside a label must stay valid.
  EXPECT_TRUE(mail::IsValidAddress("prenom.nom+halovarde@sous-domaine.example.org"));
}

TEST_F(Mail, ARefusedMessageIsRetriedByTheJobRunner) {
  ASSERT_TRUE(smtp.ready());
  smtp.Refuse(true);
  auto conn = svc.app().database().Acquire();
  auto r = outbox.SendNow(*conn, Tracking());
  EXPECT_FALSE(r.sent);
  // 451 is an SMTP code for a temporary failure, which is why the message stays queued for another
  // attempt.
  EXPECT_NE(r.error.find("451"), std::string::npos) << r.error;
  auto row = Outboxed(r.id);
  EXPECT_EQ(row["state"].AsString(), "queued");
  EXPECT_EQ(row["attempts"].AsInt(), 1);
  // The waiting body (a one-time link) is sealed at rest.
  EXPECT_EQ(row["body_text"].AsString().find("suivi/abc"), std::string::npos);
  EXPECT_EQ(row["body_text"].AsString().rfind("v1.", 0), 0u);

  auto& runner = svc.app().capabilities().Jobs();
  runner.RunDue();
  EXPECT_EQ(Outboxed(r.id)["attempts"].AsInt(), 1);  // the retry waits for its back-off
  // Moves the due time into the past so the test need not sleep through the back-off.
  conn->Query("UPDATE jobs SET run_at = '2000-01-01T00:00:00.000Z' WHERE kind = 'mail.send'");
  runner.RunDue();  // still refused: queued again
  EXPECT_EQ(Outboxed(r.id)["attempts"].AsInt(), 2);
  EXPECT_TRUE(smtp.Messages().empty());

  smtp.Refuse(false);
  // The second failure put the job back with a later due time, so it has to be moved again.
  conn->Query("UPDATE jobs SET run_at = '2000-01-01T00:00:00.000Z' WHERE kind = 'mail.send'");
  runner.RunDue();
  EXPECT_EQ(Outboxed(r.id)["state"].AsString(), "sent");
  EXPECT_EQ(Outboxed(r.id)["body_text"].AsString(), "");  // erased once sent
  EXPECT_EQ(smtp.Messages().size(), 1u);
  // The link is readable in the delivered mail, so the sealed body was opened again for sending.
  EXPECT_NE(Body(smtp.Messages()[0]).find("suivi/abc"), std::string::npos);
  EXPECT_EQ(conn->Query("SELECT state FROM jobs WHERE kind = 'mail.send'").rows.at(0)[0].AsString(), "done");
}

TEST_F(Mail, QueuedMailCarriesStoredFilesAsAttachments) {
  ASSERT_TRUE(smtp.ready());
  auto conn = svc.app().database().Acquire();
  auto pdf = svc.app().capabilities().Files().StoreBytes(
      *conn, {.organization_id = org, .purpose = "attestation", .original_name = "Attestation n°7.pdf"},
      "%PDF-1.4\n%%EOF\n", {.types = storage::PdfOnly()});
  auto msg = Tracking();
  // The message carries only the storage key; the bytes come from the file store.
  msg.attachment_keys = {pdf.storage_key};
  outbox.Queue(*conn, msg);
  EXPECT_TRUE(smtp.Messages().empty());  // nothing is sent before the runner
  svc.app().capabilities().Jobs().RunDue();
  ASSERT_EQ(smtp.Messages().size(), 1u);
  auto m = smtp.Messages().at(0);
  EXPECT_NE(m.find("Content-Type: multipart/mixed"), std::string::npos);
  // The degree sign in the file name is not ASCII, so the name goes out as an encoded word.
  EXPECT_NE(m.find("Content-Disposition: attachment; filename=\"=?UTF-8?B?"), std::string::npos);
  // The file's 15 bytes encode to exactly these 20 characters, without padding.
  EXPECT_NE(m.find("JVBERi0xLjQKJSVFT0YK"), std::string::npos);  // the PDF, in base64
}

TEST(MailUnconfigured, SendNowSaysSoInBand) {
  // No smtp_url is set here, which is what leaves mail unconfigured.
  TestService svc{{.adjust_settings = [](Settings& s) { s.job_workers = 0; }}};
  auto conn = svc.app().database().Acquire();
  auto r = svc.app().capabilities().Mail().SendNow(
      *conn, {.to = "a@example.org", .subject = "Invitation", .text = "Bienvenue", .kind = "invitation"});
  // The failure comes back as a result and not as an exception, so a caller can show the reason.
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.error, "L'envoi d'e-mails n'est pas configuré sur ce serveur.");
  // The message is not dropped: one mail.send job exists for it although nothing could be sent.
  EXPECT_EQ(conn->Query("SELECT COUNT(*) FROM jobs WHERE kind = 'mail.send'").rows[0][0].AsInt(), 1);
}

}  // namespace
}  // namespace halovarde::testing

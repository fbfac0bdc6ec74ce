/*
 * Checks addresses and builds the text of an outgoing mail. Compose writes the headers, then a
 * body that starts with its own Content-Type: plain text alone, or text and HTML as alternatives,
 * wrapped in an outer multipart when there are attachments. Display names, subjects and file names
 * go through EncodeHeaderText, and bodies and attachments through Base64Lines. The recipient and
 * the message id are inserted as given, so they must be valid before the call.
 */
#include "core/mail/message.h"

#include <sodium.h>

#include <algorithm>
#include <ctime>

#include "core/ids.h"

namespace halovarde::mail {
namespace {

std::string Base64(std::string_view data) {
  // The macro's length counts the NUL: 3 bytes give 5, cut to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string Base64Lines(std::string_view data) {
  std::string b64 = Base64(data), out;
  // MIME allows 76 characters a line, which is 57 bytes of data. Each line ends with CRLF, so a
  // boundary written next starts on its own line.
  for (std::size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

bool IsAtext(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+/=?^_`{|}~-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool ValidDomain(std::string_view d) {
  if (d.empty() || d.size() > 253 || d.find('.') == std::string_view::npos) return false;
  std::size_t start = 0;
  // `<=` lets the empty label after a trailing dot be seen and refused: for "a.fr." the last round
  // starts at 5, the size.
  while (start <= d.size()) {
    auto end = d.find('.', start);
    if (end == std::string_view::npos) end = d.size();
    std::string_view label = d.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label)
      if (!std::isalnum(c) && c != '-') return false;
    start = end + 1;
  }
  return true;
}

std::string Sanitise(std::string_view text) {
  std::string out;
  // One space per control byte, so "A\r\nB" becomes A, two spaces, B and stays on one header line.
  // Bytes from 0x80 up are kept for UTF-8.
  for (unsigned char c : text) out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
  return out;
}

std::string RfcDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // Day and month names are spelled out because mail dates are in English whatever the locale.
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// "Name <addr>" with the name encoded; just "addr" without a name.
std::string Mailbox(std::string_view name, std::string_view address) {
  if (name.empty()) return std::string(address);
  return EncodeHeaderText(name) + " <" + std::string(address) + ">";
}

std::string TextPart(const char* type, std::string_view body) {
  return std::string("Content-Type: ") + type + "; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64Lines(body);
}

// Standard base64 has no underscore, so the boundary cannot occur inside an encoded body. Nested
// multiparts each call this for a boundary of their own.
std::string Boundary() { return "=_halovarde_" + RandomToken(18); }

}  // namespace

bool IsValidAddress(std::string_view a) {
  if (a.size() > 254) return false;
  auto at = a.rfind('@');
  // `at` is also the length of the local part, limited to 64. A second @ further left is refused
  // by IsAtext.
  if (at == std::string_view::npos || at == 0 || at > 64) return false;
  std::string_view local = a.substr(0, at);
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  for (unsigned char c : local)
    if (!IsAtext(c) && c != '.') return false;
  return ValidDomain(a.substr(at + 1));
}

std::string AddressPart(std::string_view mailbox) {
  auto open = mailbox.rfind('<');
  auto close = mailbox.rfind('>');
  std::string_view addr = mailbox;
  // Without a pair of brackets the whole text is tried as an address.
  if (open != std::string_view::npos && close != std::string_view::npos && close > open)
    addr = mailbox.substr(open + 1, close - open - 1);
  while (!addr.empty() && addr.front() == ' ') addr.remove_prefix(1);
  while (!addr.empty() && addr.back() == ' ') addr.remove_suffix(1);
  return IsValidAddress(addr) ? std::string(addr) : "";
}

std::string EncodeHeaderText(std::string_view text) {
  std::string clean = Sanitise(text);
  bool ascii = std::all_of(clean.begin(), clean.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
  // Plain ASCII is sent as is, unless it could be read as an encoded word.
  if (ascii && clean.find("=?") == std::string::npos && clean.size() <= 900) return clean;
  std::string out;
  std::size_t i = 0;
  while (i < clean.size()) {
    // 45 bytes make 60 base64 characters, 72 with the 12 of the wrapping, under the 75 an encoded
    // word may have. The cut moves back to a character's start: with 23 times "é" (46 bytes) it
    // falls at 44.
    std::size_t n = std::min<std::size_t>(45, clean.size() - i);
    while (i + n < clean.size() && (static_cast<unsigned char>(clean[i + n]) & 0xC0) == 0x80) --n;  // whole characters
    // Readers drop the fold between two encoded words, so the pieces join without a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(std::string_view(clean).substr(i, n)) + "?=";
    i += n;
  }
  return out;
}

std::string Compose(const Message& m, const std::string& from_mailbox, const std::string& message_id,
                    const std::vector<Attachment>& attachments) {
  std::string from_addr = AddressPart(from_mailbox);
  std::string from_name;
  // Spaces and quotes around the name are removed, as Mailbox encodes it afresh; a bare address
  // leaves the name empty.
  if (auto open = from_mailbox.find('<'); open != std::string::npos) {
    from_name = from_mailbox.substr(0, open);
    while (!from_name.empty() && (from_name.back() == ' ' || from_name.back() == '"')) from_name.pop_back();
    while (!from_name.empty() && (from_name.front() == ' ' || from_name.front() == '"')) from_name.erase(0, 1);
  }
  std::string h;
  h += "Date: " + RfcDate() + "\r\n";
  h += "From: " + Mailbox(from_name, from_addr) + "\r\n";
  h += "To: " + Mailbox(m.to_name, m.to) + "\r\n";
  if (IsValidAddress(m.reply_to)) h += "Reply-To: " + m.reply_to + "\r\n";
  h += "Subject: " + EncodeHeaderText(m.subject) + "\r\n";
  h += "Message-ID: <" + message_id + ">\r\n";
  h += "MIME-Version: 1.0\r\n";

  // The headers above end without a blank line because the body brings its own Content-Type and
  // the blank line after it. That also lets the same body serve as the first part of a mixed
  // message.
  std::string body;
  if (m.html.empty()) {
    body = TextPart("text/plain", m.text);
  } else {
    std::string b = Boundary();
    body = "Content-Type: multipart/alternative; boundary=\"" + b + "\"\r\n\r\n";
    // Mail readers prefer the last alternative they can show, so HTML comes after the plain text.
    body += "--" + b + "\r\n" + TextPart("text/plain", m.text);
    body += "--" + b + "\r\n" + TextPart("text/html", m.html);
    body += "--" + b + "--\r\n";
  }
  if (attachments.empty()) return h + body;

  std::string b = Boundary();
  std::string out = h + "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
  out += "--" + b + "\r\n" + body;
  for (const auto& a : attachments) {
    std::string plain = a.filename.empty() ? "piece-jointe" : a.filename;
    // Either character would end or escape the quoted parameter the name is put in.
    std::replace_if(plain.begin(), plain.end(), [](char c) { return c == '"' || c == '\\'; }, '_');
    std::string name = EncodeHeaderText(plain);
    // The type goes into the header unencoded, so one with a line break, quote or semicolon is
    // replaced by the generic type.
    std::string type = a.content_type.find_first_of("\r\n\";") == std::string::npos ? a.content_type : "application/octet-stream";
    out += "--" + b + "\r\n";
    out += "Content-Type: " + type + "; name=\"" + name + "\"\r\n";
    out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(a.data);
  }
  out += "--" + b + "--\r\n";
  return out;
}

}  // namespace halovarde::mail

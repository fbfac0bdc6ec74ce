// An outgoing e-mail and its RFC 5322 form. Addresses are validated strictly and every header
// text is sanitised and encoded, so no input can add a header or a recipient.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::mail {

struct Attachment {
  std::string filename;
  std::string content_type;
  std::string data;
};

struct Message {
  std::string to;       // one address
  std::string to_name;  // optional display name
  std::string subject;
  std::string text;     // plain-text body
  std::string html;     // optional HTML alternative
  std::string reply_to;
  std::string organization_id;  // empty for service mail (password resets)
  std::string kind = "general";  // "invitation", "tracking_link", "attestation"…
  // Files of the organisation's store (storage keys) sent as attachments.
  std::vector<std::string> attachment_keys;
};

// A plain address "local@domain.tld": ASCII, no spaces, quotes, angle brackets or line breaks.
bool IsValidAddress(std::string_view address);

// "Name <addr>" or "addr" → addr (empty when it holds no valid address).
std::string AddressPart(std::string_view mailbox);

// The message as sent: headers (Date, From, To, Subject, Message-ID, MIME) and a base64 body,
// multipart when there is an HTML part or attachments. Lines end with CRLF.
std::string Compose(const Message& message, const std::string& from_mailbox, const std::string& message_id,
                    const std::vector<Attachment>& attachments = {});

// An RFC 2047 encoded word (or the text itself when it is plain ASCII); line breaks and other
// control characters become spaces.
std::string EncodeHeaderText(std::string_view text);

}  // namespace halovarde::mail

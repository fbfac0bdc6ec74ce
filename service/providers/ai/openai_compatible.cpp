/*
 * Talks to a chat-completions HTTP endpoint in two ways. Chat streams: the response bytes go
 * through SseReader, which cuts them into events, and the text of each event is added to the reply
 * and passed to the caller's sink. Extract sends one plain request with a document's text or image
 * and accepts only a JSON object as the answer. Both build their request with Post and report
 * failures in the reply's code and error.
 */
#include <sodium.h>

#include <boost/json.hpp>

#include "core/outbound/http_client.h"
#include "providers/ai/ai_provider.h"

namespace halovarde::providers {
namespace json = boost::json;
namespace {

// Applied with substr on a std::string, so it counts bytes: accented letters in UTF-8 use more
// than one.
constexpr std::size_t kMaxDocumentChars = 60000;

// The libsodium length macro includes the terminating NUL: 3 bytes of data need 4 characters plus
// 1, so `out` starts with 5.
std::string Base64(std::string_view data) {
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Removes that NUL, which would otherwise end up inside the data URL.
  out.pop_back();
  return out;
}

// Missing or non-integer members leave the count at 0, so a provider that reports no usage is
// recorded as costing nothing.
TokenUsage ReadUsage(const json::value& v) {
  TokenUsage u;
  if (auto* o = v.if_object()) {
    if (auto* p = o->if_contains("prompt_tokens"); p && p->is_int64()) u.input_tokens = p->as_int64();
    if (auto* c = o->if_contains("completion_tokens"); c && c->is_int64()) u.output_tokens = c->as_int64();
  }
  return u;
}

// The provider's own error text (its "error.message"), shortened.
std::string ProviderError(const outbound::Response& r) {
  // Without a completed exchange there is no useful status or body, so the client's own error is
  // shown.
  if (!r.transport_ok()) return "le fournisseur d'IA ne répond pas (" + r.error + ")";
  std::string detail;
  boost::system::error_code ec;
  auto v = json::parse(r.body, ec);
  // A body that is not JSON, or has another shape, leaves `detail` empty and the message gives the
  // status alone. With status 429 and the message "x" the result is "le fournisseur d'IA a répondu
  // 429 : x".
  if (!ec && v.is_object())
    if (auto* e = v.as_object().if_contains("error"); e && e->is_object())
      if (auto* m = e->as_object().if_contains("message"); m && m->is_string()) detail = std::string(m->as_string());
  std::string text = "le fournisseur d'IA a répondu " + std::to_string(r.status);
  if (!detail.empty()) text += " : " + detail.substr(0, 200);
  return text;
}

// Drops a Markdown code fence around a JSON answer.
std::string_view Unfence(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // The whole first line goes, so a language tag after the backticks goes with it: "```json", an
  // object and "```" on three lines leave just the object. A fence with no line break yields an
  // empty view, which fails to parse and ends as AI_BAD_ANSWER.
  if (s.substr(0, 3) == "```") {
    auto nl = s.find('\n');
    s = nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
    if (auto end = s.rfind("```"); end != std::string_view::npos) s = s.substr(0, end);
  }
  return s;
}

// Keeps a reference to the HTTP client, which must outlive it. The other members are set once by
// the constructor and only read afterwards.
class OpenAiCompatible : public AiProvider {
 public:
  // Trailing slashes are dropped because Post appends "/chat/completions" with its own.
  OpenAiCompatible(const outbound::Client& client, std::string base_url, std::string model, std::string key)
      : client_(client), url_(std::move(base_url)), model_(std::move(model)), key_(std::move(key)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
  }

  const std::string& model() const override { return model_; }

  // Streams the answer, building the full text in the reply while handing each piece to
  // `on_token`, which may be empty. If the transfer fails midway, the reply has ok false but keeps
  // the text and usage received so far.
  ChatReply Chat(const ChatRequest& req, const TokenSink& on_token) override {
    json::array messages;
    for (const auto& m : req.messages) messages.push_back({{"role", m.role}, {"content", m.content}});
    json::object body{{"model", model_},
                      {"messages", std::move(messages)},
                      {"max_tokens", req.max_tokens},
                      {"temperature", req.temperature},
                      {"stream", true},
                      {"stream_options", {{"include_usage", true}}}};
    ChatReply reply;
    bool stopped = false;
    SseReader reader([&](std::string_view, std::string_view data) {
      // "[DONE]" is the end marker and not JSON. After a stop, events left in the same chunk are
      // ignored, so the sink is not called again.
      if (data == "[DONE]" || stopped) return;
      boost::system::error_code ec;
      auto v = json::parse(data, ec);
      if (ec || !v.is_object()) return;
      const auto& o = v.as_object();
      // Read before the check on `choices`, because the event that carries the usage may come with
      // an empty `choices` array.
      if (auto* u = o.if_contains("usage"); u && u->is_object()) reply.usage = ReadUsage(*u);
      auto* choices = o.if_contains("choices");
      if (!choices || !choices->is_array() || choices->as_array().empty()) return;
      const auto* delta = choices->as_array()[0].as_object().if_contains("delta");
      if (!delta || !delta->is_object()) return;
      if (auto* c = delta->as_object().if_contains("content"); c && c->is_string() && !c->as_string().empty()) {
        std::string_view text = c->as_string();
        // Added before the sink is asked, so the reply includes the piece on which the caller
        // stopped.
        reply.text += text;
        if (on_token && !on_token(text)) stopped = true;
      }
    });
    // An error answer is ordinary JSON rather than events, so the reader yields nothing from it.
    // The first 4096 bytes are kept aside for ProviderError.
    std::string error_body;
    outbound::Request r = Post(body);
    r.timeout = std::chrono::minutes(5);
    r.idle_timeout = std::chrono::seconds(45);
    r.on_data = [&](std::string_view chunk) {
      reader.Feed(chunk);
      if (error_body.size() < 4096) error_body.append(chunk.substr(0, 4096 - error_body.size()));
      return !stopped;
    };
    auto res = client_.Send(r);
    // A stop requested by the sink is a success with partial text, even if the client reports the
    // interrupted transfer as an error.
    if (stopped || res.ok()) {
      reply.ok = true;
      return reply;
    }
    // Puts the bytes collected by `on_data` where ProviderError looks for them.
    res.body = error_body;
    reply.code = "AI_UNAVAILABLE";
    reply.error = ProviderError(res);
    return reply;
  }

  // The image wins when both an image and a text are given. Usage is read before the answer is
  // judged, so an AI_BAD_ANSWER reply still carries its tokens.
  ExtractionReply Extract(const ExtractionRequest& req) override {
    std::string system = "Tu extrais des données d'un document. Réponds uniquement par un objet JSON, sans texte autour.";
    // The schema is only prompt text: the answer is checked to be a JSON object, not to match the
    // schema.
    if (!req.json_schema.empty()) system += " Schéma JSON de la réponse : " + req.json_schema;
    json::value user_content;
    if (!req.image.empty()) {
      json::array parts;
      parts.push_back({{"type", "text"}, {"text", req.instructions}});
      // The image travels inside the request as a data URL, so nothing has to be hosted for the
      // provider to fetch.
      parts.push_back({{"type", "image_url"},
                       {"image_url", {{"url", "data:" + req.image_type + ";base64," + Base64(req.image)}}}});
      user_content = std::move(parts);
    } else {
      user_content = req.instructions + "\n\nDocument :\n" + req.document_text.substr(0, kMaxDocumentChars);
    }
    json::array messages;
    messages.push_back({{"role", "system"}, {"content", system}});
    messages.push_back({{"role", "user"}, {"content", std::move(user_content)}});
    json::object body{{"model", model_},
                      {"messages", std::move(messages)},
                      {"max_tokens", req.max_tokens},
                      {"temperature", 0},
                      {"response_format", {{"type", "json_object"}}}};
    outbound::Request r = Post(body);
    r.timeout = std::chrono::minutes(3);
    auto res = client_.Send(r);
    ExtractionReply reply;
    if (!res.ok()) {
      reply.code = "AI_UNAVAILABLE";
      reply.error = ProviderError(res);
      return reply;
    }
    boost::system::error_code ec;
    auto v = json::parse(res.body, ec);
    if (!ec && v.is_object()) {
      if (auto* u = v.as_object().if_contains("usage")) reply.usage = ReadUsage(*u);
      // at() and as_string() throw when a member is missing or has another type; the catch lets
      // such answers fall through to AI_BAD_ANSWER.
      try {
        std::string_view content = v.at("choices").at(0).at("message").at("content").as_string();
        auto answer = json::parse(Unfence(content), ec);
        if (!ec && answer.is_object()) {
          reply.ok = true;
          // Serialised again from the parsed value, so callers get compact JSON without the fence
          // or the model's spacing.
          reply.json = json::serialize(answer);
          return reply;
        }
      } catch (const std::exception&) {
      }
    }
    reply.code = "AI_BAD_ANSWER";
    reply.error = "La réponse de l'IA est illisible.";
    return reply;
  }

 private:
  outbound::Request Post(const json::object& body) const {
    outbound::Request r;
    r.method = "POST";
    r.url = url_ + "/chat/completions";
    r.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json, text/event-stream"}};
    // With an empty key no Authorization header is sent, for servers that need none.
    if (!key_.empty()) r.headers.emplace_back("Authorization", "Bearer " + key_);
    r.body = json::serialize(body);
    r.max_response_bytes = 2 * 1024 * 1024;
    return r;
  }

  const outbound::Client& client_;
  std::string url_, model_, key_;
};

}  // namespace

// Bytes stay in `buffer_` until a blank line closes their block. After "data: a\n" nothing is
// dispatched; a following "\ndata: b\n\n" then releases both events in order.
void SseReader::Feed(std::string_view chunk) {
  buffer_.append(chunk);
  for (;;) {
    // A block ends at a blank line ("\n\n" or "\r\n\r\n").
    auto lf = buffer_.find("\n\n");
    auto crlf = buffer_.find("\r\n\r\n");
    // npos is the largest size_t, so min picks the separator that was found, or the earlier of the
    // two.
    std::size_t end = std::min(lf, crlf);
    if (end == std::string::npos) return;
    std::size_t sep = end == crlf ? 4 : 2;
    // Copied out before the erase, since Dispatch works on a view that the erase would invalidate.
    std::string block = buffer_.substr(0, end);
    buffer_.erase(0, end + sep);
    Dispatch(block);
  }
}

// Several data lines are joined with a line break: "event: x", "data: a", "data: b" give event "x"
// with "a\nb". Other fields and comment lines are ignored, and a block without data is not
// reported.
void SseReader::Dispatch(std::string_view block) {
  std::string event = "message", data;
  bool has_data = false;
  while (!block.empty()) {
    auto nl = block.find('\n');
    std::string_view line = block.substr(0, nl);
    block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
    // Lines are split at "\n", which leaves the "\r" of a CRLF ending behind.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto field = [&](std::string_view name) -> std::optional<std::string_view> {
      if (line.substr(0, name.size()) != name) return std::nullopt;
      std::string_view v = line.substr(name.size());
      if (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      return v;
    };
    if (auto v = field("data:")) {
      if (has_data) data += '\n';
      data += *v;
      has_data = true;
    } else if (auto e = field("event:")) {
      event = std::string(*e);
    }
  }
  if (has_data) on_event_(event, data);
}

// The provider keeps only a reference to `client`, so the client must live at least as long as the
// returned object.
std::unique_ptr<AiProvider> MakeOpenAiCompatible(const outbound::Client& client, std::string base_url,
                                                 std::string model, std::string key) {
  return std::make_unique<OpenAiCompatible>(client, std::move(base_url), std::move(model), std::move(key));
}

}  // namespace halovarde::providers

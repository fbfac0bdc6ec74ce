// A chat and document-extraction model behind one interface, and its OpenAI-compatible HTTP
// implementation (POST <base>/chat/completions, streamed as server-sent events). Features do not
// call a provider directly: they go through AiService, which checks the budget and records usage.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::outbound {
class Client;
}

namespace halovarde::providers {

struct ChatMessage {
  std::string role;  // "system", "user", "assistant"
  std::string content;
};

struct TokenUsage {
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;
  int max_tokens = 1024;
  double temperature = 0.2;
};

// In-band failure codes: AI_NOT_CONFIGURED, AI_BUDGET_EXCEEDED, AI_UNAVAILABLE (provider or
// network trouble), AI_BAD_ANSWER (an extraction that is not a JSON object).
struct ChatReply {
  bool ok = false;
  std::string text;
  TokenUsage usage;
  std::string code;
  std::string error;  // French, for the user
};

struct ExtractionRequest {
  std::string instructions;  // what to read, and the JSON members to answer
  std::string json_schema;   // optional JSON Schema text of the answer
  std::string document_text; // the document's text layer, or…
  std::string image;         // …an image of it (bytes)
  std::string image_type;    // "image/png", "image/jpeg"
  int max_tokens = 1500;
};

struct ExtractionReply {
  bool ok = false;
  std::string json;  // the extracted JSON object, as text
  TokenUsage usage;
  std::string code;
  std::string error;
};

// Receives the answer as it streams; return false to stop it.
using TokenSink = std::function<bool(std::string_view text)>;

class AiProvider {
 public:
  virtual ~AiProvider() = default;
  virtual const std::string& model() const = 0;
  virtual ChatReply Chat(const ChatRequest& request, const TokenSink& on_token) = 0;
  virtual ExtractionReply Extract(const ExtractionRequest& request) = 0;
};

// `base_url` ends with the API version ("https://host/v1"); `key` is sent as a bearer token and
// never logged.
std::unique_ptr<AiProvider> MakeOpenAiCompatible(const outbound::Client& client, std::string base_url,
                                                 std::string model, std::string key);

// Reads one server-sent event stream incrementally: Feed() the bytes as they come; each
// complete "data:" payload is handed to the callback (a block split across chunks waits for
// its end).
class SseReader {
 public:
  explicit SseReader(std::function<void(std::string_view event, std::string_view data)> on_event)
      : on_event_(std::move(on_event)) {}
  void Feed(std::string_view chunk);

 private:
  void Dispatch(std::string_view block);
  std::function<void(std::string_view, std::string_view)> on_event_;
  std::string buffer_;
};

}  // namespace halovarde::providers

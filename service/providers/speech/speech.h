// Speech for spoken announcements and the assistant's answers: text to WAV audio with
// espeak-ng, in the six interface languages. Text is spoken as plain text (no markup).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/router.h"

namespace halovarde::providers {

struct Voice {
  std::string id;        // "fr-FR"
  std::string language;  // "fr"
  std::string name;      // "Français"
  std::string engine_voice;  // the espeak-ng voice
};

class Speech {
 public:
  static constexpr std::size_t kMaxChars = 1000;
  const std::vector<Voice>& Voices() const;
  // The voice for an id ("fr-FR"), a language ("de", "de-AT") or nothing (French).
  const Voice& Resolve(std::string_view voice) const;
  // 16-bit mono WAV bytes; nothing (and `error`) when synthesis fails.
  std::optional<std::string> Synthesize(std::string_view text, std::string_view voice, std::string* error) const;
};

// POST /api/tts {text, voice} → audio/wav;  GET /api/tts/voices → {data: [{id, language, name}]}
void RegisterSpeechRoutes(http::Router& router, const Speech& speech);

}  // namespace halovarde::providers

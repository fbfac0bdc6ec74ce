/*
 * Turns text into WAV bytes with espeak-ng and serves them over HTTP. The POST handler checks the
 * text and voice, then Synthesize cleans the text, picks a voice and runs the engine, whose
 * callback collects samples into a string that gets a WAV header in front. Speech objects hold no
 * state; the engine's state belongs to the process, so one mutex covers its start and each
 * synthesis.
 */
#include "providers/speech/speech.h"

#include <espeak-ng/speak_lib.h>
#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <cstring>
#include <mutex>

#include "core/context.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"

namespace halovarde::providers {
namespace json = boost::json;
namespace {

// espeak-ng keeps global state: one synthesis at a time in the process.
std::mutex& EngineMutex() {
  static std::mutex mu;
  return mu;
}

struct Engine {
  int sample_rate = 0;
  // The result is the sample rate in Hz, or a negative value on failure, which Synthesize tests.
  // DONT_EXIT matters: without it, missing voice data would end the whole process.
  Engine() { sample_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT); }
};

// The engine calls this with blocks of samples; `user_data` is the string handed to espeak_Synth.
// `count` is in samples, so 100 samples append 200 bytes. A null block marks the end, and
// returning 0 lets synthesis go on.
int Collect(short* samples, int count, espeak_EVENT* events) {
  if (!samples || count <= 0 || !events) return 0;
  auto* out = static_cast<std::string*>(events->user_data);
  out->append(reinterpret_cast<const char*>(samples), static_cast<std::size_t>(count) * sizeof(short));
  return 0;
}

// Lowest byte first, as WAV requires: 36 over 4 bytes gives 24 00 00 00 in hexadecimal.
void PutLe(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Wav(const std::string& pcm, int rate) {
  std::string w = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: the header has 44, hence 36 plus the samples.
  PutLe(w, static_cast<std::uint32_t>(36 + pcm.size()), 4);
  w += "WAVEfmt ";
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);  // PCM
  PutLe(w, 1, 2);  // mono
  PutLe(w, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second: two per mono sample, so 22050 Hz gives 44100.
  PutLe(w, static_cast<std::uint32_t>(rate * 2), 4);
  PutLe(w, 2, 2);
  PutLe(w, 16, 2);
  w += "data";
  PutLe(w, static_cast<std::uint32_t>(pcm.size()), 4);
  return w + pcm;
}

// Control characters out, valid UTF-8 only (espeak-ng reads bytes).
std::string CleanText(std::string_view text) {
  // Each byte is replaced by one byte. A zero byte becomes a space too, so the text cannot end
  // early when passed as a C string; bytes of accented letters are 0x80 or more and pass
  // unchanged.
  std::string out;
  for (unsigned char c : text) out.push_back(c < 0x20 && c != '\n' ? ' ' : static_cast<char>(c));
  return out;
}

// Skips UTF-8 continuation bytes, so "é", two bytes long, counts as one character.
std::size_t CountChars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

const std::vector<Voice>& Speech::Voices() const {
  static const std::vector<Voice> kVoices = {
      {"fr-FR", "fr", "Français", "fr"}, {"en-GB", "en", "English", "en"},  {"de-DE", "de", "Deutsch", "de"},
      {"nl-NL", "nl", "Nederlands", "nl"},  {"it-IT", "it", "Italiano", "it"},    {"es-ES", "es", "Español", "es"},
  };
  return kVoices;
}

// An exact id or the first two letters in lower case decide: "en-US" gives "en" and so the "en-GB"
// voice. An empty or unknown name falls back to the first entry. The reference points into the
// static list and stays valid.
const Voice& Speech::Resolve(std::string_view voice) const {
  std::string lang(voice.substr(0, 2));
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& v : Voices())
    if (v.id == voice || v.language == lang) return v;
  return Voices().front();
}

std::optional<std::string> Speech::Synthesize(std::string_view text, std::string_view voice, std::string* error) const {
  std::string clean = CleanText(text);
  const Voice& v = Resolve(voice);
  // Taken before the engine is started and held until the samples are complete, because callback,
  // voice and rate are all global to the engine.
  std::lock_guard lock(EngineMutex());
  static Engine engine;
  if (engine.sample_rate <= 0) {
    if (error) *error = "synthèse vocale indisponible";
    return std::nullopt;
  }
  espeak_SetSynthCallback(Collect);
  // Set on each call, since the previous one may have left another language selected.
  if (espeak_SetVoiceByName(v.engine_voice.c_str()) != EE_OK) {
    if (error) *error = "voix indisponible";
    return std::nullopt;
  }
  espeak_SetParameter(espeakRATE, 165, 0);
  std::string pcm;
  // The size includes the closing zero byte. `pcm` must outlive espeak_Synchronize, which waits
  // until the callback has delivered everything.
  auto rc = espeak_Synth(clean.c_str(), clean.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm);
  if (rc != EE_OK || espeak_Synchronize() != EE_OK || pcm.empty()) {
    if (error) *error = "échec de la synthèse vocale";
    return std::nullopt;
  }
  return Wav(pcm, engine.sample_rate);
}

// Longer than any voice's identifier.
constexpr std::size_t kMaxVoiceName = 100;

void RegisterSpeechRoutes(http::Router& router, const Speech& speech) {
  router.Add({"GET", "/api/tts/voices", http::Auth::kSelf, "", [&speech](http::Request&, Context&) {
                json::array data;
                for (const auto& v : speech.Voices())
                  data.push_back({{"id", v.id}, {"language", v.language}, {"name", v.name}});
                return http::Response::Json(json::object{{"data", std::move(data)}});
              }});
  http::Route tts{"POST", "/api/tts", http::Auth::kSelf, "", [&speech](http::Request& req, Context&) {
                    const auto& body = req.Json();
                    std::string text, voice;
                    http::FieldErrors errors;
                    if (auto* t = body.if_contains("text"); t && t->is_string()) text = std::string(t->as_string());
                    if (auto* v = body.if_contains("voice"); v && !v->is_null()) {
                      const resource::Field kVoice{.name = "voice", .max_length = kMaxVoiceName};
                      if (auto name = resource::ConvertField(kVoice, *v, errors)) voice = name->AsString();
                    }
                    // At most one message is given for the text. A missing or non-string text is
                    // still empty here and counts as blank; length is measured in characters, not
                    // bytes.
                    auto blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
                    if (blank) errors.Add("text", "Le texte à lire est vide.");
                    else if (CountChars(text) > Speech::kMaxChars)
                      errors.Add("text", "Le texte à lire est trop long (" + std::to_string(Speech::kMaxChars) +
                                             " caractères au plus).");
                    else if (resource::HasControlCharacters(text))
                      errors.Add("text", http::field_message::ControlCharacters());
                    // Stops here before the engine lock is taken, so bad input never waits for
                    // another synthesis.
                    errors.ThrowIfAny();
                    std::string error;
                    auto wav = speech.Synthesize(text, voice, &error);
                    if (!wav) throw http::ApiError(503, "TTS_UNAVAILABLE", "Synthèse vocale indisponible : " + error);
                    http::Response r;
                    r.content_type = "audio/wav";
                    r.body = std::move(*wav);
                    r.SetHeader("Cache-Control", "no-store");
                    return r;
                  }};
  tts.transactional = false;  // no database write
  tts.body = {.fields = {{.name = "text", .required = true, .max_length = Speech::kMaxChars},
                         {.name = "voice", .max_length = kMaxVoiceName}},
              .open = true};
  router.Add(std::move(tts));
}

}  // namespace halovarde::providers

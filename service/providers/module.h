// The outside services every subsystem may use: the AI service (budgets and usage) and speech.
// One set per App, handed to the subsystems that need them as ports.
#pragma once
#include <memory>

#include "core/config.h"
#include "core/module.h"
#include "core/outbound/http_client.h"
#include "providers/ai/ai_service.h"
#include "providers/speech/speech.h"

namespace halovarde::providers {

class ProvidersModule : public Module {
 public:
  // The AI provider is configured by the settings (none: AI features answer AI_NOT_CONFIGURED)
  // and calls out through `outbound`, which outlives the module.
  ProvidersModule(const Settings& settings, const outbound::Client& outbound);
  std::string_view Name() const override { return "providers"; }
  // GET /api/ai/usage, /api/ai/usage/history, POST /api/tts, GET /api/tts/voices.
  void RegisterRoutes(http::Router& router) override;

  AiService& ai() { return *ai_; }
  const providers::Speech& speech() const { return *speech_; }

 private:
  std::unique_ptr<AiService> ai_;
  std::unique_ptr<providers::Speech> speech_;
};

}  // namespace halovarde::providers

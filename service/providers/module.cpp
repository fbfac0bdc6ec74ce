/*
 * Builds the AI and speech services and registers their routes; the speech handlers keep a
 * reference to the service owned here.
 */
#include "providers/module.h"

#include "providers/ai/routes.h"

namespace halovarde::providers {

ProvidersModule::ProvidersModule(const Settings& settings, const outbound::Client& outbound)
    : speech_(std::make_unique<providers::Speech>()) {
  std::unique_ptr<AiProvider> provider;
  // With an empty URL the provider stays null, and AiService is still built.
  if (!settings.ai_url.empty())
    provider = MakeOpenAiCompatible(outbound, settings.ai_url, settings.ai_model, settings.ai_key);
  ai_ = std::make_unique<AiService>(settings, std::move(provider));
}

void ProvidersModule::RegisterRoutes(http::Router& router) {
  RegisterAiUsageRoutes(router, *ai_);
  RegisterSpeechRoutes(router, *speech_);
}

}  // namespace halovarde::providers

/*
 * Turns an uploaded PDF into a draft of boat fields, through one route whose work is done in
 * Analyze. The file is stored first, read as text or as a page image and sent to the AI provider;
 * SanitiseExtraction then puts null in place of each value that cannot be used. The result is
 * saved as an analysis and returned, and no boat is created or changed here. Storing, discarding
 * and saving each run in a short transaction of their own, so a reading that fails has to give the
 * file back explicitly.
 */
#include "fleet/datasheet.h"

#include <boost/json.hpp>

#include "core/capabilities.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/storage/file_store.h"
#include "fleet/boats.h"
#include "fleet/store.h"
#include "fleet/write_scope.h"
#include "providers/ai/ai_service.h"
#include "providers/ai/pdf_text.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The names in brackets must match kSchema and the keys SanitiseExtraction looks up: one renamed
// in a single place comes back as null. Asking for kW lets the figure be checked directly as
// engine_power_kw: 1400 ch / 1.36 is about 1029 kW.
constexpr const char* kInstructions =
    "Voici la fiche technique d'un bateau de navigation intérieure. Relève : le nom du bateau (name), son numéro "
    "européen ENI à 8 chiffres (eni), son MMSI à 9 chiffres (mmsi), son type (boat_type, parmi automoteur, "
    "automoteur_pousseur, pousseur, barge, remorqueur, passenger, tanker, other), son année de construction "
    "(construction_year), sa longueur hors tout, sa largeur hors tout et son tirant d'eau maximal en mètres "
    "(length_overall_m, beam_overall_m, draft_max_m), son port en lourd en tonnes (deadweight_tonnage_t), son port "
    "d'attache (home_port), le moteur principal (engine : brand, power_kw en kW ; convertis les ch en kW en divisant "
    "par 1,36), le tableau de chargement (cargo_capacity_table : lignes tirant_eau_m, vrac_t, cereales_t, farine_t, "
    "ferrailles_t) et une courte remarque utile (notes). Mets null pour ce que la fiche ne donne pas ; n'invente rien.";

// Each property may be null, which gives the model a valid way to say that the sheet is silent.
// The schema limits types only; the boat record's own rules are applied afterwards by AsBoatField.
constexpr const char* kSchema =
    R"({"type":"object","properties":{"name":{"type":["string","null"]},"eni":{"type":["string","null"]},)"
    R"("mmsi":{"type":["string","null"]},"boat_type":{"type":["string","null"]},)"
    R"("construction_year":{"type":["integer","null"]},"length_overall_m":{"type":["number","null"]},)"
    R"("beam_overall_m":{"type":["number","null"]},"draft_max_m":{"type":["number","null"]},)"
    R"("deadweight_tonnage_t":{"type":["number","null"]},"home_port":{"type":["string","null"]},)"
    R"("engine":{"type":["object","null"],"properties":{"brand":{"type":["string","null"]},"power_kw":{"type":["number","null"]}}},)"
    R"("cargo_capacity_table":{"type":["array","null"],"items":{"type":"object"}},"notes":{"type":["string","null"]}}})";

// A found value the boat record's field accepts, else null.
json::value AsBoatField(const char* field, const json::value* v) {
  // Missing and null are settled first, because the code below dereferences v.
  if (!v || v->is_null()) return nullptr;
  const auto* f = BoatResource()->FindField(field);
  // A one-field object stands in for a whole boat, so that the resource's prepare step and
  // ConvertField can work on it. Both may rewrite the value, which is why the copy in `one` is
  // returned and not *v. The error messages are dropped: a refused value is simply null.
  json::object one{{field, *v}};
  BoatResource()->prepare(one, nullptr);
  http::FieldErrors errors;
  if (!f || !resource::ConvertField(*f, one.at(field), errors)) return nullptr;
  return one.at(field);
}

// A wrong type or an empty string becomes null, while a text that is too long is cut at max
// instead of refused.
json::value Text(const json::value* v, std::size_t max) {
  if (!v || !v->is_string() || v->as_string().empty()) return nullptr;
  std::string_view s = v->as_string();
  return json::string(s.substr(0, max));
}

// The table is checked twice: converted as a boat field, then passed alone through the resource's
// validate hook. A single error drops the whole table, not just the row that caused it.
json::value CapacityTable(const json::value* v) {
  if (!v || !v->is_array()) return nullptr;
  json::value table = AsBoatField("cargo_capacity_table", v);
  if (!table.is_array()) return nullptr;
  http::FieldErrors errors;
  BoatResource()->validate(json::object{{"cargo_capacity_table", table}}, errors);
  return errors.empty() ? table : json::value(nullptr);
}

// Two codes have a status of their own; any other, an empty one included, becomes 502, where an
// empty message also gets a default text.
std::pair<int, std::string> Refusal(const std::string& code, const std::string& message) {
  if (code == "AI_NOT_CONFIGURED") return {503, message};
  if (code == "AI_BUDGET_EXCEEDED") return {402, message};
  return {502, message.empty() ? "Échec analyse IA" : message};
}

// Gives back the stored document when the analysis did not go through.
void Discard(Context& ctx, const storage::StoredFile& file) {
  // A new transaction is needed because the one that stored the file is already committed and can
  // no longer be rolled back.
  WriteScope tx(ctx.db());
  Caps(ctx).Files().Delete(ctx.db(), ctx.OrgId(), file.storage_key);
  tx.Commit();
}

providers::ExtractionRequest BuildRequest(const std::string& pdf) {
  auto text = providers::ExtractPdfText(pdf, 20);
  if (!text) throw ApiError::Unprocessable("PDF_UNREADABLE", "Ce PDF est illisible (endommagé ou protégé).");
  providers::ExtractionRequest request{.instructions = kInstructions, .json_schema = kSchema};
  // A PDF with a text layer is sent as text. One without it, such as a scan, is sent as an image
  // of page index 0, the first page, so nothing on its later pages is read.
  if (text->has_text_layer) {
    request.document_text = text->text;
  } else {
    auto page = providers::RenderPdfPagePng(pdf, 0, 150);
    if (!page) throw ApiError::Unprocessable("PDF_UNREADABLE", "Ce PDF est illisible (endommagé ou protégé).");
    request.image = std::move(*page);
    request.image_type = "image/png";
  }
  return request;
}

json::object Analyze(Context& ctx, Request& req, providers::AiService& ai) {
  auto& files = Caps(ctx).Files();
  storage::StoredFile stored;
  {
    // Committed at once, so the slow steps below run with no transaction open. From here on, a
    // failure does not undo the upload by itself.
    WriteScope tx(ctx.db());
    stored = files.StoreUpload(ctx.db(), {.organization_id = ctx.OrgId(), .purpose = "boat_datasheet", .created_by = ctx.user().user_id},
                               storage::RequireFile(req, "file"), {.types = storage::PdfOnly()});
    tx.Commit();
  }
  providers::ExtractionReply reply;
  // Covers an unreadable PDF as well as a provider call that throws; the exception then goes on
  // unchanged.
  try {
    auto request = BuildRequest(files.Read(stored));
    // The provider may take a while: no transaction is held meanwhile.
    reply = ai.Extract(ctx.db(), {ctx.OrgId(), ctx.user().user_id, "analysis", "boat_datasheet"}, request);
  } catch (...) {
    Discard(ctx, stored);
    throw;
  }
  // A refusal comes back as a value, not as an exception, so the catch above never sees it and the
  // file is discarded here.
  if (!reply.ok) {
    Discard(ctx, stored);
    auto [status, message] = Refusal(reply.code, reply.error);
    throw ApiError(status, reply.code.empty() ? "AI_UNAVAILABLE" : reply.code, message);
  }
  boost::system::error_code ec;
  // This overload reports bad JSON through ec instead of throwing. Broken JSON, or valid JSON that
  // is no object, such as an array, is treated as an empty object and gives a result with nulls
  // throughout.
  auto answer = json::parse(reply.json, ec);
  json::object extracted = SanitiseExtraction(!ec && answer.is_object() ? answer.as_object() : json::object());

  WriteScope tx(ctx.db());
  // The serialised copy must be made before the return below moves `extracted` away.
  std::string id = store::InsertAnalysis(ctx.db(), ctx.OrgId(), stored.storage_key, stored.url(),
                                         json::serialize(extracted), ctx.user().user_id);
  tx.Commit();
  return {{"extracted", std::move(extracted)}, {"ai_analysis_id", id}, {"source_document_url", stored.url()}};
}

}  // namespace

// Rebuilds the answer from a fixed list of keys, so anything else the model adds is dropped. The
// answer's keys carry units while the checks use the record's names: length_overall_m is judged as
// length_overall. A missing engine still gives an object, with both members null.
json::object SanitiseExtraction(const json::object& a) {
  json::object engine{{"brand", nullptr}, {"power_kw", nullptr}};
  if (const auto* e = a.if_contains("engine"); e && e->is_object()) {
    engine["brand"] = Text(e->as_object().if_contains("brand"), 100);
    engine["power_kw"] = AsBoatField("engine_power_kw", e->as_object().if_contains("power_kw"));
  }
  return {{"name", Text(a.if_contains("name"), 200)},
          {"eni", AsBoatField("eni", a.if_contains("eni"))},
          {"mmsi", AsBoatField("mmsi", a.if_contains("mmsi"))},
          {"boat_type", AsBoatField("boat_type", a.if_contains("boat_type"))},
          {"construction_year", AsBoatField("construction_year", a.if_contains("construction_year"))},
          {"length_overall_m", AsBoatField("length_overall", a.if_contains("length_overall_m"))},
          {"beam_overall_m", AsBoatField("beam_overall", a.if_contains("beam_overall_m"))},
          {"draft_max_m", AsBoatField("draft_max", a.if_contains("draft_max_m"))},
          {"deadweight_tonnage_t", AsBoatField("deadweight_tonnage", a.if_contains("deadweight_tonnage_t"))},
          {"home_port", Text(a.if_contains("home_port"), 200)},
          {"engine", std::move(engine)},
          {"cargo_capacity_table", CapacityTable(a.if_contains("cargo_capacity_table"))},
          {"notes", Text(a.if_contains("notes"), 2000)}};
}

void RegisterDatasheetRoutes(http::Router& router, providers::AiService& ai) {
  // The reading fills a new boat's form or an existing one's.
  router.Add({.method = "POST",
              .path = "/api/boats/analyze",
              .permission = http::Permission::AnyOf({"boat:create", "boat:update"}),
              .handler = [&ai](Request& req, Context& ctx) { return Response::Json(Analyze(ctx, req, ai)); },
              .transactional = false});
}

}  // namespace halovarde::fleet

// The voyage report as a PDF.
#include "core/http/api_error.h"
#include "core/storage/file_store.h"
#include "journal/journal.h"
#include "journal/report.h"
#include "journal/routes.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
using http::Request;
using http::Response;

namespace {

// The voyage is read first, so a foreign or unknown id ends the request before locks and events
// are loaded for it.
Response ReportPdf(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  auto voyage = voyages::VoyageAnswer(ctx.db(), ctx.OrgId(), id);  // 404 for another organisation's
  // Kept in a local because LockStates reads through it below.
  auto net = deps.network->Current();
  std::vector<ReportLock> locks;
  // LockStates gives planned locks; an absent waterway or passing time becomes "", the form
  // ReportLock expects for a lock not passed.
  for (const auto& s : LockStates(ctx.db(), ctx.OrgId(), *net, id))
    locks.push_back({s.planned.name, s.planned.waterway.value_or(""), s.passed_at.value_or("")});
  Response r;
  r.content_type = "application/pdf";
  r.body = documents::RenderPdf(VoyageReport(voyage, OrderedEvents(ctx.db(), ctx.OrgId(), id), locks));
  // Throws unless "reference" is present and a JSON string, since at() and as_string() both check.
  std::string reference = voyage.at("reference").as_string().c_str();
  r.SetHeader("Content-Disposition", storage::ContentDisposition("inline", "rapport-voyage-" + reference + ".pdf"));
  r.SetHeader("Cache-Control", "private, no-store");
  return r;
}

}  // namespace

void RegisterReportHandlers(http::Router& router, const JournalDeps& deps) {
  router.Add({"GET", "/api/voyages/{id}/report-pdf", http::Auth::kMember, "voyage:view", Bind(deps, ReportPdf)});
}

}  // namespace halovarde::journal

// The resource engine's nested resources, wire names, freeze and write hooks, over real HTTP on
// two scratch tables: a parent (`probe_parents`) and its items (`probe_items`), whose columns are
// named apart from the API's names.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/db/statements.h"
#include "core/resource/resource.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using resource::Field;
using resource::FieldType;

// Both resources ask for exactly these four permissions, so a token holding them all is never
// refused for a missing right; the refusals the tests expect come from ownership, validation,
// freezing or the write hook.
const std::set<std::string> kAll = {"probe:view", "probe:create", "probe:update", "probe:delete"};

std::shared_ptr<const resource::Resource> ParentResource() {
  auto r = std::make_shared<resource::Resource>();
  r->table = "probe_parents";
  r->path = "/api/probe-parents";
  r->permissions = {"probe:view", "probe:create", "probe:update", "probe:delete"};
  r->fields = {Field{.name = "title", .required = true, .sortable = true, .searchable = true, .column = "name_text"}};
  r->default_sort = "title";
  r->default_descending = false;
  return r;
}

const char* VerbName(resource::Verb v) {
  return v == resource::Verb::kCreate ? "create" : v == resource::Verb::kPatch ? "patch" : "delete";
}

std::shared_ptr<const resource::Resource> ItemResource() {
  auto r = std::make_shared<resource::Resource>();
  r->table = "probe_items";
  r->path = "/api/probe-items";
  r->permissions = {"probe:view", "probe:create", "probe:update", "probe:delete"};
  r->default_sort = "created_at";
  r->default_descending = false;
  Field label{.name = "label", .required = true, .filterable = true, .column = "label_text"};
  Field status{.name = "status", .type = FieldType::kEnum, .column = "state"};
  status.choices = {"open", "closed", "archived"};
  // An item posted without a status starts open, which matches neither branch of freeze below, so
  // new items stay unfrozen until SetStatus changes them.
  status.default_value = json::string("open");
  // parent_id is required, yet the tests post items without it: the id in the nested path fills it
  // in, and wins over one sent in the body.
  r->fields = {Field{.name = "parent_id", .required = true}, label, status, Field{.name = "size", .type = FieldType::kNumber}};
  r->parent = resource::Parent{.table = "probe_parents", .field = "parent_id", .path = "/api/probe-parents/{id}/items"};
  // The row arrives under wire names, so this reads status and not the state column. An empty
  // field list freezes the whole row, a filled one freezes just those fields, and nullopt freezes
  // nothing.
  r->freeze = [](const json::object& row) -> std::optional<resource::Frozen> {
    if (row.at("status") == "archived") return resource::Frozen{{}, "ITEM_ARCHIVED", "Élément archivé."};
    if (row.at("status") == "closed") return resource::Frozen{{"label", "size"}, "ITEM_CLOSED", "Élément clos."};
    return std::nullopt;
  };
  // The null test on current must come first, since a create has no stored row to look at. The
  // check on body lets deletes through: for a guarded item a patch of size gives 409, while a
  // DELETE sent without a body gives 204.
  r->before_write = [](Context&, resource::Verb, const json::object* current, const json::object& body) {
    if (current && current->at("label") == "guarded" && !body.empty())
      throw http::ApiError::Conflict("HOOK_REFUSED", "Refusé par le crochet.");
  };
  r->after_write = [](Context& ctx, resource::Verb verb, const json::object& row) {
    db::Insert("probe_log").Set("verb", VerbName(verb)).Set("item_id", std::string(row.at("id").as_string())).Run(ctx.db());
  };
  r->present = [](Context&, json::object& row) { row["presented"] = true; };
  r->list_total = false;
  return r;
}

// Members initialise in declaration order, so the service must stay ahead of the client, and the
// organisations ahead of their tokens. Both organisations get equal rights, which lets a test show
// that one cannot find the other's rows.
class NestedResource : public ::testing::Test {
 protected:
  TestService svc{{.extra_routes = [](http::Router& router) {
    resource::Register(router, ParentResource());
    resource::Register(router, ItemResource());
  }}};
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kAll);
  std::string b = svc.TokenFor(org_b, kAll);

  // Runs after the members are built, so the routes are registered before their tables exist; that
  // works because no request reaches them until the test body.
  void SetUp() override {
    auto conn = svc.app().database().Acquire();
    conn->ExecScript(
        "CREATE TABLE probe_parents (id TEXT PRIMARY KEY, organization_id TEXT NOT NULL, name_text TEXT, "
        "created_at TEXT, updated_at TEXT, deleted_at TEXT);"
        "CREATE TABLE probe_items (id TEXT PRIMARY KEY, organization_id TEXT NOT NULL, parent_id TEXT, label_text TEXT, "
        "state TEXT, size DOUBLE PRECISION, created_at TEXT, updated_at TEXT, deleted_at TEXT);"
        "CREATE TABLE probe_log (verb TEXT, item_id TEXT);");
  }

  // Returns the new id, or an empty string after a recorded failure. EXPECT is used because
  // gtest's ASSERT macros return void and cannot stand in a function that returns a string.
  std::string Post(const std::string& token, const std::string& path, json::object body) {
    auto res = c.PostJson(path, body, svc.Auth(token));
    EXPECT_EQ(res.status, 201) << path << " " << res.body;
    return res.status == 201 ? std::string(res.Json().at("id").as_string()) : "";
  }
  // Writes the column directly, past the API, so no hook runs and no log row appears; the SQL
  // therefore needs the column name state and not status.
  void SetStatus(const std::string& item, const std::string& status) {
    svc.app().database().Acquire()->Query("UPDATE probe_items SET state = ? WHERE id = ?", {status, item});
  }
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const auto& r : svc.app().database().Acquire()->Query("SELECT verb FROM probe_log").rows)
      out.push_back(r["verb"].AsString());
    return out;
  }
};

TEST_F(NestedResource, ParentScopeWireNamesFreezeAndHooks) {
  std::string p = Post(a, "/api/probe-parents", {{"title", "Péniche"}});
  std::string gone = Post(a, "/api/probe-parents", {{"title", "Vendue"}});
  std::string theirs = Post(b, "/api/probe-parents", {{"title", "Autre"}});
  std::string open = Post(a, "/api/probe-parents/" + p + "/items", {{"label", "moteur"}, {"size", 2}});
  std::string closed = Post(a, "/api/probe-parents/" + p + "/items", {{"label", "treuil"}, {"size", 3}});
  std::string archived = Post(a, "/api/probe-parents/" + p + "/items", {{"label", "vieux"}});
  std::string guarded = Post(a, "/api/probe-parents/" + p + "/items", {{"label", "guarded"}});
  // Has to be created while its parent is still live, since a POST under a deleted parent is
  // answered 404. Once the parent goes, this item must not be found through its own path either.
  std::string orphan = Post(a, "/api/probe-parents/" + gone + "/items", {{"label", "orphelin"}});
  SetStatus(closed, "closed");
  SetStatus(archived, "archived");
  ASSERT_EQ(c.Send("DELETE", "/api/probe-parents/" + gone, "", svc.Auth(a)).status, 204);
  // Five items have been created by now, so this is 5: the parent resource sets no hooks and
  // SetStatus goes around them. The final check skips that many entries.
  const auto log_before = Log().size();

  struct Case {
    std::string token, method, path;
    json::value body;
    int status;
    std::string code;     // error code, when refused
    std::string member;   // a member of the answer to check, when accepted
    json::value value;
  };
  const std::string items = "/api/probe-parents/" + p + "/items";
  // The cases share rows and run in order: open must be read as moteur before it is renamed, and
  // archived and guarded are patched before they are deleted. An added case whose write succeeds
  // also changes the log expected below.
  const std::vector<Case> cases = {
      // The parent must be a live row of the caller's organisation.
      {a, "GET", "/api/probe-parents/" + gone + "/items", nullptr, 404, "NOT_FOUND"},
      {a, "GET", "/api/probe-parents/" + theirs + "/items", nullptr, 404, "NOT_FOUND"},
      {b, "GET", items, nullptr, 404, "NOT_FOUND"},
      {a, "POST", "/api/probe-parents/" + theirs + "/items", json::object{{"label", "x"}}, 404, "NOT_FOUND"},
      {a, "POST", "/api/probe-parents/" + gone + "/items", json::object{{"label", "x"}}, 404, "NOT_FOUND"},
      {a, "GET", "/api/probe-items/" + orphan, nullptr, 404, "NOT_FOUND"},
      {a, "PATCH", "/api/probe-items/" + orphan, json::object{{"label", "x"}}, 404, "NOT_FOUND"},
      {a, "DELETE", "/api/probe-items/" + orphan, nullptr, 404, "NOT_FOUND"},
      {b, "PATCH", "/api/probe-items/" + open, json::object{{"label", "x"}}, 404, "NOT_FOUND"},
      // The path names the parent; a body cannot move an item.
      {a, "POST", items, json::object{{"label", "neuf"}, {"parent_id", theirs}}, 201, "", "parent_id", json::value(p)},
      {a, "PATCH", "/api/probe-items/" + open, json::object{{"parent_id", theirs}}, 200, "", "parent_id", json::value(p)},
      // The API speaks the wire names; the column names are unknown to it.
      {a, "GET", "/api/probe-items/" + open, nullptr, 200, "", "label", "moteur"},
      {a, "POST", items, json::object{{"label_text", "x"}}, 422, "VALIDATION_ERROR"},
      {a, "PATCH", "/api/probe-items/" + open, json::object{{"label", "renommé"}}, 200, "", "label", "renommé"},
      {a, "GET", "/api/probe-items/" + open, nullptr, 200, "", "presented", true},
      // A closed item refuses changes of its frozen fields, and only of them.
      {a, "PATCH", "/api/probe-items/" + closed, json::object{{"label", "autre"}}, 409, "ITEM_CLOSED"},
      {a, "PATCH", "/api/probe-items/" + closed, json::object{{"size", 3.5}}, 409, "ITEM_CLOSED"},
      {a, "PATCH", "/api/probe-items/" + closed, json::object{{"label", "treuil"}, {"size", 3}}, 200, "", "label", "treuil"},
      {a, "PATCH", "/api/probe-items/" + closed, json::object{{"size", "trois"}}, 422, "VALIDATION_ERROR"},
      // An archived item refuses every patch, before its body is read; it can still be deleted.
      {a, "PATCH", "/api/probe-items/" + archived, json::object{}, 409, "ITEM_ARCHIVED"},
      {a, "PATCH", "/api/probe-items/" + archived, json::object{{"size", "trois"}}, 409, "ITEM_ARCHIVED"},
      {a, "DELETE", "/api/probe-items/" + archived, nullptr, 204, ""},
      // The before-write hook may refuse.
      {a, "PATCH", "/api/probe-items/" + guarded, json::object{{"size", 1}}, 409, "HOOK_REFUSED"},
      {a, "DELETE", "/api/probe-items/" + guarded, nullptr, 204, ""},
  };
  for (const auto& k : cases) {
    // Null becomes an empty body, whereas an empty json::object is sent as a pair of braces, a
    // valid patch that changes nothing.
    std::string body = k.body.is_null() ? "" : json::serialize(k.body);
    auto res = c.Send(k.method, k.path, body, svc.Auth(k.token));
    std::string what = k.method + " " + k.path + " " + body;
    // Stops at the first wrong status, because later cases and the checks after the loop build on
    // the rows this one leaves.
    ASSERT_EQ(res.status, k.status) << what << " → " << res.body;
    if (!k.code.empty()) EXPECT_EQ(res.Json().at("error").at("code"), json::value(k.code)) << what;
    if (!k.member.empty()) EXPECT_EQ(res.Json().at(k.member), k.value) << what << " → " << res.body;
    if (k.status == 200) EXPECT_FALSE(res.Json().as_object().contains("label_text")) << what;
  }

  // The refusal names the frozen fields the patch changes.
  auto frozen = c.PatchJson("/api/probe-items/" + closed, {{"label", "x"}, {"size", 3}, {"status", "open"}}, svc.Auth(a));
  // Of the three values sent, label differs from treuil and is frozen; size 3 equals the stored 3,
  // so it is no change; status does change but is not on the closed item's list. Only label is
  // named.
  EXPECT_EQ(frozen.Json().at("error").at("details"), (json::object{{"fields", json::array{"label"}}})) << frozen.body;

  // The list: the parent's live rows only, each presented, without a total.
  auto list = c.Get(items + "?label=neuf", svc.Auth(a)).Json().as_object();
  EXPECT_FALSE(list.contains("total"));
  ASSERT_EQ(list.at("data").as_array().size(), 1u);
  EXPECT_EQ(list.at("data").at(0).at("presented"), true);
  // Five items were created under this parent, neuf included, and two were deleted in the table: 5
  // - 2 = 3.
  EXPECT_EQ(c.Get(items, svc.Auth(a)).Json().at("data").as_array().size(), 3u);  // moteur, treuil, neuf

  // The after-write hook ran once per accepted write, in order, and never for a refused one.
  auto log = Log();
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(log_before), log.end());
  // These are the one POST, three PATCHes and two DELETEs the table expects to succeed. The patch
  // that sends only parent_id and the one that repeats stored values are logged too, although they
  // change nothing.
  EXPECT_EQ(after, (std::vector<std::string>{"create", "patch", "patch", "patch", "delete", "delete"}));
}

TEST_F(NestedResource, WireNamesFilterSortAndSearchOnTheirColumns) {
  // Posted out of alphabetical order so that insertion order cannot pass for the sort by title.
  for (const char* title : {"Caroline", "Alizé", "Bérénice"}) Post(a, "/api/probe-parents", {{"title", title}});
  auto titles = [&](const std::string& query) {
    std::vector<std::string> out;
    // Kept in a named variable because the loop walks an array inside it; a temporary would be
    // gone before the first row is read.
    auto answer = c.Get("/api/probe-parents" + query, svc.Auth(a)).Json();
    for (const auto& row : answer.at("data").as_array()) out.emplace_back(row.at("title").as_string());
    return out;
  };
  EXPECT_EQ(titles(""), (std::vector<std::string>{"Alizé", "Bérénice", "Caroline"}));
  EXPECT_EQ(titles("?sort=-title"), (std::vector<std::string>{"Caroline", "Bérénice", "Alizé"}));
  // The match sits inside the word: Caroline contains aro after its first letter, the other two
  // titles do not contain it.
  EXPECT_EQ(titles("?search=aro"), (std::vector<std::string>{"Caroline"}));
  EXPECT_EQ(titles("?sort=name_text").size(), 3u);  // a column name is no sort key: the default order
}

}  // namespace
}  // namespace halovarde::testing

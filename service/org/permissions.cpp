/*
 * Defines in code which permissions exist and which of them each base role grants. Resources() is
 * the source: PermissionCatalogue() flattens it into "resource:action" codes, and BuildBaseRoles()
 * derives the broad roles from that catalogue and lists the narrow ones by hand. The tables are
 * built on first use and then kept unchanged for the life of the program, so references and
 * pointers to them stay valid. Only the roles themselves are stored in the database, not these
 * permissions.
 */
#include "org/permissions.h"

#include <algorithm>
#include <map>

namespace halovarde::org {
namespace {

// Resources with their French label and actions, in the order the roles screen lists them.
struct ResourceActions {
  const char* resource;
  const char* label;
  std::vector<const char*> actions;
};

// Adding an action here has effects beyond the screen: the owner and administrator receive it
// automatically, the manager too unless it is listed in kAdministration, and the viewer if the
// action is "view". The hand-written roles do not change.
const std::vector<ResourceActions>& Resources() {
  static const std::vector<ResourceActions> kResources = {
      {"analytics", "statistiques", {"view"}},
      {"api_key", "clés API", {"view", "manage"}},
      {"audit_log", "journal d'audit", {"view"}},
      {"billing", "abonnement", {"view"}},
      {"boat", "bateaux", {"view", "create", "update", "delete"}},
      {"certificate", "certificats", {"view", "create", "update", "delete", "verify"}},
      {"contract", "contrats", {"view", "create", "update", "delete"}},
      {"csrd_export", "export CSRD", {"run"}},
      {"custom_report", "rapports personnalisés", {"view", "create", "update", "delete"}},
      {"fuel", "carburant", {"view", "create", "update", "delete"}},
      {"fuel_estimate", "estimation de carburant", {"run"}},
      {"inbound_email", "boîte de réception", {"view", "manage"}},
      {"intervention", "interventions", {"view", "create", "update", "delete"}},
      {"inventory", "stock", {"view", "create", "update", "delete"}},
      {"invoice", "factures", {"view", "create", "update", "delete", "mark_paid"}},
      {"letter", "lettres de voiture", {"view", "create", "update", "delete", "sign"}},
      {"logbook_regulatory", "livre de bord réglementaire", {"view", "create", "update", "delete", "sign"}},
      {"maintenance", "maintenance", {"view", "create", "update", "delete"}},
      {"messaging", "messagerie", {"use"}},
      {"mission", "prestations", {"view", "create", "update", "delete"}},
      {"organization", "organisation", {"view", "update"}},
      {"partner", "partenaires", {"view", "create", "update", "delete"}},
      {"role", "rôles", {"view", "manage"}},
      {"supply_invoice", "factures fournisseurs", {"view", "create", "delete"}},
      {"user", "membres", {"view", "create", "update", "delete"}},
      {"voyage", "voyages", {"view", "create", "update", "start", "end", "cancel"}},
      {"voyage_event", "événements de voyage", {"create"}},
      {"voyage_planned_lock", "écluses prévues", {"manage"}},
      {"webhook", "webhooks", {"manage"}},
  };
  return kResources;
}

// An action with no label is shown under its own code instead of failing, so a new action in
// Resources() needs an entry here to read properly in French.
std::string ActionLabel(std::string_view action) {
  static const std::map<std::string_view, std::string> kLabels = {
      {"view", "Consulter"},  {"create", "Créer"},   {"update", "Modifier"}, {"delete", "Supprimer"},
      {"manage", "Gérer"},    {"run", "Lancer"},     {"use", "Utiliser"},    {"verify", "Vérifier"},
      {"sign", "Signer"},     {"start", "Démarrer"}, {"end", "Terminer"},    {"cancel", "Annuler"},
      {"mark_paid", "Marquer comme payées"}};
  auto it = kLabels.find(action);
  return it == kLabels.end() ? std::string(action) : it->second;
}

// Each code in the catalogue, 86 with the present table. Roles built from it follow the catalogue
// without further edits.
std::set<std::string> AllCodes() {
  std::set<std::string> out;
  for (const auto& p : PermissionCatalogue()) out.insert(p.code);
  return out;
}

// `codes` is a copy, so the caller's set is untouched. Removing a code that is not in the set does
// nothing, so a misspelt entry in `removed` would go unnoticed and leave the permission granted.
std::set<std::string> Except(std::set<std::string> codes, const std::set<std::string>& removed) {
  for (const auto& r : removed) codes.erase(r);
  return codes;
}

// Selects on the action and not on the text of the code, so "run", "use" or "manage" permissions
// are never included. Of the 23 "view" codes in the table, the viewer role drops three and keeps
// 20.
std::set<std::string> ViewsExcept(const std::set<std::string>& removed) {
  std::set<std::string> out;
  for (const auto& p : PermissionCatalogue())
    if (p.action == "view" && !removed.count(p.code)) out.insert(p.code);
  return out;
}

// What a boatmaster does aboard: runs voyages, keeps the logbook, fuel, stock and repairs.
std::set<std::string> BoatmasterPermissions() {
  // These codes are not compared with the catalogue. A misspelt one would compile and simply be a
  // permission that IsKnownPermission() does not recognise, so check each against Resources().
  return {"boat:view", "certificate:view", "certificate:create", "contract:view", "fuel:view", "fuel:create",
          "fuel:update", "fuel_estimate:run", "intervention:view", "intervention:create", "intervention:update",
          "inventory:view", "inventory:create", "inventory:update", "letter:view", "letter:sign",
          "logbook_regulatory:view", "logbook_regulatory:create", "logbook_regulatory:update",
          "logbook_regulatory:delete", "logbook_regulatory:sign", "maintenance:view", "messaging:use", "mission:view", "organization:view",
          "partner:view", "user:view", "voyage:view", "voyage:create", "voyage:update", "voyage:start",
          "voyage:end", "voyage_event:create", "voyage_planned_lock:manage"};
}

std::vector<BaseRole> BuildBaseRoles() {
  auto all = AllCodes();
  // What separates the manager from the owner and administrator: 86 codes less these eight leaves
  // 78. The manager can still view roles and create or update members, but not manage roles or
  // delete members.
  const std::set<std::string> kAdministration = {"role:manage", "api_key:view", "api_key:manage", "webhook:manage",
                                                 "organization:update", "user:delete", "billing:view",
                                                 "audit_log:view"};
  // A subset of the boatmaster's permissions. It can update a voyage but not create, start or end
  // one, and it can add and sign logbook entries but not update or delete them.
  std::set<std::string> helmsman = {"boat:view", "certificate:view", "fuel:view", "fuel:create",
                                    "intervention:view", "intervention:create", "inventory:view",
                                    "inventory:update", "logbook_regulatory:view", "logbook_regulatory:create", "logbook_regulatory:sign",
                                    "maintenance:view", "messaging:use", "mission:view", "organization:view",
                                    "voyage:view", "voyage:update", "voyage_event:create",
                                    "voyage_planned_lock:manage"};
  // A subset of the helmsman's permissions: apart from viewing, it holds just messaging and the
  // creation of voyage events.
  std::set<std::string> deckhand = {"boat:view", "fuel:view", "intervention:view", "inventory:view",
                                    "logbook_regulatory:view", "messaging:use", "organization:view",
                                    "voyage:view", "voyage_event:create"};
  // Holds every action on invoices and supplier invoices, but only views voyages, boats and fuel.
  // It includes billing:view, which the manager does not have.
  std::set<std::string> accountant = {"analytics:view", "billing:view", "boat:view", "contract:view",
                                      "csrd_export:run", "custom_report:view", "custom_report:create",
                                      "fuel:view", "invoice:view", "invoice:create", "invoice:update",
                                      "invoice:delete", "invoice:mark_paid", "letter:view", "mission:view",
                                      "organization:view", "partner:view", "supply_invoice:view",
                                      "supply_invoice:create", "supply_invoice:delete", "voyage:view"};
  // The first field of each entry is stored as system_code and is also written literally where
  // users are created, such as "org_owner" in create-org. Changing one would make
  // EnsureSystemRoles add a second role beside the stored one. The order of the fields is code,
  // name, slug, description, permissions.
  return {
      {"org_owner", "Propriétaire", "proprietaire", "Tous les droits sur l'organisation.", all},
      {"org_admin", "Administrateur", "admin", "Administre l'organisation, ses membres et ses rôles.", all},
      {"manager", "Gestionnaire", "gestionnaire", "Exploitation, flotte et commercial, sans l'administration.",
       Except(all, kAdministration)},
      {"batelier", "Batelier", "batelier", "Conduit les voyages à bord et tient le livre de bord.",
       BoatmasterPermissions()},
      {"capitaine", "Capitaine", "capitaine", "Conduit les voyages à bord et tient le livre de bord.",
       BoatmasterPermissions()},
      {"timonier", "Timonier", "timonier", "Tient la barre et saisit les événements du voyage.", helmsman},
      {"matelot", "Matelot", "matelot", "Saisit les événements du voyage et consulte le bord.", deckhand},
      {"accountant", "Comptable", "comptable", "Factures, coûts et exports comptables.", accountant},
      {"viewer", "Lecteur", "lecteur", "Consulte sans modifier.",
       ViewsExcept({"api_key:view", "audit_log:view", "billing:view"})},
  };
}

}  // namespace

const std::vector<PermissionInfo>& PermissionCatalogue() {
  // Built once, at the first call, keeping the order of Resources(). The entry "boat" with the
  // action "view" gives the code "boat:view" and the label "Consulter : bateaux".
  static const std::vector<PermissionInfo> kCatalogue = [] {
    std::vector<PermissionInfo> out;
    for (const auto& r : Resources())
      for (const char* action : r.actions)
        out.push_back({std::string(r.resource) + ":" + action, r.resource, action,
                       ActionLabel(action) + " : " + r.label});
    return out;
  }();
  return kCatalogue;
}

bool IsKnownPermission(std::string_view code) {
  const auto& c = PermissionCatalogue();
  // The whole code must match exactly: "boat:view" is known, while "boat" or "Boat:view" is not.
  return std::any_of(c.begin(), c.end(), [&](const PermissionInfo& p) { return p.code == code; });
}

const std::vector<BaseRole>& BaseRoles() {
  // Building the roles reads PermissionCatalogue(), so that table must never depend on BaseRoles()
  // in return: the two initialisations would wait on each other.
  static const std::vector<BaseRole> kRoles = BuildBaseRoles();
  return kRoles;
}

// Returns nullptr for an unknown code, which the caller must check. Otherwise the pointer refers
// to the static list, stays valid and must not be freed.
const BaseRole* FindBaseRole(std::string_view code) {
  for (const auto& r : BaseRoles())
    if (r.code == code) return &r;
  return nullptr;
}

// An exact, case-sensitive comparison, so "Shipowner" is refused. Both the create-org options and
// CreateOrganization rely on it, and a new type must also be added to the usage and error texts
// that list the accepted values.
bool IsOrganizationType(std::string_view type) {
  return type == kShipowner || type == kAccountantFirm || type == kCharterer;
}

}  // namespace halovarde::org

/*
 * Keeps agent proposals in one mutex-guarded map and renders them, and the store's refusals, as
 * JSON and text. insert_pending_typed adds a pending record; approve, reject and complete hand
 * transition a small function that either changes the record or refuses. Time moves nothing by
 * itself: inserting, listing, reading a status and deciding first run drop_settled, which marks
 * overdue pending records as expired and erases those settled long enough ago. Callers get copies
 * made under the lock, so the JSON writers can work on them without holding it.
 */
#include "proposals/store.h"

#include <algorithm>

#include "startup/loggers.h"

namespace ostrel::gateway::proposals {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Joins lambdas into one callable for std::visit. A visitor with no match for some alternative
// does not compile, so a new alternative shows up at the visits here.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Approved is left out because complete still has to follow: transition gives such a record no
// settled_at, so drop_settled keeps it however old it is.
bool is_final(ProposalStatus status) {
  return status == ProposalStatus::Rejected || status == ProposalStatus::Completed ||
         status == ProposalStatus::Failed || status == ProposalStatus::Expired;
}

// Only a pending proposal expires; the change stays in the table for every later reader.
void apply_expiry(AgentOperationProposal& proposal, Instant now) {
  if (proposal.status == ProposalStatus::Pending && now >= proposal.expires_at) {
    proposal.status = ProposalStatus::Expired;
    // Settling counts from the expiry itself, not from when it was noticed. A record first visited
    // 700 s after expiring is already past the 600 s retention, so drop_settled erases it in the
    // same pass.
    proposal.settled_at = proposal.expires_at;
  }
}

// Values held as parsed JSON are written with their object keys in ascending order.
ordered_json sorted_value(const json& value) { return ordered_json::parse(value.dump()); }

// Writes into the caller's object, so the same keys serve a lone operation, where they follow the
// proposal's own, and a plan step with its own object. ordered_json keeps insertion order, so
// these lines fix the output order.
void write_step_keys(ordered_json& out, const PlanStep& step) {
  std::visit(Overloaded{
                 [&](const MergeOperation& op) {
                   out["operationType"] = "merge";
                   out["sourceRef"] = op.source_ref;
                   out["targetRef"] = op.target_ref;
                   out["strategy"] = op.strategy;
                 },
                 [&](const RebaseOperation& op) {
                   out["operationType"] = "rebase";
                   out["currentRef"] = op.current_ref;
                   out["ontoRef"] = op.onto_ref;
                   out["interactive"] = op.interactive;
                 },
                 [&](const DiscardOperation& op) {
                   out["operationType"] = "discard";
                   out["paths"] = op.paths;
                 },
                 [&](const ResetOperation& op) {
                   out["operationType"] = "reset";
                   out["targetRef"] = op.target_ref;
                   out["mode"] = op.mode;
                 },
                 [&](const PatchOperation& op) {
                   out["operationType"] = "patch";
                   out["patchContent"] = op.patch_content;
                   out["applyToIndex"] = op.apply_to_index;
                 },
             },
             step);
}

void write_operation_keys(ordered_json& out, const OperationDetails& operation) {
  // Steps nest, so a plan is handled apart: the outer object says "plan" and each step carries its
  // own operationType. A plan without steps still writes an empty array.
  if (auto* plan = std::get_if<PlanOperation>(&operation)) {
    out["operationType"] = "plan";
    ordered_json steps = ordered_json::array();
    for (const auto& step : plan->steps) {
      ordered_json one = ordered_json::object();
      write_step_keys(one, step);
      steps.push_back(std::move(one));
    }
    out["steps"] = std::move(steps);
    return;
  }
  // The other five kinds are wrapped as a PlanStep to reuse write_step_keys. The empty
  // PlanOperation case never runs, but std::visit needs it, since a plan cannot become a PlanStep.
  std::visit(
      Overloaded{[&](const PlanOperation&) {}, [&](const auto& single) { write_step_keys(out, PlanStep{single}); }},
      operation);
}

}  // namespace

std::string_view status_text(ProposalStatus status) {
  switch (status) {
    case ProposalStatus::Pending: return "pending";
    case ProposalStatus::Approved: return "approved";
    case ProposalStatus::Rejected: return "rejected";
    case ProposalStatus::Completed: return "completed";
    case ProposalStatus::Failed: return "failed";
    case ProposalStatus::Expired: return "expired";
  }
  return "pending";
}

std::string_view status_name(ProposalStatus status) {
  switch (status) {
    case ProposalStatus::Pending: return "Pending";
    case ProposalStatus::Approved: return "Approved";
    case ProposalStatus::Rejected: return "Rejected";
    case ProposalStatus::Completed: return "Completed";
    case ProposalStatus::Failed: return "Failed";
    case ProposalStatus::Expired: return "Expired";
  }
  return "Pending";
}

// The variant's index picks the text, so kTypes must keep the order of the alternatives in
// OperationDetails: a ResetOperation has index 3 and gives "reset".
std::string_view operation_type(const OperationDetails& operation) {
  static constexpr std::string_view kTypes[] = {"merge", "rebase", "discard", "reset", "patch", "plan"};
  return kTypes[operation.index()];
}

ordered_json proposal_json(const AgentOperationProposal& p) {
  ordered_json out = ordered_json::object();
  out["previewId"] = p.preview_id;
  out["agentId"] = p.agent_id;
  out["repoPath"] = p.repo_path;
  out["reason"] = p.reason;
  out["requestedAt"] = format_instant(p.requested_at);
  out["expiresAt"] = format_instant(p.expires_at);
  out["status"] = status_text(p.status);
  // An empty optional leaves its key out; one that holds a JSON null still writes null.
  if (p.overrides) out["overrides"] = sorted_value(*p.overrides);
  if (p.rejection_reason) out["rejectionReason"] = *p.rejection_reason;
  if (p.result) out["result"] = sorted_value(*p.result);
  write_operation_keys(out, p.operation);
  return out;
}

// Plain json keeps object keys in a sorted map, so the round trip through text reorders them at
// every level, including inside plan steps.
json proposal_json_sorted(const AgentOperationProposal& p) { return json::parse(proposal_json(p).dump()); }

ordered_json status_json(const AgentOperationProposal& p) {
  ordered_json out = ordered_json::object();
  out["previewId"] = p.preview_id;
  out["operationType"] = operation_type(p.operation);
  out["status"] = status_text(p.status);
  if (p.result) out["result"] = sorted_value(*p.result);
  if (p.rejection_reason) out["rejectionReason"] = *p.rejection_reason;
  out["expiresAt"] = format_instant(p.expires_at);
  return out;
}

ordered_json accepted_json(const AgentOperationProposal& p) {
  ordered_json out = ordered_json::object();
  out["previewId"] = p.preview_id;
  out["status"] = status_text(p.status);
  out["expiresAt"] = format_instant(p.expires_at);
  return out;
}

int error_status(const StoreError& error) {
  return std::visit(Overloaded{[](const NotFound&) { return 404; }, [](const InvalidTransition&) { return 409; },
                               [](const AlreadyExists&) { return 409; }, [](const StoreFull&) { return 503; }},
                    error);
}

std::string error_text(const StoreError& error) {
  return std::visit(Overloaded{[](const NotFound&) { return std::string("previewId not found"); },
                               [](const InvalidTransition& e) {
                                 return "cannot " + e.attempted + " a proposal in status " +
                                        std::string(status_name(e.current));
                               },
                               [](const AlreadyExists&) { return std::string("previewId already exists"); },
                               [](const StoreFull&) { return std::string("too many proposals"); }},
                    error);
}

HandshakeStore::HandshakeStore(const TimeSource& clock) : clock_(&clock), table_(std::make_shared<Table>()) {}

Instant HandshakeStore::current_time() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(clock_->wall_now());
}

void HandshakeStore::drop_settled(Instant now) {
  for (auto it = table_->proposals.begin(); it != table_->proposals.end();) {
    // Has to come before the age test, which reads the settled_at this may set.
    apply_expiry(it->second, now);
    if (it->second.settled_at && now >= *it->second.settled_at + kSettledRetention) {
      it = table_->proposals.erase(it);
    } else {
      ++it;
    }
  }
}

StoreResult<AgentOperationProposal> HandshakeStore::insert_pending_typed(ProposalHeader header,
                                                                         OperationDetails operation,
                                                                         std::chrono::seconds lifetime) {
  const Instant now = current_time();
  AgentOperationProposal proposal;
  const Instant wanted = header.requested_at + lifetime;
  // With a 300 s lifetime, a request made 100 s ago expires in 200 s. One made 400 s ago would
  // already be over, so it gets a full 300 s from now, and one dated in the future is capped at
  // the same 300 s.
  proposal.expires_at = wanted <= now ? now + lifetime : std::min(wanted, now + lifetime);
  proposal.preview_id = std::move(header.preview_id);
  proposal.agent_id = std::move(header.agent_id);
  proposal.repo_path = std::move(header.repo_path);
  proposal.reason = std::move(header.reason);
  proposal.requested_at = header.requested_at;
  proposal.operation = std::move(operation);

  std::lock_guard lock(table_->mutex);
  // Cleaning up first frees room and lets an id be used again once its old record is gone. Until
  // then a settled record still blocks its id and counts towards kMaxProposals.
  drop_settled(now);
  if (table_->proposals.count(proposal.preview_id) != 0) return AlreadyExists{};
  if (table_->proposals.size() >= kMaxProposals) return StoreFull{};
  table_->proposals.emplace(proposal.preview_id, proposal);
  return proposal;
}

std::vector<AgentOperationProposal> HandshakeStore::list_pending() {
  std::vector<AgentOperationProposal> pending;
  std::lock_guard lock(table_->mutex);
  drop_settled(current_time());
  for (const auto& [id, proposal] : table_->proposals) {
    if (proposal.status == ProposalStatus::Pending) pending.push_back(proposal);
  }
  // The map has no useful order, so the list is sorted oldest request first; records with equal
  // times stay in whatever order the map gave them.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.requested_at < b.requested_at; });
  return pending;
}

StoreResult<AgentOperationProposal> HandshakeStore::status(const std::string& preview_id) {
  std::lock_guard lock(table_->mutex);
  drop_settled(current_time());
  auto it = table_->proposals.find(preview_id);
  if (it == table_->proposals.end()) return NotFound{};
  return it->second;
}

// Counts without running drop_settled, so records already due for removal are included until
// another call clears them.
std::size_t HandshakeStore::size() {
  std::lock_guard lock(table_->mutex);
  return table_->proposals.size();
}

// Lookup, check and change happen under one lock, so of two racing decisions the second sees the
// status the first one set. `change` must leave the record untouched when it returns false, and
// must not call back into the store, whose mutex is not recursive.
StoreResult<AgentOperationProposal> HandshakeStore::transition(const std::string& preview_id, std::string_view verb,
                                                               const Change& change) {
  std::lock_guard lock(table_->mutex);
  const Instant now = current_time();
  // Run before the lookup, so a decision that comes after the expiry meets status Expired and is
  // refused, and one that comes after the retention gets NotFound.
  drop_settled(now);
  auto it = table_->proposals.find(preview_id);
  if (it == table_->proposals.end()) return NotFound{};
  AgentOperationProposal& proposal = it->second;
  const ProposalStatus current = proposal.status;
  if (!change(proposal)) {
    startup::logger(startup::kLogBridge)
        ->warn(
            "Handshake transition rejected preview_id={} verb={} err=InvalidTransition {{ current: {}, attempted: \"{}\" }}",
            preview_id, verb, status_name(current), verb);
    return InvalidTransition{current, std::string(verb)};
  }
  if (is_final(proposal.status)) proposal.settled_at = now;
  return proposal;
}

StoreResult<AgentOperationProposal> HandshakeStore::approve(const std::string& preview_id,
                                                            std::optional<json> overrides) {
  return transition(preview_id, "approve", [&](AgentOperationProposal& p) {
    if (p.status != ProposalStatus::Pending) return false;
    p.status = ProposalStatus::Approved;
    p.overrides = std::move(overrides);
    return true;
  });
}

// Only a proposal still waiting can be rejected: once approved, the app may already be carrying it
// out, and the agent must hear how that ended rather than "rejected".
StoreResult<AgentOperationProposal> HandshakeStore::reject(const std::string& preview_id,
                                                           std::optional<std::string> reason) {
  return transition(preview_id, "reject", [&](AgentOperationProposal& p) {
    if (p.status != ProposalStatus::Pending) return false;
    p.status = ProposalStatus::Rejected;
    p.rejection_reason = std::move(reason);
    return true;
  });
}

StoreResult<AgentOperationProposal> HandshakeStore::complete(const std::string& preview_id, bool success,
                                                             std::optional<json> result) {
  return transition(preview_id, "complete", [&](AgentOperationProposal& p) {
    // Approval must come first: completing a pending proposal is refused, and so is completing
    // twice, which keeps the first result.
    if (p.status != ProposalStatus::Approved) return false;
    p.status = success ? ProposalStatus::Completed : ProposalStatus::Failed;
    p.result = std::move(result);
    return true;
  });
}

}  // namespace ostrel::gateway::proposals

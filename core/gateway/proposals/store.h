// The proposals agents make through the sidecar, held in the gateway's memory until a person
// decides on them in the app: their records, their JSON forms and the one store behind a mutex.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ostrel/common/time_source.h"
#include "proposals/timestamp.h"

namespace ostrel::gateway::proposals {

enum class ProposalStatus { Pending, Approved, Rejected, Completed, Failed, Expired };

std::string_view status_text(ProposalStatus status);  // "pending"
std::string_view status_name(ProposalStatus status);  // "Pending"

// Enumerations are held as their exact lower-case texts, checked when read.
struct MergeOperation {
  std::string source_ref, target_ref, strategy = "merge";
};
struct RebaseOperation {
  std::string current_ref = "HEAD", onto_ref;
  bool interactive = false;
};
struct DiscardOperation {
  std::vector<std::string> paths;
};
struct ResetOperation {
  std::string target_ref, mode = "mixed";
};
struct PatchOperation {
  std::string patch_content;
  bool apply_to_index = false;
};
using PlanStep = std::variant<MergeOperation, RebaseOperation, DiscardOperation, ResetOperation, PatchOperation>;
struct PlanOperation {
  std::vector<PlanStep> steps;
};
using OperationDetails =
    std::variant<MergeOperation, RebaseOperation, DiscardOperation, ResetOperation, PatchOperation, PlanOperation>;

std::string_view operation_type(const OperationDetails& operation);

struct AgentOperationProposal {
  std::string preview_id, agent_id, repo_path, reason;
  Instant requested_at{}, expires_at{};
  ProposalStatus status = ProposalStatus::Pending;
  std::optional<nlohmann::json> overrides;
  std::optional<std::string> rejection_reason;
  std::optional<nlohmann::json> result;
  OperationDetails operation;
  // When the proposal reached a state no decision leaves; it is dropped some minutes later.
  std::optional<Instant> settled_at;
};

// The common part of a preview request.
struct ProposalHeader {
  std::string preview_id, agent_id, repo_path, reason;
  Instant requested_at{};
};

// JSON forms: the declared key order (decision answers) and the sorted one (the pending list).
nlohmann::ordered_json proposal_json(const AgentOperationProposal& proposal);
nlohmann::json proposal_json_sorted(const AgentOperationProposal& proposal);
nlohmann::ordered_json status_json(const AgentOperationProposal& proposal);
nlohmann::ordered_json accepted_json(const AgentOperationProposal& proposal);

struct NotFound {};
struct InvalidTransition {
  ProposalStatus current;
  std::string attempted;
};
struct AlreadyExists {};
struct StoreFull {};
using StoreError = std::variant<NotFound, InvalidTransition, AlreadyExists, StoreFull>;

// HTTP status and the "error" text of a refused store operation.
int error_status(const StoreError& error);
std::string error_text(const StoreError& error);

template <class T>
using StoreResult = std::variant<T, StoreError>;

inline constexpr std::chrono::seconds kProposalLifetime{300};
// Final and expired proposals stay readable this long after they settled, then go.
inline constexpr std::chrono::seconds kSettledRetention{600};
inline constexpr std::size_t kMaxProposals = 1000;

// A cheap handle to one shared table; copies share it.
class HandshakeStore {
 public:
  // Expiry and retention are judged by `clock`, which outlives every copy of the store.
  explicit HandshakeStore(const TimeSource& clock = real_time());

  // Stores a new pending proposal. An id already held is refused (AlreadyExists), as is a full
  // table (StoreFull). The expiry is requestedAt + lifetime, but never before now + lifetime
  // nor after it: a late or a future request time still gives the agent exactly one lifetime.
  StoreResult<AgentOperationProposal> insert_pending_typed(ProposalHeader header, OperationDetails operation,
                                                           std::chrono::seconds lifetime = kProposalLifetime);
  std::vector<AgentOperationProposal> list_pending();
  StoreResult<AgentOperationProposal> status(const std::string& preview_id);
  StoreResult<AgentOperationProposal> approve(const std::string& preview_id, std::optional<nlohmann::json> overrides);
  StoreResult<AgentOperationProposal> reject(const std::string& preview_id, std::optional<std::string> reason);
  StoreResult<AgentOperationProposal> complete(const std::string& preview_id, bool success,
                                               std::optional<nlohmann::json> result);
  std::size_t size();

 private:
  struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, AgentOperationProposal> proposals;
  };
  using Change = std::function<bool(AgentOperationProposal&)>;  // false: refused
  StoreResult<AgentOperationProposal> transition(const std::string& preview_id, std::string_view verb,
                                                 const Change& change);
  void drop_settled(Instant now);  // table locked

  Instant current_time() const;  // by clock_

  const TimeSource* clock_;
  std::shared_ptr<Table> table_;
};

}  // namespace ostrel::gateway::proposals

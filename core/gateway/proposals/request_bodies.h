// Reading the bridge's request bodies: the preview records with the exact refusal texts agents
// and tests match on, and the decision bodies, which count only when they fit their record.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proposals/store.h"

namespace ostrel::gateway::proposals {

struct BodyRefusal {
  int status = 400;
  std::string text;  // plain text
};

struct PreviewRequest {
  ProposalHeader header;
  OperationDetails operation;
};

// True for "application/json" and "application/<x>+json", parameters allowed.
bool is_json_content_type(std::string_view header);

// `kind` is one of "merge", "rebase", "discard", "reset", "patch", "plan". The body has passed the
// content-type and size checks.
std::variant<PreviewRequest, BodyRefusal> read_preview(std::string_view kind, std::string_view body);

// The decision bodies: what a usable body gives, nothing when it is absent or unusable.
std::optional<nlohmann::json> read_approve_overrides(std::string_view body);
std::optional<std::string> read_reject_reason(std::string_view body);
struct CompleteRequest {
  bool success = false;  // a bare complete records a failure
  std::optional<nlohmann::json> result;
};
CompleteRequest read_complete(std::string_view body);

}  // namespace ostrel::gateway::proposals

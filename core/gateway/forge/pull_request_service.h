// PullRequestService, answered inside the gateway through the forge adapters.
#pragma once

#include <atomic>
#include <memory>

#include "forge/resolution.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::gateway::forge {

// An adapter failure as a status: its own code (INTERNAL for forge failures) and outermost text.
grpc::Status map_adapter_error(const Error& error);

struct PageWindow {
  uint64_t offset = 0, end = 0;
};
// The page of a list: offset from the cursor (0 when unreadable), size 0 meaning 20; the end
// saturates instead of wrapping.
PageWindow page_window(const gitclient::v1::ListRequest& request);

class PullRequestProxy final : public gitclient::v1::PullRequestService::Service {
 public:
  PullRequestProxy(const ForgeRuntime& runtime, std::shared_ptr<PolicyServiceClient> policy)
      : runtime_(runtime), policy_(std::move(policy)) {}

  grpc::Status Create(grpc::ServerContext*, const gitclient::v1::CreateRequest*,
                      gitclient::v1::CreateResponse*) override;
  grpc::Status List(grpc::ServerContext*, const gitclient::v1::ListRequest*, gitclient::v1::ListResponse*) override;
  grpc::Status View(grpc::ServerContext*, const gitclient::v1::ViewRequest*, gitclient::v1::ViewResponse*) override;
  grpc::Status Comment(grpc::ServerContext*, const gitclient::v1::CommentRequest*,
                       gitclient::v1::CommentResponse*) override;
  grpc::Status Suggest(grpc::ServerContext*, const gitclient::v1::SuggestRequest*,
                       gitclient::v1::SuggestResponse*) override;
  grpc::Status Review(grpc::ServerContext*, const gitclient::v1::ReviewRequest*,
                      gitclient::v1::ReviewResponse*) override;
  grpc::Status Merge(grpc::ServerContext*, const gitclient::v1::MergeRequest*, gitclient::v1::MergeResponse*) override;
  grpc::Status ApplySuggestion(grpc::ServerContext*, const gitclient::v1::ApplySuggestionRequest*,
                               gitclient::v1::ApplySuggestionResponse*) override;

 private:
  const ForgeRuntime& runtime_;
  std::shared_ptr<PolicyServiceClient> policy_;
};

}  // namespace ostrel::gateway::forge

#pragma once
// The DiffService of the diff engine: line diffs and structural diffs of one file. Stateless;
// every request resolves and opens its repository again.
#include "ostrel/proto/gitclient.h"

namespace ostrel::diff_engine::service {

class DiffEngine final : public ::gitclient::v1::DiffService::Service {
 public:
  grpc::Status GetDiff(grpc::ServerContext* context, const ::gitclient::v1::DiffRequest* request,
                       ::gitclient::v1::DiffResponse* reply) override;
  grpc::Status GetSemanticDiff(grpc::ServerContext* context, const ::gitclient::v1::SemanticDiffRequest* request,
                               ::gitclient::v1::SemanticDiffResponse* reply) override;
};

}  // namespace ostrel::diff_engine::service

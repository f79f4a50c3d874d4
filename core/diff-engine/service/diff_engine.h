#pragma once
// The DiffService of the diff engine: line diffs and semantic diffs of one file. Stateless but
// for a count of finished requests; every request resolves and opens its repository again.
#include <atomic>
#include <cstdint>

#include "ostrel/proto/gitclient.h"

namespace ostrel::diff_engine::service {

class DiffEngine final : public ::gitclient::v1::DiffService::Service {
 public:
  grpc::Status GetDiff(grpc::ServerContext* context, const ::gitclient::v1::DiffRequest* request,
                       ::gitclient::v1::DiffResponse* reply) override;
  grpc::Status GetSemanticDiff(grpc::ServerContext* context, const ::gitclient::v1::SemanticDiffRequest* request,
                               ::gitclient::v1::SemanticDiffResponse* reply) override;

  // Requests finished so far (the heap trimmer's sign of activity).
  std::uint64_t finished_requests() const { return finished_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> finished_{0};
};

}  // namespace ostrel::diff_engine::service

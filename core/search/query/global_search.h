// GlobalSearch: one case-insensitive substring query over a registered repository's paths (as
// git lists them: tracked and untracked files that are not ignored), the commits reachable from
// HEAD and its reference names, in that order, up to a limit.
#pragma once

#include <grpcpp/grpcpp.h>

#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/proto/gitclient.h"
#include "query/warm_indexes.h"

namespace ostrel::search::query {

inline constexpr char kNotOpenedText[] = "repository not opened in this session";

// 50 for 0, else at most 500.
std::uint32_t effective_limit(std::uint32_t limit);

// Gathers every result before any is sent; an error discards what was gathered. The paths and
// commits come from `warm`, rebuilt first where the repository has changed.
Result<std::vector<gitclient::v1::SearchResult>> global_search(const gitclient::v1::SearchRequest& request,
                                                               WarmIndexes& warm);

class SearchSvc final : public gitclient::v1::SearchService::Service {
 public:
  // `clock` must outlive the service.
  explicit SearchSvc(const TimeSource& clock) : warm_(clock) {}
  grpc::Status GlobalSearch(grpc::ServerContext* context, const gitclient::v1::SearchRequest* request,
                            grpc::ServerWriter<gitclient::v1::SearchResult>* writer) override;

 private:
  WarmIndexes warm_;
};

}  // namespace ostrel::search::query

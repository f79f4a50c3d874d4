// Start-up of the engine: the channel to the credential service, opened with back-off before
// the engine listens.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <grpcpp/grpcpp.h>

#include "ostrel/common/error.h"

namespace ostrel::ai_engine::engine {

struct RetryPlan {
  int attempts_with_wait = 10;
  std::chrono::milliseconds first_wait{200};
  std::chrono::milliseconds max_wait{5000};
  std::chrono::milliseconds attempt_timeout{2000};
};

// A ready channel (carrying the service token) to the credential service at `address`
// ("http://host:port"), or the start-up error text.
Result<std::shared_ptr<grpc::Channel>> connect_with_retry(std::string_view address, const RetryPlan& plan = {});

}  // namespace ostrel::ai_engine::engine

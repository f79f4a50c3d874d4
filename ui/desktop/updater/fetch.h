// The updater's HTTP GET over the common client: http and https only (https only unless plain HTTP is
// allowed, also across redirects), a connect and a total time limit, and the body's progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::desktop::updater {

struct FetchOptions {
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{30000};
  bool allow_plain_http = false;
};

// Called while a successful (2xx) body arrives: once when it starts, with the announced length
// when there is one, then once per received piece with its length.
struct FetchProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> chunk;
};

struct FetchResponse {
  long status = 0;
  std::string body;
};

// A response of any status, or the transfer's failure (unreachable, timed out, body shorter than
// announced, scheme not allowed) in curl's words.
Result<FetchResponse> http_get(const std::string& url, const FetchOptions& options,
                               const FetchProgress* progress = nullptr);

}  // namespace ostrel::desktop::updater

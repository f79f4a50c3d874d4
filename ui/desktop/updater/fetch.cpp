/*
 * Performs one GET through the common client and turns its outcome into a response or an error.
 * fetch_policy translates the options into the client's limits, and http_get relays body pieces to
 * the caller's progress callbacks during the transfer.
 */
#include "updater/fetch.h"

#include <algorithm>

#include "ostrel/common/http_client.h"
#include "ostrel/common/logging.h"

namespace ostrel::desktop::updater {
namespace {

// Far above any release archive, so that only a hostile reply meets it.
constexpr std::size_t kMaxDownloadBytes = std::size_t{1} << 30;

bool successful(long status) { return status >= 200 && status < 300; }

// Download servers hand releases to their storage hosts: redirects are followed to any origin,
// the request's headers only as far as its own.
http::HttpPolicy fetch_policy(const FetchOptions& options) {
  http::HttpPolicy policy;
  policy.schemes = options.allow_plain_http ? "http,https" : "https";
  policy.max_redirects = 5;
  policy.follow_other_origins = true;
  policy.too_many_redirects_fail = true;
  policy.total_timeout = options.timeout;
  // The connect limit never exceeds the total: 30000 ms gives 10000, and 5000 gives 5000.
  policy.connect_timeout = std::min(options.timeout, std::chrono::milliseconds(10000));
  policy.max_body_bytes = kMaxDownloadBytes;
  policy.user_agent = "Ostrel-Updater";
  policy.system_proxy = true;
  return policy;
}

}  // namespace

Result<FetchResponse> http_get(const std::string& url, const FetchOptions& options, const FetchProgress* progress) {
  http::HttpRequest request;
  request.url = url;
  for (const auto& [name, value] : options.headers) request.headers.push_back(name + ": " + value);
  bool started = false;
  if (progress) {
    // The lambda refers to locals of http_get, so it must not be called after this function
    // returns. Pieces of a reply outside 2xx are ignored, so an error page does not count as
    // progress.
    request.on_body = [&](long status, std::optional<std::uint64_t> length, std::size_t piece) {
      if (!successful(status)) return;
      if (!started) {
        started = true;
        if (progress->started) progress->started(length);
      }
      if (progress->chunk) progress->chunk(piece);
    };
  }
  auto outcome = http::send(request, fetch_policy(options));
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome))
    return Error{ErrorCode::kUnavailable, "request to " + redact_url(url) + " failed: " + failure->text};
  auto& response = std::get<http::HttpResponse>(outcome);
  FetchResponse out;
  out.status = response.status;
  // A successful reply with an empty body may bring no piece, so the start is reported here with
  // length 0.
  if (progress && successful(out.status) && !started && progress->started) progress->started(0);
  out.body = std::move(response.body);
  return out;
}

}  // namespace ostrel::desktop::updater

/*
 * Fetches an image over HTTP and hands its bytes to the page as a JSON array of numbers. The
 * address is checked first, then the request runs under a fixed policy, and the response must pass
 * the status test and the content type test in that order. Each refusal answers its own error and
 * ends the command, so the page never gets a partial image.
 */
#include "commands/security/avatar.h"

#include "commands/agents/proposal_bridge.h"
#include "commands/answer.h"
#include "commands/http_status.h"
#include "ostrel/common/http_client.h"

namespace ostrel::desktop::commands::security {

namespace {

// Redirects only to https (a plain-http hop could be rewritten by anyone on the way), to any host:
// the request carries nothing of the user's.
http::HttpPolicy avatar_policy() {
  http::HttpPolicy policy;
  policy.redirect_schemes = "https";
  policy.max_redirects = 10;
  policy.follow_other_origins = true;
  policy.too_many_redirects_fail = true;
  // The connection limit equals the total limit, so time spent connecting is taken from the same
  // 30 seconds as the download.
  policy.connect_timeout = std::chrono::seconds(30);
  policy.total_timeout = std::chrono::seconds(30);
  policy.max_body_bytes = kMaxAvatarBytes;
  policy.system_proxy = true;
  return policy;
}

}  // namespace

void get_avatar(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(url, args.text("url"), req);
  if (url->size() < 4 || url->compare(0, 4, "http") != 0)
    return req.responder.fail(invalid_argument_failure("Invalid URL"));
  auto outcome = http::send(http::HttpRequest{"GET", *url, {"Accept: */*"}, {}}, avatar_policy());
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome)) {
    // Told apart from the other failures because trying again would not help; the rest, such as a
    // timeout or too many redirects, count as unavailable.
    if (failure->kind == http::FailureKind::kTooLarge)
      return req.responder.fail(failure_of(ErrorCode::kResourceExhausted, "Avatar too large"));
    return req.responder.fail(failure_of(ErrorCode::kUnavailable, "Network error: " + failure->text));
  }
  const http::HttpResponse& response = std::get<http::HttpResponse>(outcome);
  if (response.status < 200 || response.status > 299)
    return req.responder.fail(
        failure_of(http_status_code(static_cast<int>(response.status)),
                   "HTTP error: " + agents::status_with_reason(static_cast<int>(response.status))));
  // Tested after the status, so a 404 with an HTML page is reported as an HTTP error and not as a
  // wrong type.
  if (!response.content_type.starts_with("image/"))
    return req.responder.fail(
        failure_of(ErrorCode::kFailedPrecondition,
                   "Avatar is not an image: " +
                       (response.content_type.empty() ? std::string("no content type") : response.content_type)));
  Json out = Json::array();
  // The unsigned type matters: a byte 0xFF must become 255, where a signed char would give -1.
  for (unsigned char b : response.body) out.push_back(b);
  req.responder.ok(std::move(out));
}

}  // namespace ostrel::desktop::commands::security

#include "chat/http_client.h"

#include "ostrel/common/http_client.h"
#include "ostrel/common/text.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::chat {
namespace {

constexpr int kMaxRedirects = 5;

std::string fail(const std::string& url, const std::string& what) {
  return "AI API call failed: error sending request for url (" + providers::url_for_log(url) + "): " + what;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {}

Result<HttpReply> HttpClient::send(const HttpRequest& request) const {
  http::HttpRequest exchange{request.method == "POST" ? "POST" : "GET", request.url, {}, request.body};
  for (const auto& h : request.headers) {
    // libcurl drops "Name:" with nothing after it; "Name;" sends the header with an empty value.
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    if (line.find_first_of("\r\n") != std::string::npos)
      return internal_error(fail(request.url, "a header value holds a line break"));
    exchange.headers.push_back(std::move(line));
  }
  // An empty Expect keeps small bodies in one exchange.
  exchange.headers.push_back("Expect:");
  http::HttpPolicy policy;
  policy.max_redirects = kMaxRedirects;
  policy.connect_timeout = options_.connect_timeout;
  policy.total_timeout = request.total_timeout.count() > 0 ? request.total_timeout : options_.request_timeout;
  policy.max_body_bytes = options_.max_reply_bytes;
  // The process's environment decides on a proxy, as it always has for the engine.
  policy.system_proxy = true;
  auto outcome = http::send(exchange, policy);
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome))
    return internal_error(
        fail(failure->url, failure->kind == http::FailureKind::kInvalidUrl ? "invalid request URL" : failure->text));
  http::HttpResponse& response = std::get<http::HttpResponse>(outcome);
  if (response.redirect == http::Redirect::kOtherOrigin)
    return internal_error(
        fail(request.url, "redirect to another origin refused (" + providers::url_for_log(response.location) + ")"));
  if (response.redirect == http::Redirect::kTooMany) return internal_error(fail(request.url, "too many redirects"));
  HttpReply reply;
  reply.status = response.status;
  reply.reason =
      response.reason.empty() ? std::string(http::reason_phrase(response.status)) : std::move(response.reason);
  reply.content_type = std::move(response.content_type);
  reply.body = std::move(response.body);
  return reply;
}

std::string_view utf8_prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // Step back over continuation bytes so the cut lands on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace ostrel::ai_engine::chat

#include "chat/http_client.h"

#include <curl/curl.h>

#include <memory>

#include "ostrel/common/text.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::chat {
namespace {

constexpr int kMaxRedirects = 5;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t write_body(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Keeps the reason phrase of the last status line (a redirect or 100 reply has its own).
size_t read_header(char* data, size_t size, size_t n, void* user) {
  std::string_view line(data, size * n);
  auto* reply = static_cast<HttpReply*>(user);
  if (line.rfind("HTTP/", 0) == 0) {
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    reply->reason = second == std::string_view::npos ? "" : std::string(trim_ascii_white_space(line.substr(second + 1)));
  }
  return size * n;
}

std::string fail(const std::string& url, const std::string& what) {
  return "AI API call failed: error sending request for url (" + providers::url_for_log(url) + "): " + what;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {}

Result<HttpReply> HttpClient::send(const HttpRequest& request) const {
  std::string url = request.url;
  const std::string origin = providers::url_origin(url);
  for (int hop = 0;; ++hop) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return internal_error(fail(url, "the HTTP client could not be created"));
    CURL* c = curl.get();
    HttpReply reply;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& h : request.headers) {
      // libcurl drops "Name:" with nothing after it; "Name;" sends the header with an empty value.
      std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      if (line.find_first_of("\r\n") != std::string::npos)
        return internal_error(fail(url, "a header value holds a line break"));
      headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    // An empty Expect keeps small bodies in one exchange.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(
        (request.total_timeout.count() > 0 ? request.total_timeout : options_.request_timeout).count()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    if (request.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) return internal_error(fail(url, curl_easy_strerror(rc)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* ct = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) reply.content_type = ct;
    const char* location = nullptr;
    if (reply.status >= 300 && reply.status < 400 &&
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      std::string next = location;
      if (providers::url_origin(next) != origin)
        return internal_error(fail(url, "redirect to another origin refused (" + providers::url_for_log(next) + ")"));
      if (hop >= kMaxRedirects) return internal_error(fail(url, "too many redirects"));
      url = next;
      continue;
    }
    if (reply.reason.empty()) reply.reason = standard_reason_phrase(reply.status);
    return reply;
  }
}

std::string standard_reason_phrase(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
  }
}

std::string_view utf8_prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // Step back over continuation bytes so the cut lands on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace ostrel::ai_engine::chat

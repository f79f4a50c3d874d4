// The engine's rules for outgoing HTTP (the exchange itself is ostrel/common/http_client.h):
// http and https only, time and size limits on every request, and redirects followed only within
// the origin the request was meant for, so a key header never travels to another host.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "ostrel/common/error.h"
#include "providers/catalogue.h"

namespace ostrel::ai_engine::chat {

struct HttpRequest {
  std::string method = "POST";
  std::string url;
  std::vector<providers::Header> headers;
  std::string body;  // sent for POST
  // Zero: the client's request limit.
  std::chrono::milliseconds total_timeout{0};
};

struct HttpReply {
  long status = 0;
  std::string reason;  // reason phrase of the status line; may be empty (HTTP/2)
  std::string content_type;
  std::string body;
};

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds request_timeout{std::chrono::minutes(2)};
  // A reply beyond this fails the call; a model's answer or list is far smaller.
  std::size_t max_reply_bytes = 8u << 20;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  // The exchange's failure text (connection, TLS, time-out, refused redirect) as the error
  // message; the URL in it is shown without query or user-info.
  Result<HttpReply> send(const HttpRequest& request) const;

 private:
  HttpClientOptions options_;
};

// The longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, size_t limit);

}  // namespace ostrel::ai_engine::chat

#include "commands/security/avatar.h"

#include <curl/curl.h>

#include <memory>

#include "commands/agents/proposal_bridge.h"
#include "commands/answer.h"

namespace ostrel::desktop::commands::security {

namespace {

struct Download {
  std::string body;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  std::size_t n = size * count;
  if (d->body.size() + n > kMaxAvatarBytes) {
    d->too_large = true;
    return 0;  // stops the transfer
  }
  d->body.append(data, n);
  return n;
}

}  // namespace

void get_avatar(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(url, args.text("url"), req);
  if (url->size() < 4 || url->compare(0, 4, "http") != 0) return req.responder.fail("Invalid URL");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return req.responder.fail("Network error: could not start the HTTP client");
  Download d;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, "Accept: */*"),
                                                                      curl_slist_free_all);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url->c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may only lead to https: a plain-http hop could be rewritten by anyone on the way.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &d);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAvatarBytes));
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (d.too_large || rc == CURLE_FILESIZE_EXCEEDED) return req.responder.fail("Avatar too large");
  if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR) return req.responder.fail(std::string("Network error: ") + curl_easy_strerror(rc));
  if (status < 200 || status > 299)
    return req.responder.fail("HTTP error: " + agents::status_with_reason(static_cast<int>(status)));
  if (rc != CURLE_OK) return req.responder.fail(std::string("Bytes error: ") + curl_easy_strerror(rc));
  char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  if (!type || std::string_view(type).substr(0, 6) != "image/")
    return req.responder.fail("Avatar is not an image: " + std::string(type ? type : "no content type"));
  Json out = Json::array();
  for (unsigned char b : d.body) out.push_back(b);
  req.responder.ok(std::move(out));
}

}  // namespace ostrel::desktop::commands::security

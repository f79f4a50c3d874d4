#include "updater/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "ostrel/common/logging.h"

namespace ostrel::desktop::updater {
namespace {

struct FetchTransfer {
  CURL* curl = nullptr;
  std::string body;
  const FetchProgress* progress = nullptr;
  bool started = false;
};

bool successful(long status) { return status >= 200 && status < 300; }

size_t fetch_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<FetchTransfer*>(user);
  size_t n = size * count;
  t->body.append(data, n);
  if (t->progress) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (successful(status)) {
      if (!t->started) {
        t->started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t->progress->started)
          t->progress->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
      }
      if (t->progress->chunk) t->progress->chunk(n);
    }
  }
  return n;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<FetchResponse> http_get(const std::string& url, const FetchOptions& options, const FetchProgress* progress) {
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return internal_error("unable to start an HTTP transfer");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : options.headers) {
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) return internal_error("unable to build the request headers");
    headers.release();
    headers.reset(next);
  }
  FetchTransfer t;
  t.curl = curl.get();
  t.progress = progress;
  const char* protocols = options.allow_plain_http ? "http,https" : "https";
  long total_ms = static_cast<long>(options.timeout.count());
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_ms);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(total_ms, 10000L));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Ostrel-Updater");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, fetch_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK)
    return Error{ErrorCode::kUnavailable, "request to " + redact_url(url) + " failed: " + curl_easy_strerror(rc)};
  FetchResponse out;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  if (progress && successful(out.status) && !t.started && progress->started) progress->started(0);
  out.body = std::move(t.body);
  return out;
}

}  // namespace ostrel::desktop::updater

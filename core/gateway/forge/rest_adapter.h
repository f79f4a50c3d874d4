// What the five REST adapters share: the parsed API base, request addresses below it with the pin
// check, one GET step with its three failure texts and the adapter's fixed request headers, the
// forge's public host, and the narrowing of a fetched pull list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "forge/adapter.h"
#include "ostrel/common/http_client.h"
#include "trust/pin_enforcer.h"

namespace ostrel::gateway::forge {

using http::HttpResponse;

// Knobs the shipped gateway leaves at their defaults; only tests set the CA file and host map.
struct HttpOptions {
  std::string extra_ca_file;            // replaces the CA store (test CAs)
  std::vector<std::string> connect_to;  // "host:port:addr:port" entries: a name reached at a test address
  long connect_timeout_ms = 10000;
  long request_timeout_ms = 60000;
  // A reply body beyond this fails the step: a page of a forge's list is far smaller.
  std::size_t max_reply_bytes = 8u << 20;
};

// What every adapter constructor receives besides its credentials.
struct ForgeContext {
  std::shared_ptr<const trust::TrustEnforcer> trust;
  HttpOptions http;  // defaults in the shipped gateway
};

struct ApiBase {
  std::string origin;  // scheme://host[:port]
  std::string path;    // begins with "/"
  std::string host;    // normalised
};

// Parses an absolute http(s) URL; failure is `context` (e.g. "parsing GITHUB_API_BASE").
Result<ApiBase> parse_api_base(const std::string& text, const std::string& context);
// The same for the configured base or `fallback`, a "/" appended first so that the base reads as
// a folder.
Result<ApiBase> parse_api_folder(const std::optional<std::string>& configured, const char* fallback,
                                 const std::string& context);

// The three texts of one request step: not sent / status 400-599 / body unreadable.
struct StepTexts {
  std::string requesting, status, decoding;
};

// Thrown by the record readers below; caught by the step that decodes.
struct DecodeFailure {
  std::string text;
};

// Record readers: a missing required key, a wrong type or an out-of-range number throws.
namespace read {
const nlohmann::json& object(const nlohmann::json& v);
const nlohmann::json& array(const nlohmann::json& v);
const nlohmann::json* optional(const nlohmann::json& obj, const char* key);  // null counts as absent
const nlohmann::json& required(const nlohmann::json& obj, const char* key);
std::string text(const nlohmann::json& v);
uint64_t u64(const nlohmann::json& v);
int64_t i64(const nlohmann::json& v);
int32_t i32(const nlohmann::json& v);
bool boolean(const nlohmann::json& v);
std::string req_text(const nlohmann::json& obj, const char* key);
std::optional<std::string> opt_text(const nlohmann::json& obj, const char* key);
uint64_t opt_u64(const nlohmann::json& obj, const char* key);
bool opt_bool(const nlohmann::json& obj, const char* key);
}  // namespace read

// A pull request as read from a forge, with what the state filter asks of it.
struct FetchedPull {
  v1::PullRequestDetail detail;
  bool open = false, closed = false, merged = false, draft = false;
};

// A pull request's id (its number, the forge as hint, the "origin" remote), its repository and
// its forge.
void set_pull_identity(v1::PullRequestSummary& summary, v1::Forge forge, uint64_t number, const std::string& repo);

// The pulls that pass the state filter and whose title or author contains `query` (case
// ignored), newest first.
std::vector<v1::PullRequestDetail> select_pulls(std::vector<FetchedPull> pulls, int32_t state_filter,
                                                const std::string& query);

class RestAdapter : public ForgeAdapter {
 public:
  bool serves_host(const std::string& host) const override;
  const ApiBase& api_base() const { return base_; }

  // The request URL for `path` (an optional "?query" kept) below the base, after the pin check.
  Result<std::string> api(std::string_view path) const;

 protected:
  // `headers` go with every request: the forge's media type and version, and its credential.
  RestAdapter(ApiBase base, ForgeContext context, std::string public_host, std::vector<std::string> headers);

  // GET `path` below the base with the adapter's headers; a response below 400 is answered.
  Result<HttpResponse> fetch(std::string_view path, const StepTexts& texts) const;
  // The same, its body decoded strictly (no repeated keys) and handed to `read`.
  template <class T, class Read>
  Result<T> fetch_json(std::string_view path, const StepTexts& texts, Read&& read) const {
    Result<HttpResponse> response = fetch(path, texts);
    if (!response.ok()) return std::move(response).error();
    return decode_json<T>(response->body, texts.decoding, read);
  }
  // GET one page of pull requests, read each entry of the array at `list_key` (the body itself
  // when null) with `read_pull`, and answer select_pulls of them.
  template <class ReadPull>
  PullListResult fetch_pulls(std::string_view path, const StepTexts& texts, const char* list_key, ReadPull&& read_pull,
                             int32_t state_filter, const std::string& query) const {
    auto pulls = fetch_json<std::vector<FetchedPull>>(path, texts, [&](const nlohmann::json& j) {
      std::vector<FetchedPull> out;
      for (const auto& item : read::array(list_key ? read::required(j, list_key) : j)) out.push_back(read_pull(item));
      return out;
    });
    if (!pulls.ok()) return std::move(pulls).error();
    return select_pulls(std::move(*pulls), state_filter, query);
  }

  template <class T, class Read>
  static Result<T> decode_json(const std::string& body, const std::string& decoding, Read&& read) {
    Result<nlohmann::json> doc = parse_json(body);
    if (!doc.ok()) return adapter_error(decoding_problem(decoding, doc.error()));
    try {
      return read(*doc);
    } catch (const DecodeFailure&) { return adapter_error(decoding); }
  }
  static Result<nlohmann::json> parse_json(const std::string& body);
  // The decoding text, with the reader's words when the reply was nested too deep to read.
  static std::string decoding_problem(const std::string& decoding, const Error& error);

 private:
  ApiBase base_;
  ForgeContext context_;
  http::HttpPolicy policy_;
  std::string public_host_;
  std::vector<std::string> headers_;
};

// `adapter`, or the pin check's refusal of its own base: a refused host fails at creation.
template <class Adapter>
Result<std::shared_ptr<Adapter>> pin_checked(std::shared_ptr<Adapter> adapter) {
  if (Result<std::string> checked = adapter->api(""); !checked.ok()) return std::move(checked).error();
  return adapter;
}

// Refuses a credential that could break a header line.
Result<> check_secret(const std::optional<std::string>& secret, const std::string& what);

// "owner/name" split at the first "/"; `refusal` when there is none.
Result<std::pair<std::string, std::string>> split_two(const std::string& repo, const std::string& refusal);
// "repos/<owner>/<name>", each part path-encoded.
std::string repos_path(const std::pair<std::string, std::string>& owner_name);

uint32_t saturate_u32(uint64_t v);

}  // namespace ostrel::gateway::forge

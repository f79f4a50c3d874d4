/*
 * Carries a forge request from a configured base URL to decoded records. An adapter is built from
 * a parsed ApiBase and a ForgeContext, from which one HTTP policy is derived and kept for its
 * lifetime. For each step, fetch has api build the address and pass the pin check, sends the GET,
 * and turns failures into the step's own texts; the body is then parsed strictly and walked by the
 * read functions, whose DecodeFailure is caught in decode_json. Pull lists end in select_pulls,
 * which filters and orders what was fetched.
 */
#include "forge/rest_adapter.h"

#include <algorithm>
#include <limits>
#include <variant>

#include "forge/forge_text.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::gateway::forge {

// Scheme and host end up in two forms: origin is what requests are sent to, with the port kept if
// one was given, while host is the normalised name that serves_host compares. The URL parser is
// told to accept any scheme, so the http/https test here is what keeps others out. The caller's
// context is the whole error text; the parser's reason is dropped.
Result<ApiBase> parse_api_base(const std::string& text, const std::string& context) {
  auto parsed = http::parse_url(text, /*any_scheme=*/true);
  auto* url = std::get_if<http::UrlParts>(&parsed);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return adapter_error(context);
  ApiBase base;
  base.origin = url->scheme + "://" + ascii_lower(url->host) + (url->port.empty() ? "" : ":" + url->port);
  base.path = url->path;
  base.host = normalize_forge_host(url->host);
  return base;
}

Result<ApiBase> parse_api_folder(const std::optional<std::string>& configured, const char* fallback,
                                 const std::string& context) {
  std::string text = configured.value_or(fallback);
  if (text.empty() || text.back() != '/') text += '/';
  return parse_api_base(text, context);
}

namespace {

// The forges' rules: http and https, time and size limits, the gateway's trust settings, redirects
// only within the request's origin (headers such as PRIVATE-TOKEN would travel to any host a
// redirect names), and the certificate pin checked in the request's own handshake (the probe
// before it runs on another connection).
http::HttpPolicy forge_policy(const ForgeContext& context) {
  http::HttpPolicy policy;
  policy.max_redirects = 5;
  policy.connect_timeout = std::chrono::milliseconds(context.http.connect_timeout_ms);
  policy.total_timeout = std::chrono::milliseconds(context.http.request_timeout_ms);
  policy.max_body_bytes = context.http.max_reply_bytes;
  policy.user_agent = "Ostrel-Gateway/0.1 (+https://ostrel.dev)";
  policy.connect_to = context.http.connect_to;
  if (context.trust) {
    const formats::TrustSettings& s = context.trust->settings();
    policy.verify_peer = !s.disable_cert_validation;
    if (s.ca_bundle_path) policy.ca_file = *s.ca_bundle_path;
    policy.proxy = s.proxy_url;
    policy.system_proxy = s.use_system_proxy;
    // Both pin callbacks hold their own shared_ptr copy, so the enforcer lives as long as any copy
    // of this policy, whatever happens to the context it came from.
    std::shared_ptr<const trust::TrustEnforcer> trust = context.trust;
    policy.pins = http::PinRule{
        [trust](const std::string& host, std::uint16_t port) { return trust->has_pins_for(host, port); },
        [trust](const std::string& host, std::uint16_t port, const std::string& sha256) -> std::optional<std::string> {
          if (auto refusal = trust->check_presented_leaf(host, port, sha256)) return refusal->text;
          return std::nullopt;
        }};
  }
  // Must stay after the trust block: a CA file set here replaces the bundle path taken from the
  // trust settings.
  if (!context.http.extra_ca_file.empty()) policy.ca_file = context.http.extra_ca_file;
  return policy;
}

}  // namespace

// policy_ is built from the member context_, not from the parameter, which has been moved from by
// then. This relies on context_ being declared before policy_ in the class, since members are
// initialised in declaration order.
RestAdapter::RestAdapter(ApiBase base, ForgeContext context, std::string public_host, std::vector<std::string> headers)
    : base_(std::move(base)),
      context_(std::move(context)),
      policy_(forge_policy(context_)),
      public_host_(std::move(public_host)),
      headers_(std::move(headers)) {}

// Both comparisons are exact and base_.host is normalised, so the caller has to pass a host in
// that same form.
bool RestAdapter::serves_host(const std::string& host) const { return host == public_host_ || host == base_.host; }

Result<std::string> RestAdapter::api(std::string_view path) const {
  std::string_view query;
  if (auto q = path.find('?'); q != std::string_view::npos) {
    query = path.substr(q);
    path = path.substr(0, q);
  }
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string url = base_.origin + base_.path;
  if (url.empty() || url.back() != '/') url += '/';
  url.append(path);
  url.append(query);
  // The finished URL is checked before it is handed out, so a refusal stops fetch before anything
  // is sent. Without trust settings there is no check.
  if (context_.trust) {
    if (auto refusal = context_.trust->enforce_url(url)) return adapter_error(refusal->text);
  }
  return url;
}

Result<HttpResponse> RestAdapter::fetch(std::string_view path, const StepTexts& texts) const {
  Result<std::string> url = api(path);
  if (!url.ok()) return std::move(url).error();
  auto outcome = http::send(http::HttpRequest{"GET", *url, headers_, {}}, policy_);
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome)) {
    // A pin refusal is passed on in its own words and an oversized body adds its detail to the
    // step's text; other transport failures give the step's text alone.
    if (failure->kind == http::FailureKind::kPin) return adapter_error(failure->text);
    if (failure->kind == http::FailureKind::kTooLarge) return adapter_error(texts.requesting + ": " + failure->text);
    return adapter_error(texts.requesting);
  }
  HttpResponse& response = std::get<HttpResponse>(outcome);
  // A redirect answered unfollowed (to another origin, one too many, or without a target).
  const bool unfollowed = response.redirect != http::Redirect::kNone ||
                          (response.status >= 300 && response.status <= 399 && response.status != 304);
  // Without the redirect test a 302 that was not followed would pass as a success, and its body
  // would go to the decoder. A 304 with no redirect recorded still counts as an answer.
  if (response.status >= 400 || unfollowed) return adapter_error(texts.status);
  return std::move(response);
}

Result<nlohmann::json> RestAdapter::parse_json(const std::string& body) { return json::parse_strict(body); }

// Recognises the case by the opening words of the reader's message, so a change to that wording
// would silently drop the detail. Other parse errors are reduced to the step's decoding text.
std::string RestAdapter::decoding_problem(const std::string& decoding, const Error& error) {
  if (error.message.starts_with("nesting deeper than")) return decoding + ": " + error.message;
  return decoding;
}

// An absent secret passes. The message names the credential through `what` and leaves its value
// out, so the value does not reach logs or replies this way.
Result<> check_secret(const std::optional<std::string>& secret, const std::string& what) {
  if (secret && has_header_breaking_bytes(*secret))
    return invalid_argument(what + " holds a line break or NUL and cannot be sent");
  return success();
}

namespace read {

// Being noreturn lets the number readers end in a call to fail without a return after it.
[[noreturn]] void fail(const char* why) { throw DecodeFailure{why}; }

const nlohmann::json& object(const nlohmann::json& v) {
  if (!v.is_object()) fail("expected an object");
  return v;
}
const nlohmann::json& array(const nlohmann::json& v) {
  if (!v.is_array()) fail("expected an array");
  return v;
}
// The pointer refers into obj, so it is valid only while that document lives and is unchanged. A
// value that is not an object throws rather than counting as a missing key.
const nlohmann::json* optional(const nlohmann::json& obj, const char* key) {
  auto it = object(obj).find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}
const nlohmann::json& required(const nlohmann::json& obj, const char* key) {
  auto it = object(obj).find(key);
  if (it == obj.end() || it->is_null()) fail("missing key");
  return *it;
}
std::string text(const nlohmann::json& v) {
  if (!v.is_string()) fail("expected a string");
  return v.get<std::string>();
}
uint64_t u64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // Covers a non-negative number that the JSON value holds as signed. Fractions fail both tests,
  // so 1.0 is refused as well as 1.5.
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  fail("expected an unsigned integer");
}
int64_t i64(const nlohmann::json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  // An unsigned value fits up to 9223372036854775807; one more is refused, where a bare cast would
  // turn it negative.
  if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(v.get<uint64_t>());
  fail("expected an integer");
}
int32_t i32(const nlohmann::json& v) {
  int64_t n = i64(v);
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) fail("out of range");
  return static_cast<int32_t>(n);
}
bool boolean(const nlohmann::json& v) {
  if (!v.is_boolean()) fail("expected a boolean");
  return v.get<bool>();
}
std::string req_text(const nlohmann::json& obj, const char* key) { return text(required(obj, key)); }
std::optional<std::string> opt_text(const nlohmann::json& obj, const char* key) {
  const nlohmann::json* v = optional(obj, key);
  if (!v) return std::nullopt;
  return text(*v);
}
// Absent and null both read as 0, so the caller cannot tell them from a real zero. A key that is
// present with the wrong type still throws.
uint64_t opt_u64(const nlohmann::json& obj, const char* key) {
  const nlohmann::json* v = optional(obj, key);
  return v ? u64(*v) : 0;
}
bool opt_bool(const nlohmann::json& obj, const char* key) {
  const nlohmann::json* v = optional(obj, key);
  return v ? boolean(*v) : false;
}

}  // namespace read

// Later slashes stay in the second part: "group/sub/app" gives "group" and "sub/app".
Result<std::pair<std::string, std::string>> split_two(const std::string& repo, const std::string& refusal) {
  auto slash = repo.find('/');
  if (slash == std::string::npos) return adapter_error(refusal);
  return std::pair{repo.substr(0, slash), repo.substr(slash + 1)};
}

std::string repos_path(const std::pair<std::string, std::string>& owner_name) {
  return "repos/" + percent_encode_segment(owner_name.first, SegmentDots::kept) + "/" +
         percent_encode_segment(owner_name.second, SegmentDots::kept);
}

namespace {

// Newest first: stable ascending sort by update time, then the whole list reversed.
void sort_newest_first(std::vector<v1::PullRequestDetail>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.summary().updated_unix() < b.summary().updated_unix();
  });
  // Reversing also flips ties. Update times A=5, B=9, C=5 sort to A, C, B and come out as B, C, A,
  // so among equal times the later fetched entry leads.
  std::reverse(list.begin(), list.end());
}

// Title or author contains the already lower-cased query (an empty query matches).
bool matches_query(const std::string& q, const std::string& title, const std::string& author) {
  return q.empty() || lower_unicode(title).find(q) != std::string::npos ||
         lower_unicode(author).find(q) != std::string::npos;
}

// The state filter applied after the fetch, one table for every forge: OPEN open and unmerged,
// DRAFT any draft, MERGED merged, CLOSED closed and unmerged, anything else all.
bool state_passes(int32_t filter, const FetchedPull& p) {
  switch (filter) {
    case 1: return p.open && !p.merged;
    case 2: return p.draft;
    case 3: return p.merged;
    // The merged test matters for pulls flagged both closed and merged: they pass filter 3 and not
    // filter 4.
    case 4: return p.closed && !p.merged;
    default: return true;
  }
}

}  // namespace

void set_pull_identity(v1::PullRequestSummary& summary, v1::Forge forge, uint64_t number, const std::string& repo) {
  summary.mutable_id()->set_value(std::to_string(number));
  summary.mutable_id()->set_forge_hint(forge);
  summary.mutable_id()->set_remote("origin");
  summary.mutable_repo_id()->set_value(repo);
  summary.set_forge(forge);
}

// Works on the pulls it is handed, which for fetch_pulls is one page, so the result can be shorter
// than the page while further matches lie on other pages. Each detail is tested before it is moved
// out, and sorting comes last so that dropped entries are not sorted.
std::vector<v1::PullRequestDetail> select_pulls(std::vector<FetchedPull> pulls, int32_t state_filter,
                                                const std::string& query) {
  std::string q = lower_unicode(query);
  std::vector<v1::PullRequestDetail> out;
  for (auto& p : pulls)
    if (state_passes(state_filter, p) && matches_query(q, p.detail.summary().title(), p.detail.summary().author()))
      out.push_back(std::move(p.detail));
  sort_newest_first(out);
  return out;
}

// 4294967296 becomes 4294967295, where a plain cast would wrap it to 0.
uint32_t saturate_u32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace ostrel::gateway::forge

/*
 * Reads pull requests, their changed files and commit statuses from Gitea. The pull request
 * queries go from a checked repository id to a path and then through the fetch helpers of
 * `RestAdapter` to a JSON reader. Commit statuses take a longer way: the raw response is fetched,
 * `body_text` turns it into UTF-8 by its byte order mark or declared charset, and only then is it
 * decoded as JSON.
 */
#include "forge/gitea/gitea_adapter.h"

#include "forge/forge_text.h"
#include "forge/pull_record.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::gateway::forge::gitea {
namespace {

constexpr const char* kDefaultBase = "https://gitea.com/api/v1/";

// Gitea's pull record: a "merged" flag, states in any case, and no draft state of its own.
FetchedPull read_pull(const nlohmann::json& j, const std::string& repo) {
  PullRecord record = read_pull_record(j);
  bool merged = read::opt_bool(j, "merged");
  std::string lowered = lower_unicode(record.state);
  // The merged flag is tested first because a merged pull request may also report the state
  // "closed"; it then maps to 3, not 4.
  int32_t mapped = merged ? 3 : lowered == "open" ? 1 : lowered == "closed" ? 4 : 0;
  FetchedPull p = fetched_pull(record, v1::Forge(5), v1::PullRequestState(mapped), repo, record.comments);
  p.open = ascii_iequals(record.state, "open");
  // These flags may overlap, unlike the mapped state: a pull request with state "closed" and the
  // merged flag set has both `closed` and `merged` true.
  p.closed = ascii_iequals(record.state, "closed");
  p.merged = merged;
  return p;
}

// Malformed input never fails but yields U+FFFD in its place. The mark at the start, if there was
// one, must already be removed, as it would be converted like any other character.
std::string utf16_to_utf8(std::string_view bytes, bool little) {
  std::string out;
  auto unit = [&](size_t i) {
    // Going through unsigned char stops bytes from 0x80 up being sign-extended and spoiling the
    // other half of the unit.
    unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(little ? (a | (b << 8)) : ((a << 8) | b));
  };
  auto put = [&](char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate is joined only when a complete second unit follows, hence the test on `i +
    // 3`.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as the four bytes
        // F0 9F 98 80.
        put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low half; the loop's own step skips the high one.
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner is replaced alone, and the unit after it is read afresh on
    // the next pass.
    put(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
  }
  // An odd length leaves one byte that cannot form a unit.
  if (i < bytes.size()) put(0xFFFD);
  return out;
}

Result<std::pair<std::string, std::string>> split_repo(const std::string& repo) {
  return split_two(repo, "Gitea repo_id must be in the form owner/name");
}

std::vector<std::string> request_headers(const std::optional<std::string>& token) {
  // Without a token the adapter works unsigned; that is not an error.
  if (!token) return {};
  return {"Authorization: token " + *token};
}

}  // namespace

// A byte order mark wins over the declared charset and is removed. Without either, or with a
// charset not handled here, the bytes are read as UTF-8 with invalid parts replaced.
std::string body_text(const std::string& body, const std::string& content_type) {
  std::string_view b(body);
  if (b.starts_with("\xEF\xBB\xBF")) return lossy_utf8(b.substr(3));
  if (b.starts_with("\xFF\xFE")) return utf16_to_utf8(b.substr(2), true);
  if (b.starts_with("\xFE\xFF")) return utf16_to_utf8(b.substr(2), false);
  std::string ct = ascii_lower(content_type);
  auto at = ct.find("charset=");
  if (at != std::string::npos) {
    std::string cs = ct.substr(at + 8);
    // Cuts off later parameters, then the quotes: `charset="UTF-16LE"; x=1` has been lower-cased
    // and ends as utf-16le. If the closing quote is missing, the rest of the text is kept.
    cs = cs.substr(0, cs.find_first_of("; "));
    if (!cs.empty() && cs.front() == '"') cs = cs.substr(1, cs.find('"', 1) - 1);
    if (cs == "utf-16le") return utf16_to_utf8(b, true);
    // Plain "utf-16" gets here only without a mark, and is then read as big-endian.
    if (cs == "utf-16be" || cs == "utf-16") return utf16_to_utf8(b, false);
  }
  return lossy_utf8(b);
}

// Letter case is ignored, so "SUCCESS" gives 3. "failure" and "error" share 4, and an unknown word
// gives 0 instead of failing the whole list.
int32_t map_ci_state(const std::string& status) {
  std::string s = lower_unicode(status);
  if (s == "pending") return 1;
  if (s == "running" || s == "in_progress") return 2;
  if (s == "success") return 3;
  if (s == "failure" || s == "error") return 4;
  if (s == "skipped") return 5;
  if (s == "warning") return 6;
  if (s == "canceled" || s == "cancelled") return 7;
  return 0;
}

Result<std::shared_ptr<GiteaAdapter>> GiteaAdapter::create(std::optional<std::string> token,
                                                           std::optional<std::string> api_base, ForgeContext context) {
  // Runs before the token is placed in the authorization header by the constructor.
  if (Result<> ok = check_secret(token, "Gitea token"); !ok.ok()) return std::move(ok).error();
  Result<ApiBase> base = parse_api_folder(api_base, kDefaultBase, "parsing GITEA_API_BASE");
  if (!base.ok()) return std::move(base).error();
  return pin_checked(std::make_shared<GiteaAdapter>(std::move(*base), token, std::move(context)));
}

GiteaAdapter::GiteaAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "gitea.com", request_headers(token)) {}

PullListResult GiteaAdapter::list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                                int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // All states are requested so that `state_filter` has closed and merged entries to choose from.
  // The null key fits Gitea's answer, a bare array instead of an object around it.
  return fetch_pulls(
      repos_path(*parts) + "/pulls?state=all&limit=50",
      {"requesting Gitea pull request list", "Gitea pull request list error", "decoding Gitea pull request list"},
      /*list_key=*/nullptr, [&](const nlohmann::json& j) { return read_pull(j, repo); }, state_filter, query);
}

// Makes two requests, the pull request and then its files. If the second fails, the whole call
// fails, so a caller never takes a missing file list for an empty one.
PullDetailResult GiteaAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("pull request id must be numeric for Gitea adapter");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path = repos_path(*parts) + "/pulls/" + std::to_string(*number);
  auto pull = fetch_json<FetchedPull>(
      path, {"requesting Gitea pull request", "Gitea pull request error", "decoding Gitea pull request"},
      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  auto files = fetch_json<std::vector<v1::PullRequestFile>>(
      path + "/files?limit=100",
      {"requesting Gitea pull request files", "Gitea pull request files error", "decoding Gitea pull request files"},
      [](const nlohmann::json& j) {
        using namespace read;
        std::vector<v1::PullRequestFile> out;
        for (const auto& item : array(j)) {
          v1::PullRequestFile f;
          f.set_path(req_text(item, "filename"));
          // Absent counts leave the message's default of 0.
          if (const auto* a = optional(item, "additions")) f.set_additions(i32(*a));
          if (const auto* d = optional(item, "deletions")) f.set_deletions(i32(*d));
          f.set_binary(opt_bool(item, "binary"));
          out.push_back(std::move(f));
        }
        return out;
      });
  if (!files.ok()) return std::move(files).error();
  for (auto& f : *files) *pull->detail.add_files() = std::move(f);
  return std::optional(std::move(pull->detail));
}

CiChecksResult GiteaAdapter::get_ci_checks(const std::string& repo, const std::string& reference) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // The reference is encoded as one segment, so a branch such as "feature/x" does not split the
  // path.
  std::string path =
      repos_path(*parts) + "/commits/" + percent_encode_segment(reference, SegmentDots::kept) + "/statuses?limit=100";
  // Uses `fetch` and not `fetch_json`, because the text encoding must be settled from the body and
  // its content type before JSON is parsed.
  auto response = fetch(path, {"requesting Gitea commit statuses", "Gitea commit statuses error",
                               "reading Gitea commit statuses payload"});
  if (!response.ok()) return std::move(response).error();
  auto ct = response->headers.find("content-type");
  std::string text = body_text(response->body, ct == response->headers.end() ? "" : ct->second);
  auto read_statuses = [](const nlohmann::json& list) {
    using namespace read;
    std::vector<v1::CiCheck> out;
    for (const auto& st : array(list)) {
      v1::CiCheck c;
      std::string context = req_text(st, "context");
      const auto* id = optional(st, "id");
      // Statuses without an id are identified by their context, so two of them with the same
      // context share an id.
      c.set_id(id ? std::to_string(u64(*id)) : context);
      c.set_name(context);
      c.set_state(map_ci_state(req_text(st, "status")));
      if (auto url = opt_text(st, "target_url")) c.mutable_target_url()->set_value(*url);
      c.set_summary(opt_text(st, "description").value_or(""));
      c.set_provider("Gitea");
      if (auto t = opt_text(st, "created_at")) c.set_started_unix(parse_ts(*t));
      if (auto t = opt_text(st, "updated_at")) c.set_completed_unix(parse_ts(*t));
      out.push_back(std::move(c));
    }
    return out;
  };
  return decode_json<std::vector<v1::CiCheck>>(text, "decoding Gitea commit statuses", [&](const nlohmann::json& j) {
    // Two shapes are accepted: a bare array, or an object holding it under "statuses". An object
    // without that key means no checks, not an error.
    if (j.is_array()) return read_statuses(j);
    read::object(j);
    auto it = j.find("statuses");
    if (it == j.end()) return std::vector<v1::CiCheck>{};
    return read_statuses(*it);
  });
}

}  // namespace ostrel::gateway::forge::gitea

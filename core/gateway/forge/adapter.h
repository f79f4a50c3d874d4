// The forge adapter interface and the registry that maps a forge kind and host to the adapter
// serving them. Adapters are shared, immutable and called from many request threads at once.
#pragma once

#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::gateway::forge {

namespace v1 = ::gitclient::v1;

// An adapter failure: the message is the outermost context text, which is all a caller shows.
inline Error adapter_error(std::string context) { return internal_error(std::move(context)); }

// What the three reads answer: a list of pull requests, one pull request (none when the forge
// holds no such id), and the checks of one commit.
using PullListResult = Result<std::vector<v1::PullRequestDetail>>;
using PullDetailResult = Result<std::optional<v1::PullRequestDetail>>;
using CiChecksResult = Result<std::vector<v1::CiCheck>>;

class ForgeAdapter {
 public:
  virtual ~ForgeAdapter() = default;

  // Display name used in the texts of operations the adapter cannot carry out.
  virtual std::string name() const = 0;
  // Whether a kind default may serve a remote on `host` (normalised): a token must never travel
  // to a host it was not given for. Host-scoped and one-off adapters are only ever asked for theirs.
  virtual bool serves_host(const std::string& host) const {
    (void)host;
    return true;
  }

  virtual PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                            int32_t forge) const = 0;
  virtual PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const = 0;
  virtual CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const = 0;

  // No adapter performs these on a forge; reporting success would claim a change that never
  // happened, so each answers UNIMPLEMENTED and sends nothing.
  virtual Result<> comment(const std::string& repo, const std::string& pr_id, const v1::CommentRequest& request) const;
  virtual Result<> suggest(const std::string& repo, const std::string& pr_id, const v1::SuggestRequest& request) const;
  virtual Result<> review(const std::string& repo, const std::string& pr_id, const v1::ReviewRequest& request) const;
  virtual Result<> merge(const std::string& repo, const std::string& pr_id, const v1::MergeRequest& request) const;
  virtual Result<> rerun_check(const std::string& repo, const std::string& check_id) const;

 protected:
  Error unsupported(const char* operation) const;
};

// "<operation> is not supported by the <forge> adapter".
Error unsupported_operation(const std::string& operation, const std::string& adapter);

// Answers every operation with one refusal; stands in for a kind default asked about a host it
// holds no account for, and for bindings no adapter can serve.
class RefusingAdapter final : public ForgeAdapter {
 public:
  explicit RefusingAdapter(Error refusal) : refusal_(std::move(refusal)) {}
  std::string name() const override { return "refusing"; }
  PullListResult list_pull_requests(const std::string&, const std::string&, int32_t, int32_t) const override {
    return refusal_;
  }
  PullDetailResult get_pull_request(const std::string&, const std::string&) const override { return refusal_; }
  CiChecksResult get_ci_checks(const std::string&, const std::string&) const override { return refusal_; }
  Result<> comment(const std::string&, const std::string&, const v1::CommentRequest&) const override {
    return refusal_;
  }
  Result<> suggest(const std::string&, const std::string&, const v1::SuggestRequest&) const override {
    return refusal_;
  }
  Result<> review(const std::string&, const std::string&, const v1::ReviewRequest&) const override { return refusal_; }
  Result<> merge(const std::string&, const std::string&, const v1::MergeRequest&) const override { return refusal_; }
  Result<> rerun_check(const std::string&, const std::string&) const override { return refusal_; }

 private:
  Error refusal_;
};

// "GitHub", "GitLab", "Bitbucket", "Azure DevOps", "Gitea", or "forge" for any other number.
std::string forge_display_name(int32_t forge);

struct AdapterKey {
  int32_t forge = 0;
  std::string host;  // normalised; empty for a kind's default
  auto operator<=>(const AdapterKey&) const = default;
};

class ForgeAdapters {
 public:
  // The initial registry: the sample adapter as fallback and as the universal entry (0, "").
  static std::shared_ptr<ForgeAdapters> make_default();
  explicit ForgeAdapters(std::shared_ptr<const ForgeAdapter> fallback);

  void register_default(int32_t forge, std::shared_ptr<const ForgeAdapter> adapter);
  void register_for_host(int32_t forge, const std::string& host, std::shared_ptr<const ForgeAdapter> adapter);
  std::shared_ptr<const ForgeAdapter> adapter_for_remote(int32_t forge, const std::optional<std::string>& remote) const;
  void clear_dynamic();

  // A refresh builds its entries off-lock and swaps them in at once, so no look-up ever sees a
  // half-built registry. The universal entry is kept.
  void replace_dynamic(std::map<AdapterKey, std::shared_ptr<const ForgeAdapter>> entries);
  size_t size() const;

  // Until the first refresh has swapped its entries in, a look-up would find only the sample
  // adapter and answer a real forge's remote with sample data. After this call look-ups wait for
  // that refresh, up to `limit`; one still waiting then is refused as unavailable, never answered
  // from the sample adapter.
  void expect_refresh(std::chrono::milliseconds limit);

 private:
  // False when the limit passed with the expected refresh still to come.
  bool wait_for_refresh() const;

  std::shared_ptr<const ForgeAdapter> fallback_;
  mutable std::shared_mutex mu_;
  std::map<AdapterKey, std::shared_ptr<const ForgeAdapter>> adapters_;
  mutable std::mutex refresh_mu_;
  mutable std::condition_variable refreshed_;
  bool refresh_pending_ = false;
  std::chrono::steady_clock::time_point refresh_deadline_;
};

// Sample data served until a real adapter is registered for a forge.
class MockForgeAdapter final : public ForgeAdapter {
 public:
  MockForgeAdapter();
  std::string name() const override { return "sample"; }
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;

 private:
  std::vector<v1::PullRequestDetail> pull_requests_;
  std::map<std::string, std::vector<v1::CiCheck>> ci_checks_;
};

}  // namespace ostrel::gateway::forge

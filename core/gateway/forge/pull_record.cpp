/*
 * Reads the JSON keys that two forges share into a plain PullRecord, then builds the protobuf
 * detail from that record and from what the caller worked out itself.
 */
#include "forge/pull_record.h"

namespace ostrel::gateway::forge {

PullRecord read_pull_record(const nlohmann::json& j) {
  using namespace read;
  object(j);
  PullRecord r;
  r.number = u64(required(j, "number"));
  r.title = req_text(j, "title");
  r.body = opt_text(j, "body").value_or("");
  r.state = req_text(j, "state");
  r.draft = opt_bool(j, "draft");
  r.updated = req_text(j, "updated_at");
  r.author = req_text(required(j, "user"), "login");
  r.comments = opt_u64(j, "comments");
  r.commits = opt_u64(j, "commits");
  r.head_sha = req_text(required(j, "head"), "sha");
  r.base_sha = req_text(required(j, "base"), "sha");
  // A record without labels is accepted, but a label without a name fails the whole record.
  if (const auto* l = optional(j, "labels"))
    for (const auto& label : array(*l)) r.labels.push_back(req_text(label, "name"));
  return r;
}

// The record's own state and comments are not used here: the caller passes the mapped state and
// the count it settled on. The draft flag goes both to the wrapper and to the summary.
FetchedPull fetched_pull(const PullRecord& r, v1::Forge forge, v1::PullRequestState state, const std::string& repo,
                         uint64_t comment_count) {
  FetchedPull p;
  p.draft = r.draft;
  auto* s = p.detail.mutable_summary();
  set_pull_identity(*s, forge, r.number, repo);
  s->set_title(r.title);
  s->set_author(r.author);
  s->set_state(state);
  s->set_draft(r.draft);
  for (const auto& l : r.labels) s->add_labels(l);
  s->set_comment_count(saturate_u32(comment_count));
  s->set_commit_count(saturate_u32(r.commits));
  s->set_updated_unix(parse_ts(r.updated));
  p.detail.set_body(r.body);
  p.detail.set_head_sha(r.head_sha);
  p.detail.set_base_sha(r.base_sha);
  return p;
}

}  // namespace ostrel::gateway::forge

// The records of the reference commands: branches with their relations, and tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::refs {

// Holds the branch and tag records that the list commands turn into JSON. Each record pairs its
// members with their JSON keys in fields(), so a member added without an entry there is not part
// of that list. The keys are what the page reads, so renaming one changes the answer's shape.
struct BranchDetailsPayload {
  std::string full_ref;
  std::string short_name;
  std::optional<std::string> upstream_ref;
  std::optional<std::string> counterpart_ref;
  // map_branch_details overwrites this with the label of the service's relation.
  std::string relation = "unspecified";
  bool is_active = false;
  bool is_active_upstream = false;
  bool is_remote = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<std::string> tracked_by;
  static constexpr auto fields() {
    using R = BranchDetailsPayload;
    // The keys are given as text apart from the member names, so renaming a member leaves its key
    // as it was.
    return std::tuple{field("full_ref", &R::full_ref),
                      field("short_name", &R::short_name),
                      field("upstream_ref", &R::upstream_ref),
                      field("counterpart_ref", &R::counterpart_ref),
                      field("relation", &R::relation),
                      field("is_active", &R::is_active),
                      field("is_active_upstream", &R::is_active_upstream),
                      field("is_remote", &R::is_remote),
                      field("ahead", &R::ahead),
                      field("behind", &R::behind),
                      field("tracked_by", &R::tracked_by)};
  }
};

// map_tag_info fills all of it, map_tag_name only the two names, so the defaults below are what a
// tag known by name alone shows.
struct TagEntryPayload {
  std::string name;
  std::string full_ref;
  std::optional<std::string> target;
  std::string kind = "lightweight";
  std::optional<std::string> annotation;
  std::optional<std::string> target_object_type;
  // Optional so that unknown stays apart from a known false.
  std::optional<bool> target_is_commit;
  static constexpr auto fields() {
    using R = TagEntryPayload;
    return std::tuple{field("name", &R::name),
                      field("full_ref", &R::full_ref),
                      field("target", &R::target),
                      field("kind", &R::kind),
                      field("annotation", &R::annotation),
                      field("target_object_type", &R::target_object_type),
                      field("target_is_commit", &R::target_is_commit)};
  }
};

}  // namespace ostrel::desktop::commands::refs

// The records of the hook commands: a repository's hooks, the samples and the audit log's entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::hooks {

// One hook as the page receives it. A new member needs a row in fields() as well as a line in
// map_hook_entry, since neither picks it up by itself.
struct HookEntryPayload {
  std::int32_t kind = 0;
  std::string name;
  std::string path;
  bool enabled = false;
  std::string description;
  bool sample_available = false;
  bool managed_by_pre_commit = false;
  // Empty when the service sent no text for it, as is preview below.
  std::optional<std::string> sha256;
  std::uint64_t updated_at_unix = 0;
  std::optional<std::string> preview;
  static constexpr auto fields() {
    using R = HookEntryPayload;
    // The quoted names are the interface to the page and are independent of the member names, so a
    // member can be renamed without changing its key.
    return std::tuple{field("kind", &R::kind),
                      field("name", &R::name),
                      field("path", &R::path),
                      field("enabled", &R::enabled),
                      field("description", &R::description),
                      field("sample_available", &R::sample_available),
                      field("managed_by_pre_commit", &R::managed_by_pre_commit),
                      field("sha256", &R::sha256),
                      field("updated_at_unix", &R::updated_at_unix),
                      field("preview", &R::preview)};
  }
};

// Filled by position in map_hooks_list, so the order of the members is part of its use: id, name,
// description, file_name, content.
struct HookSamplePayload {
  std::string id;
  std::string name;
  std::string description;
  std::string file_name;
  std::string content;
  static constexpr auto fields() {
    using R = HookSamplePayload;
    return std::tuple{field("id", &R::id), field("name", &R::name), field("description", &R::description),
                      field("file_name", &R::file_name), field("content", &R::content)};
  }
};

struct HookAuditEntryPayload {
  std::uint64_t timestamp_unix = 0;
  std::string event;
  // Held as text and not as a parsed value, so the record carries it as one string.
  std::optional<std::string> details_json;
  static constexpr auto fields() {
    using R = HookAuditEntryPayload;
    return std::tuple{field("timestamp_unix", &R::timestamp_unix), field("event", &R::event),
                      field("details_json", &R::details_json)};
  }
};

}  // namespace ostrel::desktop::commands::hooks

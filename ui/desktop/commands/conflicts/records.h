// The records of the conflict commands: a conflicted file with its three revisions.
#pragma once

#include <cstdint>
#include <string>

#include "commands/record.h"

namespace ostrel::desktop::commands::conflicts {

// One side of a conflicted file. conflict_revision_payload fills it by position, so swapping two
// of the text members would still compile but put texts under the wrong names.
struct ConflictRevisionPayload {
  std::string author;
  std::string hash;
  std::string message;
  std::int64_t timestamp = 0;
  std::string content;
  static constexpr auto fields() {
    using R = ConflictRevisionPayload;
    return std::tuple{field("author", &R::author), field("hash", &R::hash), field("message", &R::message),
                      field("timestamp", &R::timestamp), field("content", &R::content)};
  }
};

// A conflicted path with its three sides. The sides share one type and are filled in the order
// base, ours, theirs, so a changed order would mix them up without an error.
struct ConflictFilePayload {
  std::string path;
  ConflictRevisionPayload base;
  ConflictRevisionPayload ours;
  ConflictRevisionPayload theirs;
  static constexpr auto fields() {
    using R = ConflictFilePayload;
    return std::tuple{field("path", &R::path), field("base", &R::base), field("ours", &R::ours),
                      field("theirs", &R::theirs)};
  }
};

}  // namespace ostrel::desktop::commands::conflicts

// Status fingerprints: short texts that change whenever a repository's visible change list does.
// The status fingerprint is stored by restore point records and must stay byte-stable across runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "status/store.h"
#include "status/types.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::status {

// SHA-256 over the framed head text and every change record, records in their canonical order.
std::string build_status_fingerprint(std::string_view head, const std::vector<gitclient::v1::FileChange>& changes);

// The base text when `changes` holds exactly `skip` records; else a digest of the base and the
// records after the first `skip` ones.
std::string build_status_snapshot_fingerprint(std::string_view base, std::size_t skip,
                                              const std::vector<gitclient::v1::FileChange>& changes);

// Path -> the probe signatures of all of that path's entries, in order. One path can have two
// entries (a staged deletion and the untracked file left by `git rm --cached`): the key of the
// path must change when either does.
std::unordered_map<std::string, std::string> build_snapshot_entry_fingerprints(
    const std::vector<EffectiveEntry>& entries);

// "<head_ref>\0<change_count>\0<0|1>": the fingerprint of a result without changes.
std::string clean_status_text(const Summary& summary);

}  // namespace ostrel::git_core::status

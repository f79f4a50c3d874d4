// Descriptions of stored credentials and their file, "credentials/metadata.json".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::cred::metadata {

// Never holds the secret.
struct CredentialMetaRecord {
  std::string id;
  std::string label;
  std::string username;
  std::int32_t kind = 0;
  std::uint64_t created_at = 0;  // milliseconds since the Unix epoch
  std::uint64_t updated_at = 0;  // milliseconds since the Unix epoch
  std::string service;
  std::string host;

  bool operator==(const CredentialMetaRecord&) const = default;
};

std::filesystem::path metadata_path(const std::filesystem::path& run_dir);

// The file's text: a pretty-printed array (two-space indent, keys in field order, no final line feed).
std::string serialize_metadata(const std::vector<CredentialMetaRecord>& records);

// Lenient about keys (missing ones read as empty or 0, unknown ones are skipped), strict about
// values: a repeated key, a wrong type, an out-of-range number or a non-array root is an
// INVALID_ARGUMENT error saying what was wrong and in which record.
Result<std::vector<CredentialMetaRecord>> parse_metadata(std::string_view text);

// The records of the file; an unreadable or unparsable file reads as no records, with a warning
// in the log that says why (a missing file is no warning).
std::vector<CredentialMetaRecord> load_metadata(const std::filesystem::path& run_dir);

// Rewrites the file whole (atomically, mode 0600), creating its folders. The error's text is the
// file system's or the writer's.
Result<> persist_metadata(const std::filesystem::path& run_dir, const std::vector<CredentialMetaRecord>& records);

}  // namespace ostrel::cred::metadata

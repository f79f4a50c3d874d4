// Secret writing and reading for the credential service: the keychain only, never a plain file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/secret_store.h"

namespace ostrel::cred::store {

inline constexpr char kStoreUnavailableText[] =
    "Native secure credential storage is unavailable. Restore the OS keyring backend and try again.";
inline constexpr char kStorageAvailableText[] =
    "Native secure credential storage is available. Secrets will persist in the OS credential vault for this "
    "machine.";

struct StorageStatus {
  bool available = false;
  std::string message;
  std::string detail;
};

// The run directory of the service, or why it cannot be used (no home, not this user's own).
Result<std::filesystem::path> resolve_run_dir();

// Shared, read-only after start-up.
class CredentialRuntime {
 public:
  CredentialRuntime(std::filesystem::path run_dir, std::shared_ptr<SecretStore> store)
      : run_dir_(std::move(run_dir)), store_(std::move(store)) {}

  const std::filesystem::path& run_dir() const { return run_dir_; }
  SecretStore& store() const { return *store_; }

  // "credentials/secrets/<id>.secret", a plaintext file an older build may have left; only ever
  // detected and deleted. None for an id holding "/", so the name stays inside that folder.
  std::optional<std::filesystem::path> fallback_secret_path(const std::string& id) const;
  void remove_fallback_file(const std::string& id) const;

  // Errors carry the texts callers see.
  Result<> store_secret(const std::string& id, const std::string& secret) const;
  Result<std::string> read_secret(const std::string& id) const;
  Result<> remove_probe_secret(const std::string& id) const;

  // A keychain write and the metadata write cannot be one step. Before the keychain item of `id`
  // changes, a marker naming it is written ("credentials/pending/<uuid>"); once the metadata
  // is written too, the marker goes. The error is the file system's text.
  Result<std::filesystem::path> mark_pending(const std::string& id) const;
  void clear_pending(const std::filesystem::path& marker) const;
  // At start-up, after a crash between the two writes: the keychain item of every marked id that
  // the metadata does not list is deleted (no secret stays unreachable), then the markers go.
  void settle_pending(const std::function<bool(const std::string&)>& listed) const;

  // Writes, reads back and deletes a throw-away secret. Never fails.
  StorageStatus probe_secure_storage_status() const;

 private:
  std::filesystem::path run_dir_;
  std::shared_ptr<SecretStore> store_;
};

// Milliseconds since the Unix epoch (0 before it).
std::uint64_t now_millis();

}  // namespace ostrel::cred::store

#include "store/credential_runtime.h"

#include "ostrel/common/text.h"

#include <spdlog/spdlog.h>
#include <uuid/uuid.h>

#include <chrono>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"

namespace ostrel::cred::store {
namespace {

std::string probe_account() {
  uuid_t raw;
  uuid_generate_random(raw);
  static const char* hex = "0123456789abcdef";
  std::string out = "__ostrel_probe__";
  for (unsigned char b : raw) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

}  // namespace

std::filesystem::path resolve_run_dir() {
  try {
    return ostrel_run_dir();
  } catch (const std::exception&) { throw std::runtime_error("Unable to determine run directory"); }
}

std::uint64_t now_millis() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::optional<std::filesystem::path> CredentialRuntime::fallback_secret_path(const std::string& id) const {
  if (id.find('/') != std::string::npos) return std::nullopt;
  return run_dir_ / "credentials" / "secrets" / (id + ".secret");
}

void CredentialRuntime::remove_fallback_file(const std::string& id) const {
  if (auto path = fallback_secret_path(id)) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
}

void CredentialRuntime::store_secret(const std::string& id, const std::string& secret) const {
  try {
    store_->set_secret(id, secret);
  } catch (const StorageError& e) {
    spdlog::warn("Keyring backend unavailable; refusing plaintext fallback id={} error={}", id, e.what());
    throw StorageError(kStoreUnavailableText);
  }
  remove_fallback_file(id);
}

std::string CredentialRuntime::read_secret(const std::string& id) const {
  try {
    return store_->get_secret(id);
  } catch (const StorageError& e) {
    auto path = fallback_secret_path(id);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec) || ec)
      throw StorageError(std::string("Native secure credential storage is unavailable: ") + e.what());
    spdlog::warn("Legacy plaintext fallback detected; refusing to read it id={} path={}", id, path->string());
    throw StorageError("Legacy plaintext fallback detected at " + bounded_quote(path->string()) +
                       ". Re-save this credential once secure OS storage is available.");
  }
}

void CredentialRuntime::remove_probe_secret(const std::string& id) const {
  try {
    store_->delete_secret(id);
  } catch (const StorageError& e) {
    throw StorageError(std::string("Native secure credential storage cleanup failed: ") + e.what());
  }
  remove_fallback_file(id);
}

std::filesystem::path CredentialRuntime::mark_pending(const std::string& id) const {
  const std::filesystem::path marker = run_dir_ / "credentials" / "pending" / new_uuid_v4();
  write_file_atomic(marker, id, 0600);
  return marker;
}

void CredentialRuntime::clear_pending(const std::filesystem::path& marker) const {
  std::error_code ignored;
  std::filesystem::remove(marker, ignored);
}

void CredentialRuntime::settle_pending(const std::function<bool(const std::string&)>& listed) const {
  const std::filesystem::path folder = run_dir_ / "credentials" / "pending";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto id = read_file(entry.path());
    if (id && !id->empty() && !listed(*id)) {
      try {
        store_->delete_secret(*id);
      } catch (const StorageError& e) {
        // Already gone (the crash came before the keychain write) or unreachable: say so, and
        // keep the marker when the item may still be there.
        if (std::string_view(e.what()) != kNotFoundText) {
          spdlog::warn("Could not settle an interrupted credential change id={} error={}", *id, e.what());
          continue;
        }
      }
    }
    clear_pending(entry.path());
  }
}

StorageStatus CredentialRuntime::probe_secure_storage_status() const {
  const std::string account = probe_account();
  const std::string value = "probe-" + std::to_string(now_millis());
  std::string error;
  try {
    store_secret(account, value);
    std::string read_back;
    try {
      read_back = read_secret(account);
    } catch (const StorageError&) {
      try {
        remove_probe_secret(account);
      } catch (const StorageError&) {
        // The read failure is the one worth reporting.
      }
      throw;
    }
    remove_probe_secret(account);
    if (read_back != value)
      throw StorageError("Secure storage probe returned a different secret than the one that was written.");
    return {true, kStorageAvailableText, ""};
  } catch (const StorageError& e) { error = e.what(); }
  spdlog::warn("Secure credential storage probe failed error={}", error);
  return {false, kStoreUnavailableText, error};
}

}  // namespace ostrel::cred::store

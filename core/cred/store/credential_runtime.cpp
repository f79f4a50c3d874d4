/*
 * Stands between the service and the keychain: secrets go in and out through store_, and the run
 * directory holds only traces around them. Those traces are plaintext files, which are detected
 * and deleted but not read, and pending markers, which name an id whose keychain item is about to
 * change. A caller writes a marker first, changes the keychain and its metadata, then clears the
 * marker; settle_pending handles the ones still there at the next start. The storage probe uses
 * the same store and read paths as real secrets.
 */
#include "store/credential_runtime.h"

#include "ostrel/common/text.h"

#include <spdlog/spdlog.h>
#include <uuid/uuid.h>

#include <chrono>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/run_dir.h"

namespace ostrel::cred::store {
namespace {

std::string probe_account() {
  uuid_t raw;
  uuid_generate_random(raw);
  // All 16 random bytes go in, giving 32 hex digits, so two probes at once do not meet on one
  // item.
  return "__ostrel_probe__" + hex_encode(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
}

}  // namespace

Result<std::filesystem::path> resolve_run_dir() {
  auto run = ostrel_run_dir();
  if (!run) spdlog::error("Run directory unavailable error={}", run.error().message);
  return run;
}

std::uint64_t now_millis() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives a negative count, which the cast alone would turn into a huge
  // time.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::optional<std::filesystem::path> CredentialRuntime::fallback_secret_path(const std::string& id) const {
  if (id.find('/') != std::string::npos) return std::nullopt;
  return run_dir_ / "credentials" / "secrets" / (id + ".secret");
}

void CredentialRuntime::remove_fallback_file(const std::string& id) const {
  if (auto path = fallback_secret_path(id)) {
    // The error_code form does not throw for file system errors, and a file that is not there is
    // no error at all.
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
}

Result<> CredentialRuntime::store_secret(const std::string& id, const std::string& secret) const {
  if (auto stored = store_->set_secret(id, secret); !stored) {
    spdlog::warn("Keyring backend unavailable; refusing plaintext fallback id={} error={}", id, stored.error().message);
    // The store's own message goes to the log only; callers get the fixed text.
    return Error{ErrorCode::kUnavailable, kStoreUnavailableText};
  }
  // Deleted only once the keychain holds the new secret, so a failed save leaves the old file in
  // place.
  remove_fallback_file(id);
  return success();
}

Result<std::string> CredentialRuntime::read_secret(const std::string& id) const {
  auto secret = store_->get_secret(id);
  if (secret) return secret;
  auto path = fallback_secret_path(id);
  std::error_code ec;
  // With no plaintext file to point to, the keychain's error code is kept. If one is found, the
  // code becomes a failed precondition, as saving the credential again is the way out.
  if (!path || !std::filesystem::exists(*path, ec) || ec)
    return Error{secret.error().code,
                 std::string("Native secure credential storage is unavailable: ") + secret.error().message};
  spdlog::warn("Legacy plaintext fallback detected; refusing to read it id={} path={}", id, path->string());
  return failed_precondition("Legacy plaintext fallback detected at " + bounded_quote(path->string()) +
                             ". Re-save this credential once secure OS storage is available.");
}

Result<> CredentialRuntime::remove_probe_secret(const std::string& id) const {
  if (auto removed = store_->delete_secret(id); !removed)
    return Error{removed.error().code,
                 std::string("Native secure credential storage cleanup failed: ") + removed.error().message};
  remove_fallback_file(id);
  return success();
}

Result<std::filesystem::path> CredentialRuntime::mark_pending(const std::string& id) const {
  // The name is a fresh uuid and the id is the content, so two changes to one id have separate
  // markers and clearing one leaves the other.
  const std::filesystem::path marker = run_dir_ / "credentials" / "pending" / new_uuid_v4();
  if (auto written = write_file_atomic(marker, id, 0600); !written) return std::move(written).error();
  return marker;
}

void CredentialRuntime::clear_pending(const std::filesystem::path& marker) const {
  // A marker left behind only repeats its settling at the next start, so this is a warning.
  std::error_code ec;
  // remove returns false without an error when the marker is already gone, which needs no warning.
  if (!std::filesystem::remove(marker, ec) && ec)
    spdlog::warn("Could not remove a pending credential marker path={} error={}", marker.string(), ec.message());
}

void CredentialRuntime::settle_pending(const std::function<bool(const std::string&)>& listed) const {
  const std::filesystem::path folder = run_dir_ / "credentials" / "pending";
  std::error_code ec;
  auto cannot_list = [&] {
    spdlog::warn("Could not list interrupted credential changes path={} error={}", folder.string(), ec.message());
  };
  if (!std::filesystem::is_directory(folder, ec)) {
    // No folder means no change was ever marked here, the usual case on a first start.
    if (ec && ec != std::errc::no_such_file_or_directory) cannot_list();
    return;
  }
  // The error_code form throughout: a failing read of the folder must not end start-up.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path entry = it->path();
    const auto id = read_file(entry);
    // A save cut off before its metadata was written, or a delete cut off after, leaves an
    // unlisted id: its secret is deleted. A delete cut off before its metadata was written is
    // still listed, so the secret stays and only the marker goes.
    if (id && !id->empty() && !listed(*id)) {
      // Already gone (the crash came before the keychain write) or unreachable: say so, and
      // keep the marker when the item may still be there.
      if (auto removed = store_->delete_secret(*id); !removed && removed.error().code != ErrorCode::kNotFound) {
        spdlog::warn("Could not settle an interrupted credential change id={} error={}", *id, removed.error().message);
        continue;
      }
    }
    clear_pending(entry);
  }
  // Covers both a folder that would not open and a step that failed midway; the markers not
  // reached wait for the next start.
  if (ec) cannot_list();
}

StorageStatus CredentialRuntime::probe_secure_storage_status() const {
  const std::string account = probe_account();
  const std::string value = "probe-" + std::to_string(now_millis());
  auto failed = [](const Error& e) -> StorageStatus {
    spdlog::warn("Secure credential storage probe failed error={}", e.message);
    return {false, kStoreUnavailableText, e.message};
  };
  // Nothing was stored in this case, so there is no probe item to clean up.
  if (auto stored = store_secret(account, value); !stored) return failed(stored.error());
  auto read_back = read_secret(account);
  if (!read_back) {
    // The read failure is the one worth reporting.
    if (auto removed = remove_probe_secret(account); !removed)
      spdlog::warn("Secure credential storage probe left its item error={}", removed.error().message);
    return failed(read_back.error());
  }
  if (auto removed = remove_probe_secret(account); !removed) return failed(removed.error());
  // Compared after the clean-up, so a mismatch does not leave the probe item behind either.
  if (*read_back != value)
    return failed(internal_error("Secure storage probe returned a different secret than the one that was written."));
  return {true, kStorageAvailableText, ""};
}

}  // namespace ostrel::cred::store

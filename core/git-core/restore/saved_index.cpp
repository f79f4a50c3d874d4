#include "restore/saved_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/unique_fd.h"
#include "repo/registry.h"
#include "restore/index_diff.h"

namespace ostrel::git_core::restore {
namespace fs = std::filesystem;

namespace {

// Where libgit2 and git keep the index, found without loading it: that alone costs a large
// index's whole parse.
Result<fs::path> index_file(git_repository* repo) {
  if (git_repository_is_bare(repo)) return internal_error("GIT.RESET.FAILED: the repository has no index file");
  return fs::path(git_repository_path(repo)) / "index";
}

}  // namespace

std::optional<fs::path> saved_index_path(const ServiceContext& ctx, std::string_view repo_id) {
  return repo::repo_settings_file(ctx, "rebase", repo_id, ".index");
}

Result<std::optional<std::string>> read_index_file(git_repository* repo) {
  auto path = index_file(repo);
  if (!path.ok()) return path.error();
  std::error_code ec;
  if (!fs::exists(*path, ec)) return std::optional<std::string>{};
  std::string bytes;
  if (read_whole_file(*path, bytes) != 0) return internal_error("GIT.RESET.FAILED: cannot read " + path->string());
  return std::optional<std::string>{std::move(bytes)};
}

namespace {
std::optional<fs::path> pending_index_path(const ServiceContext& ctx, std::string_view repo_id) {
  return repo::repo_settings_file(ctx, "rebase", repo_id, ".pending.index");
}
}  // namespace

Result<> save_index_copy(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  auto target = pending_index_path(ctx, repo_id);
  if (!target) return internal_error("GIT.RESET.FAILED: no place to keep the index");
  drop_pending_index_copy(ctx, repo_id);
  auto bytes = read_index_file(repo);
  if (!bytes.ok()) return bytes.error();
  if (!*bytes) return success();  // no index yet: nothing staged to keep
  if (auto written = write_file_atomic(*target, **bytes, 0600); !written)
    return internal_error("GIT.RESET.FAILED: cannot keep the index (" + written.error().message + ")");
  return success();
}

Result<> keep_pending_index_copy(const ServiceContext& ctx, std::string_view repo_id) {
  auto pending = pending_index_path(ctx, repo_id);
  auto target = saved_index_path(ctx, repo_id);
  if (!pending || !target) return internal_error("GIT.RESET.FAILED: no place to keep the index");
  std::error_code ec;
  if (!fs::exists(*pending, ec)) return success();  // there was no index to keep
  fs::rename(*pending, *target, ec);
  if (ec) return internal_error("GIT.RESET.FAILED: cannot keep the index (" + ec.message() + ")");
  return success();
}

void drop_pending_index_copy(const ServiceContext& ctx, std::string_view repo_id) {
  auto target = pending_index_path(ctx, repo_id);
  if (!target) return;
  std::error_code ec;
  fs::remove(*target, ec);
}

void clear_index_copy(const ServiceContext& ctx, std::string_view repo_id) {
  auto target = saved_index_path(ctx, repo_id);
  if (!target) return;
  std::error_code ec;
  fs::remove(*target, ec);
}

namespace {

// Whether the index file's trailing checksum is its content's SHA-1, as git checks on reading.
bool checksum_holds(std::string_view bytes) {
  if (bytes.size() < 20) return false;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size() - 20, md, &len, EVP_sha1(), nullptr) != 1 || len != 20) return false;
  return std::memcmp(md, bytes.data() + bytes.size() - 20, 20) == 0;
}

// Every object the index names is in the repository (submodule commits aside).
bool all_objects_present(git_repository* repo, const std::filesystem::path& index_path) {
  git_index* raw = nullptr;
  if (git_index_open(&raw, index_path.c_str()) < 0) {
    git_error_clear();
    return false;
  }
  IndexPtr index(raw);
  git_odb* odb_raw = nullptr;
  if (git_repository_odb(&odb_raw, repo) < 0) {
    git_error_clear();
    return false;
  }
  OdbPtr odb(odb_raw);
  for (std::size_t i = 0, n = git_index_entrycount(index.get()); i < n; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (e->mode == GIT_FILEMODE_COMMIT) continue;  // a submodule's commit lives in the submodule
    if (!git_odb_exists(odb.get(), &e->id)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> usable_index_copy(const ServiceContext& ctx, git_repository* repo,
                                             std::string_view repo_id) {
  auto path = saved_index_path(ctx, repo_id);
  if (!path) return std::nullopt;
  std::string bytes;
  if (read_whole_file(*path, bytes) != 0 || !checksum_holds(bytes)) return std::nullopt;
  // The entries the current index holds byte for byte name objects it keeps from being pruned:
  // only the others are looked up, which on a large index is a few among many.
  auto current = read_index_file(repo);
  std::optional<std::vector<std::string>> differing;
  if (current.ok() && *current) differing = index_paths_differing(bytes, **current);
  auto entries = differing ? index_entries_of(bytes, *differing) : std::nullopt;
  if (!entries) return all_objects_present(repo, *path) ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
  git_odb* odb_raw = nullptr;
  if (git_repository_odb(&odb_raw, repo) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  OdbPtr odb(odb_raw);
  for (const auto& [name, e] : *entries) {
    git_oid id;
    std::memcpy(id.id, e.id, GIT_OID_RAWSZ);
    if ((e.mode & 0170000) != 0160000 && !git_odb_exists(odb.get(), &id)) return std::nullopt;
  }
  return bytes;
}

Result<IndexInstall> IndexInstall::prepare(git_repository* repo, const std::string& bytes) {
  auto index = index_file(repo);
  if (!index.ok()) return index.error();
  fs::path lock = index->string() + ".lock";
  UniqueFd fd{::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (fd.fd < 0) {
    if (errno == EEXIST)
      return failed_precondition("Another Git process is using the index (" + lock.string() +
                                 " exists). Try again once it has finished.");
    return internal_error("GIT.RESET.FAILED: " + lock.string() + " (" + std::strerror(errno) + ")");
  }
  IndexInstall install(lock, *index);
  // No fsync, as git writes its own index: on a large index it costs more than the whole reset,
  // and the copy this installs stays beside the record.
  int e = write_all(fd.fd, bytes);
  if (e != 0) return internal_error("GIT.RESET.FAILED: " + lock.string() + " (" + std::strerror(e) + ")");
  return install;
}

Result<> IndexInstall::commit() {
  std::error_code ec;
  fs::rename(lock_, index_, ec);
  if (ec) return internal_error("GIT.RESET.FAILED: " + index_.string() + " (" + ec.message() + ")");
  lock_.clear();
  return success();
}

IndexInstall::~IndexInstall() {
  if (lock_.empty()) return;
  std::error_code ec;
  fs::remove(lock_, ec);
}

}  // namespace ostrel::git_core::restore

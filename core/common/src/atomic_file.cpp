#include "ostrel/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "ostrel/common/run_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

// "<what> <path>: <reason of errno>", the text every writer reports.
Error io_failure(const std::string& what, const std::filesystem::path& p, int err = errno) {
  return internal_error(what + " " + p.string() + ": " + std::generic_category().message(err));
}

std::string temp_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::ostringstream s;
  s << ".tmp-" << ::getpid() << "-" << std::hex << rng();
  return s.str();
}

// Files in the run directory are private: no bits for group or others, their folders 0700.
Result<mode_t> prepare_place(const std::filesystem::path& file, mode_t mode) {
  if (!file.has_parent_path()) return mode;
  if (!in_run_dir(file)) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return io_failure("cannot create", file.parent_path(), ec.value());
    return mode;
  }
  if (Result<> ready = make_private_folder(file.parent_path()); !ready)
    return internal_error(ready.error().message + ": " + std::generic_category().message(EACCES));
  return static_cast<mode_t>(mode & 0700);
}

// Writes and syncs the temporary file; the caller removes it when this fails.
Result<> fill_temporary(int fd, const std::filesystem::path& tmp, std::string_view data, mode_t mode) {
  // The umask must not widen or narrow what the caller asked for (0600 for sensitive files).
  if (::fchmod(fd, mode) != 0) return io_failure("cannot set mode of", tmp);
  if (int err = write_all(fd, data)) return io_failure("cannot write", tmp, err);
  if (::fsync(fd) != 0) return io_failure("cannot sync", tmp);
  return success();
}

}  // namespace

Result<> write_file_atomic(const std::filesystem::path& target, std::string_view data, mode_t mode) {
  std::filesystem::path dir = target.parent_path();
  auto place = prepare_place(target, mode);
  if (!place) return std::move(place).error();
  mode = *place;
  std::filesystem::path tmp = target;
  tmp += temp_suffix();
  {
    UniqueFd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (f.fd < 0) return io_failure("cannot create", tmp);
    if (Result<> filled = fill_temporary(f.fd, tmp, data, mode); !filled) {
      ::unlink(tmp.c_str());
      return filled;
    }
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    return io_failure("cannot replace", target, saved);
  }
  if (!dir.empty()) {
    UniqueFd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0) ::fsync(d.fd);
  }
  return success();
}

Result<UniqueFd> open_own_file_to_append(const std::filesystem::path& file, int access, mode_t mode) {
  // Not blocking at the open: a pipe without a reader must fail here, not hang.
  UniqueFd f{::open(file.c_str(), access | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)};
  auto refused = [&](const char* why) { return internal_error("cannot open " + file.string() + ": " + why); };
  if (f.fd < 0 && errno == ELOOP) return refused("it is a symbolic link");
  if (f.fd < 0 && errno == ENXIO) return refused("it is not a regular file");  // a pipe or a socket
  if (f.fd < 0) return io_failure("cannot open", file);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return io_failure("cannot open", file);
  if (!S_ISREG(st.st_mode)) return refused("it is not a regular file");
  // Root's is trusted as its folders are: root could write anywhere anyway.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return refused("it is owned by another user");
  const int flags = ::fcntl(f.fd, F_GETFL);
  if (flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return io_failure("cannot open", file);
  return f;
}

Result<> append_line(const std::filesystem::path& file, std::string_view line, mode_t mode) {
  auto place = prepare_place(file, mode);
  if (!place) return std::move(place).error();
  auto opened = open_own_file_to_append(file, O_WRONLY, *place);
  if (!opened) return std::move(opened).error();
  UniqueFd f = std::move(*opened);
  std::string buf(line);
  buf.push_back('\n');
  ssize_t n;
  do n = ::write(f.fd, buf.data(), buf.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) return io_failure("cannot append to", file);
  if (static_cast<std::size_t>(n) != buf.size()) return io_failure("short append to", file, EIO);
  return success();
}

std::string_view os_reason_of(const Error& failure) {
  // The operating system's texts hold no ": ", so the last one ends the path.
  std::string_view message = failure.message;
  const std::size_t cut = message.rfind(": ");
  return cut == std::string_view::npos ? message : message.substr(cut + 2);
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

int read_whole_file(const std::filesystem::path& file, std::string& out) {
  UniqueFd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return errno;
  struct stat st {};
  // One buffer of the file's size, so a large log is not copied while it is read.
  if (::fstat(f.fd, &st) == 0 && st.st_size > 0) out.reserve(out.size() + static_cast<std::size_t>(st.st_size) + 1);
  return read_all(f.fd, out);
}

int read_all(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace ostrel

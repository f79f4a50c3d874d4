#include "audit/chain.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace ostrel::mcp_sidecar::audit {
namespace {

using nlohmann::json;

// How far back the last line is looked for; a line longer than this is no line the sidecar wrote.
constexpr std::size_t kTailLimit = std::size_t{16} << 20;

Error io_failure(const char* what, const std::filesystem::path& path) {
  return internal_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// The last line of the file that holds more than white space ("" when none).
Result<std::string> last_line(int fd, const std::filesystem::path& path) {
  off_t pos = ::lseek(fd, 0, SEEK_END);
  if (pos < 0) return io_failure("cannot read", path);
  std::string tail;
  while (pos > 0 && tail.size() < kTailLimit) {
    const std::size_t take = static_cast<std::size_t>(std::min<off_t>(pos, 4096));
    pos -= static_cast<off_t>(take);
    std::string chunk(take, '\0');
    for (std::size_t got = 0; got < take;) {
      ssize_t n = ::pread(fd, chunk.data() + got, take - got, pos + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return io_failure("cannot read", path);
      got += static_cast<std::size_t>(n);
    }
    tail.insert(0, chunk);
    const std::size_t end = tail.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) continue;
    if (const std::size_t nl = tail.rfind('\n', end); nl != std::string::npos) return tail.substr(nl + 1, end - nl);
  }
  const std::size_t end = tail.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : tail.substr(0, end + 1);
}

const std::string* text_member(const json& line, const char* key) {
  if (!line.is_object()) return nullptr;
  auto it = line.find(key);
  return it != line.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The chain number of a chained line; none for any other line.
std::optional<std::int64_t> seq_of(const json& line) {
  if (!line.is_object()) return std::nullopt;
  auto it = line.find(kSeqKey);
  if (it == line.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

std::filesystem::path seal_path(const std::filesystem::path& log) {
  std::filesystem::path seal = log;
  seal += ".seal";
  return seal;
}

json seal_event(std::int64_t seq, const std::string& head) {
  return json{{"head", head}, {"kind", kSealKind}, {kSeqKey, seq}};
}

Result<> append_chained_line(const std::filesystem::path& path, json event, const AuditSigner& signer) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  // Read and appended through one locked descriptor: the new line chains to the last one written.
  auto opened = open_own_file_to_append(path, O_RDWR, 0600);
  if (!opened) return std::move(opened).error();
  UniqueFd f = std::move(*opened);
  int rc;
  do rc = ::flock(f.fd, LOCK_EX);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return io_failure("cannot lock", path);
  auto last = last_line(f.fd, path);
  if (!last) return std::move(last).error();
  auto read_before = ostrel::json::parse_limited(*last);
  const json before =
      read_before.ok() ? *std::move(read_before) : json();  // a line that cannot be read starts a new chain
  const std::string* prev_signature = text_member(before, "signature");
  const std::int64_t seq = seq_of(before).value_or(0) + 1;
  event[kSeqKey] = seq;
  event[kPrevSignatureKey] = prev_signature ? *prev_signature : "";
  sign_event(signer, event);
  std::string line = event.dump();
  line.push_back('\n');
  ssize_t n;
  do n = ::write(f.fd, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) return io_failure("cannot append to", path);
  if (static_cast<std::size_t>(n) != line.size()) {
    errno = EIO;
    return io_failure("short append to", path);
  }
  // Still under the lock: the seal names exactly the line just written.
  const std::string* head = text_member(event, "signature");
  if (head == nullptr) return success();  // left unsigned: verification fails it anyway
  json seal = seal_event(seq, *head);
  sign_event(signer, seal);
  if (auto sealed = write_file_atomic(seal_path(path), seal.dump() + "\n", 0600); !sealed)
    return internal_error(std::string("cannot seal ") + path.string() + ": " + sealed.error().message);
  return success();  // closing the file frees the lock
}

bool ChainCheck::keeps_chain(const json& line) {
  const std::optional<std::int64_t> seq = seq_of(line);
  const std::string* prev = text_member(line, kPrevSignatureKey);
  const std::string* signature = text_member(line, "signature");
  bool keeps;
  if (seq) {
    // A chained line is always signed: one without a signature was stripped.
    keeps =
        signature != nullptr && *seq == (started_ ? last_seq_ + 1 : 1) && prev != nullptr && *prev == last_signature_;
    started_ = true;
    last_seq_ = *seq;
  } else {
    keeps = !started_;
  }
  last_signature_ = signature ? *signature : "";
  return keeps;
}

}  // namespace ostrel::mcp_sidecar::audit

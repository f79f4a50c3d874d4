#include "ostrel/common/rpc/token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/process.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

constexpr char kTokenFileWhat[] = "service token file";

// The token file's text: nothing when it is missing; refused when another user could have put
// it there or can read it. Opened without following a link and checked on the open file.
Result<std::optional<std::string>> read_token_file(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (::lstat(file.c_str(), &st) == 0) {
      if (Result<> ok = check_private_file(file, kTokenFileWhat, st); !ok) return std::move(ok).error();
    }
    return failed_precondition(std::string(kTokenFileWhat) + " " + file.string() +
                               " cannot be read: " + std::strerror(errno));
  }
  if (::fstat(fd.fd, &st) != 0)
    return failed_precondition(std::string(kTokenFileWhat) + " " + file.string() +
                               " cannot be read: " + std::strerror(errno));
  if (Result<> ok = check_private_file(file, kTokenFileWhat, st); !ok) return std::move(ok).error();
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fd.fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed_precondition(std::string(kTokenFileWhat) + " " + file.string() +
                                 " cannot be read: " + std::strerror(errno));
    }
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > 4096)
      return failed_precondition(std::string(kTokenFileWhat) + " " + file.string() + " is too long");
  }
  return std::optional<std::string>(std::string(trim_ascii_white_space(text)));
}

Result<std::string> load_or_create_token() {
  auto run = ostrel_run_dir();
  if (!run) return std::move(run).error();
  const std::filesystem::path file = *run / "security" / "service_token";
  auto existing = read_token_file(file);
  if (!existing) return std::move(existing).error();
  if (const char* env = std::getenv(kServiceTokenVariable); env && *env) {
    // Programs that git starts for us (credential helper, hooks) get no token in their
    // environment and read this file, so it must hold the token in use.
    const std::string token = env;
    if (!*existing || **existing != token) {
      if (auto written = write_file_atomic(file, token, 0600); !written)
        return failed_precondition(written.error().message);
    }
    return token;
  }
  if (*existing && !(*existing)->empty()) return **existing;
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) return internal_error("cannot generate service token");
  const std::string token = hex_encode(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
  // Written beside the target and linked into place: link() fails if another program won the
  // race, and then its token is the one everybody uses.
  std::filesystem::path tmp = file;
  tmp += ".new-" + std::to_string(::getpid());
  if (auto written = write_file_atomic(tmp, token, 0600); !written) return failed_precondition(written.error().message);
  int rc = ::link(tmp.c_str(), file.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST)
    return failed_precondition("cannot create " + file.string() + ": " + std::strerror(err));
  if (rc == 0) return token;
  auto winner = read_token_file(file);
  if (!winner) return std::move(winner).error();
  if (!*winner || (*winner)->empty()) return failed_precondition("unreadable service token file " + file.string());
  return **winner;
}

class TokenInterceptor : public grpc::experimental::Interceptor {
 public:
  explicit TokenInterceptor(std::string token) : token_(std::move(token)) {}
  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
    if (!token_.empty() &&
        methods->QueryInterceptionHookPoint(grpc::experimental::InterceptionHookPoints::PRE_SEND_INITIAL_METADATA))
      methods->GetSendInitialMetadata()->insert({kServiceTokenHeader, token_});
    methods->Proceed();
  }

 private:
  std::string token_;
};

class TokenInterceptorFactory : public grpc::experimental::ClientInterceptorFactoryInterface {
 public:
  explicit TokenInterceptorFactory(std::string token) : token_(std::move(token)) {}
  grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) override {
    return new TokenInterceptor(token_);
  }

 private:
  std::string token_;
};

class TokenProcessor : public grpc::AuthMetadataProcessor {
 public:
  explicit TokenProcessor(std::string token) : token_(std::move(token)) {}
  bool IsBlocking() const override { return false; }
  grpc::Status Process(const InputMetadata& auth_metadata, grpc::AuthContext*, OutputMetadata* consumed,
                       OutputMetadata*) override {
    auto it = auth_metadata.find(kServiceTokenHeader);
    if (token_.empty() || it == auth_metadata.end() ||
        !equal_secret(std::string_view(it->second.data(), it->second.size()), token_))
      return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, kBadTokenText);
    // Consumed so that handlers (and anything they forward) never see the token.
    consumed->insert(
        {std::string(it->first.data(), it->first.size()), std::string(it->second.data(), it->second.size())});
    return grpc::Status::OK;
  }

 private:
  std::string token_;
};

}  // namespace

Result<std::string> resolve_service_token() { return load_or_create_token(); }

bool equal_secret(std::string_view presented, std::string_view expected) {
  return presented.size() == expected.size() && CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

Result<std::string> service_token() {
  static const Result<std::string> token = resolve_service_token();
  return token;
}

// An empty token stands for none: nothing is sent, and the check refuses every call.
std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> service_token_sender() {
  Result<std::string> token = service_token();
  return std::make_unique<TokenInterceptorFactory>(token ? *token : std::string());
}

std::shared_ptr<grpc::AuthMetadataProcessor> service_token_check() {
  Result<std::string> token = service_token();
  return std::make_shared<TokenProcessor>(token ? *token : std::string());
}

}  // namespace ostrel

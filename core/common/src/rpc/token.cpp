#include "ostrel/common/rpc/token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

namespace ostrel {
namespace {

std::string load_or_create_token() {
  std::filesystem::path file = ostrel_run_dir() / "security" / "service_token";
  if (const char* env = std::getenv(kServiceTokenVariable); env && *env) {
    // Programs that git starts for us (credential helper, hooks) get no token in their
    // environment and read this file, so it must hold the token in use.
    const std::string token = env;
    auto existing = read_file(file);
    if (!existing || trim_ascii_white_space(*existing) != token) write_file_atomic(file, token, 0600);
    return token;
  }
  if (auto existing = read_file(file)) {
    std::string t(trim_ascii_white_space(*existing));
    if (!t.empty()) return t;
  }
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("cannot generate service token");
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : raw) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 15]);
  }
  // Written beside the target and linked into place: link() fails if another program won the
  // race, and then its token is the one everybody uses.
  std::filesystem::path tmp = file;
  tmp += ".new-" + std::to_string(::getpid());
  write_file_atomic(tmp, token, 0600);
  int rc = ::link(tmp.c_str(), file.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST) throw std::system_error(err, std::generic_category(), "cannot create " + file.string());
  if (rc != 0) {
    auto winner = read_file(file);
    if (!winner || trim_ascii_white_space(*winner).empty())
      throw std::runtime_error("unreadable service token file " + file.string());
    return std::string(trim_ascii_white_space(*winner));
  }
  return token;
}

bool equal_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

class TokenInterceptor : public grpc::experimental::Interceptor {
 public:
  explicit TokenInterceptor(std::string token) : token_(std::move(token)) {}
  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
    if (methods->QueryInterceptionHookPoint(grpc::experimental::InterceptionHookPoints::PRE_SEND_INITIAL_METADATA))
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
    if (it == auth_metadata.end() || !equal_secret(std::string(it->second.data(), it->second.size()), token_))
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

std::string resolve_service_token() { return load_or_create_token(); }

std::string service_token() {
  static const std::string token = resolve_service_token();
  return token;
}

std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> service_token_sender() {
  return std::make_unique<TokenInterceptorFactory>(service_token());
}

std::shared_ptr<grpc::AuthMetadataProcessor> service_token_check() {
  return std::make_shared<TokenProcessor>(service_token());
}

}  // namespace ostrel

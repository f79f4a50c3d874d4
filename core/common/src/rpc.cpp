/*
 * Gives local gRPC clients and servers a shared secret token and common connection settings. The
 * token comes from the environment or a file, is loaded once per process, and is put into the
 * initial metadata of backend calls by a client interceptor. On the server, an auth metadata
 * processor compares it before a handler runs. The calls travel unencrypted, and a backend server
 * starts only on a loopback address. Unix socket channels and credentials work without the token.
 */
#include "ostrel/common/rpc.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <grpcpp/security/auth_metadata_processor.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/support/client_interceptor.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

namespace ostrel {
namespace {

// Sources are tried in order: a non-empty environment variable, a non-blank token file, then a new
// random token. The environment value is returned untrimmed and is not written to the file.
std::string load_or_create_token() {
  if (const char* env = std::getenv("OSTREL_SERVICE_TOKEN"); env && *env) return env;
  std::filesystem::path file = ostrel_run_dir() / "security" / "service_token";
  if (auto existing = read_file(file)) {
    std::string t(trim_ascii_white_space(*existing));
    if (!t.empty()) return t;
  }
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("cannot generate service token");
  static const char* hex = "0123456789abcdef";
  std::string token;
  // Each byte becomes two digits, high half first: 0xAF gives 'a' (10) then 'f' (15), so 32 bytes
  // make a 64-character token.
  for (unsigned char b : raw) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 15]);
  }
  // Written beside the target and linked into place: link() fails if another program won the
  // race, and then its token is the one everybody uses.
  std::filesystem::path tmp = file;
  // The process id keeps two processes that start together from writing the same temporary file.
  tmp += ".new-" + std::to_string(::getpid());
  write_file_atomic(tmp, token, 0600);
  int rc = ::link(tmp.c_str(), file.c_str());
  // Saved before unlink(), which may overwrite errno.
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST) throw std::system_error(err, std::generic_category(), "cannot create " + file.string());
  // Here the file already exists, so its token is read back and the one generated above is
  // dropped. A file that is still blank raises an error and is not replaced.
  if (rc != 0) {
    auto winner = read_file(file);
    if (!winner || trim_ascii_white_space(*winner).empty()) throw std::runtime_error("unreadable service token file " + file.string());
    return std::string(trim_ascii_white_space(*winner));
  }
  return token;
}

bool equal_secret(const std::string& a, const std::string& b) {
  // The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both buffers. Its
  // running time does not depend on where they differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

class TokenInterceptor : public grpc::experimental::Interceptor {
 public:
  explicit TokenInterceptor(std::string token) : token_(std::move(token)) {}
  // gRPC calls this at several stages of a call, and the token is added only at the one before
  // initial metadata goes out. Proceed() must run at every stage, or the call would stall.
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
  // gRPC asks for an interceptor per call and takes ownership of the returned pointer.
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
    // A missing header and a wrong token get the same status and text. Metadata values are not
    // null-terminated, so the copy is made from pointer and length.
    if (it == auth_metadata.end() || !equal_secret(std::string(it->second.data(), it->second.size()), token_))
      return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, kBadTokenText);
    // Consumed so that handlers (and anything they forward) never see the token.
    consumed->insert({std::string(it->first.data(), it->first.size()), std::string(it->second.data(), it->second.size())});
    return grpc::Status::OK;
  }

 private:
  std::string token_;
};

std::string host_of(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  if (auto slash = address.find('/'); slash != std::string_view::npos) address = address.substr(0, slash);
  if (!address.empty() && address.front() == '[') {
    auto close = address.find(']');
    return close == std::string_view::npos ? std::string() : std::string(address.substr(1, close - 1));
  }
  auto colon = address.rfind(':');
  return std::string(colon == std::string_view::npos ? address : address.substr(0, colon));
}

}  // namespace

std::string service_token() {
  // Initialised on the first call, even with several threads calling at once. If loading throws,
  // nothing is stored and the next call tries again.
  static const std::string token = load_or_create_token();
  return token;
}

std::string grpc_target(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.substr(0, scheme.size()) == scheme) {
      address.remove_prefix(scheme.size());
      while (!address.empty() && address.back() == '/') address.remove_suffix(1);
      break;
    }
  }
  return std::string(address);
}

// Names other than "localhost" are not resolved, so they count as not loopback, as does an empty
// host.
bool is_loopback_address(std::string_view address) {
  std::string host = host_of(address);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

grpc::ChannelArguments default_channel_arguments() {
  grpc::ChannelArguments args;
  // -1 lifts gRPC's message size limit.
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  return args;
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address) {
  return make_backend_channel(address, default_channel_arguments());
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address, const grpc::ChannelArguments& args) {
  std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
  // The first channel may read or create the token file here, so errors from loading it reach the
  // caller.
  interceptors.push_back(std::make_unique<TokenInterceptorFactory>(service_token()));
  return grpc::experimental::CreateCustomChannelWithInterceptors(
      grpc_target(address), grpc::InsecureChannelCredentials(), args, std::move(interceptors));
}

// Adds no token interceptor, which matches unix_server_credentials(), where no token processor is
// set.
std::shared_ptr<grpc::Channel> make_unix_channel(const std::filesystem::path& socket) {
  return grpc::CreateCustomChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials(),
                                   default_channel_arguments());
}

std::shared_ptr<grpc::ServerCredentials> backend_server_credentials() {
  // Local-TCP credentials refuse peers that are not on this machine; the wire stays plain HTTP/2.
  auto creds = grpc::experimental::LocalServerCredentials(LOCAL_TCP);
  creds->SetAuthMetadataProcessor(std::make_shared<TokenProcessor>(service_token()));
  return creds;
}

std::shared_ptr<grpc::ServerCredentials> unix_server_credentials() {
  return grpc::experimental::LocalServerCredentials(UDS);
}

void apply_server_defaults(grpc::ServerBuilder& builder) {
  builder.SetMaxReceiveMessageSize(-1);
  builder.SetMaxSendMessageSize(-1);
  // A second server on a taken port must fail rather than silently share it.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
}

std::unique_ptr<grpc::Server> start_backend_server(const std::string& address,
                                                   const std::vector<grpc::Service*>& services, int* bound_port) {
  if (!is_loopback_address(address))
    throw std::invalid_argument("refusing to listen on " + address + ": only loopback addresses are allowed");
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  int port = 0;
  // gRPC fills port during BuildAndStart(), not here, so it must stay in scope and be read only
  // afterwards. The builder keeps plain pointers to the services, which must outlive the server.
  builder.AddListeningPort(grpc_target(address), backend_server_credentials(), &port);
  for (auto* s : services) builder.RegisterService(s);
  auto server = builder.BuildAndStart();
  // A port still at 0 means the bind failed. If the address asked for port 0, this is the number
  // the system chose.
  if (!server || port == 0) throw std::runtime_error("cannot listen on " + address + ": address in use or not permitted");
  if (bound_port) *bound_port = port;
  return server;
}

}  // namespace ostrel

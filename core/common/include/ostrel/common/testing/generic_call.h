// One unary call by method name with a raw message body, waited for: tests send bytes that no
// generated stub would (malformed, oversized) and read the reply as it came.
#pragma once

#include <grpcpp/generic/generic_stub.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace ostrel::testing {

inline grpc::Status generic_unary_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                                       grpc::ByteBuffer* request, grpc::ByteBuffer* reply) {
  grpc::GenericStub stub(channel);
  grpc::ClientContext ctx;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  grpc::Status result;
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), request, reply, [&](grpc::Status st) {
    std::lock_guard l(mu);
    result = st;
    done = true;
    cv.notify_one();
  });
  std::unique_lock l(mu);
  cv.wait(l, [&] { return done; });
  return result;
}

}  // namespace ostrel::testing

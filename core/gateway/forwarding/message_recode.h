// Every forwarded message is checked against its type and, where that changes it, written again,
// so unknown fields are dropped and an unreadable message never travels on. This works on gRPC's byte buffers at the
// forwarding boundary, so its answer is the status the call ends with.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <memory>

namespace ostrel::gateway::forwarding {

// Checks `in` as an encoding of `type` and puts it into `out`, re-encoded when it has unknown
// fields or its type holds floats (or `decoded` is asked for): OUT_OF_RANGE above 4 MiB, INTERNAL
// with the decode text when unreadable. With `decoded`, the message read is handed back.
grpc::Status recode(const google::protobuf::Descriptor& type, const grpc::ByteBuffer& in, grpc::ByteBuffer* out,
                    std::unique_ptr<google::protobuf::Message>* decoded = nullptr);

}  // namespace ostrel::gateway::forwarding

// gRPC serialization of gitclient.v1 messages through the wire checker, so that every server and
// client of the system rejects unreadable messages with INTERNAL and the exact decode text, drops
// unknown fields and never writes -0.0. Included by ostrel/proto/messages.h, so it precedes the
// generated service code; never include the generated *.grpc.pb.h directly.
#pragma once

#include <grpcpp/impl/codegen/byte_buffer.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/codegen/serialization_traits.h>
#include <grpcpp/support/status.h>

#include <optional>

#include "gitclient.pb.h"

namespace ostrel::wire {
grpc::Status serialize(const google::protobuf::Message& msg, grpc::ByteBuffer* bb, bool* own_buffer);
grpc::Status deserialize(grpc::ByteBuffer* buffer, google::protobuf::Message* msg);
// Flattens a received buffer; the gateway uses it for the messages it forwards.
std::string byte_buffer_to_string(const grpc::ByteBuffer& buffer);
// Status for a received message above the 4 MiB limit, or OK.
grpc::Status check_size(std::size_t size);
// gRPC's synchronous client turns a failed reply decode into a bare "no message" status; the
// decode failure is kept per thread so the client wrapper can report it instead.
void clear_receive_failure();
std::optional<grpc::Status> take_receive_failure();
}  // namespace ostrel::wire

#define OSTREL_WIRE_MESSAGE(Name)                                                                 \
  template <>                                                                                     \
  class SerializationTraits<::gitclient::v1::Name, void> {                                        \
   public:                                                                                        \
    static Status Serialize(const ::gitclient::v1::Name& msg, ByteBuffer* bb, bool* own_buffer) { \
      return ::ostrel::wire::serialize(msg, bb, own_buffer);                                      \
    }                                                                                             \
    static Status Deserialize(ByteBuffer* buffer, ::gitclient::v1::Name* msg) {                   \
      return ::ostrel::wire::deserialize(buffer, msg);                                            \
    }                                                                                             \
  };

namespace grpc {
#include "gitclient_messages.inc"

// The generated unary stubs and handlers serialize through the MessageLite base type, so the
// checking traits are installed there too; full messages are all ours, anything else keeps the
// library's behaviour.
template <>
class SerializationTraits<::google::protobuf::MessageLite, void> {
 public:
  static Status Serialize(const ::google::protobuf::MessageLite& msg, ByteBuffer* bb, bool* own_buffer) {
    if (const auto* full = dynamic_cast<const ::google::protobuf::Message*>(&msg))
      return ::ostrel::wire::serialize(*full, bb, own_buffer);
    return GenericSerialize<ProtoBufferWriter, ::google::protobuf::MessageLite>(msg, bb, own_buffer);
  }
  static Status Deserialize(ByteBuffer* buffer, ::google::protobuf::MessageLite* msg) {
    if (auto* full = dynamic_cast<::google::protobuf::Message*>(msg)) return ::ostrel::wire::deserialize(buffer, full);
    return GenericDeserialize<ProtoBufferReader, ::google::protobuf::MessageLite>(buffer, msg);
  }
};
}  // namespace grpc

#undef OSTREL_WIRE_MESSAGE

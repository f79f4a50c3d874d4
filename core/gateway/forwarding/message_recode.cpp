#include "forwarding/message_recode.h"

#include <google/protobuf/message.h>

#include <memory>

#include "ostrel/proto/traits.h"
#include "ostrel/proto/wire.h"

namespace ostrel::gateway::forwarding {

grpc::Status recode(const google::protobuf::Descriptor& type, const grpc::ByteBuffer& in, grpc::ByteBuffer* out,
                    std::unique_ptr<google::protobuf::Message>* decoded) {
  if (grpc::Status st = wire::check_size(in.Length()); !st.ok()) return st;
  std::string bytes = wire::byte_buffer_to_string(in);
  // Writing again changes nothing a reader can see when the check finds no unknown field and the
  // type holds no float: the buffer travels on as it came, without being parsed and written (most
  // of the gateway's work on a page of history).
  if (decoded == nullptr && !wire::may_hold_float(type)) {
    wire::CheckResult checked = wire::check(type, bytes);
    if (checked.error) return grpc::Status(grpc::StatusCode::INTERNAL, checked.error->text());
    if (!checked.has_unknown_fields) {
      grpc::ByteBuffer same(in);
      out->Swap(&same);
      return grpc::Status::OK;
    }
  }
  const google::protobuf::Message* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(&type);
  std::unique_ptr<google::protobuf::Message> msg(prototype->New());
  if (auto err = wire::decode(bytes, *msg)) return grpc::Status(grpc::StatusCode::INTERNAL, err->text());
  std::string encoded = wire::encode(*msg);
  grpc::Slice slice(encoded);
  grpc::ByteBuffer fresh(&slice, 1);
  out->Swap(&fresh);
  if (decoded != nullptr) *decoded = std::move(msg);
  return grpc::Status::OK;
}

}  // namespace ostrel::gateway::forwarding

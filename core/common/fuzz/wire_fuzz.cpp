// The strict wire reader over arbitrary bytes, as any peer may send them: the first byte picks the
// message type. Whatever the checker takes must decode, and what it decodes must read back the
// same after writing it again.
#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gitclient.pb.h"
#include "ostrel/proto/wire.h"

namespace {

using google::protobuf::Descriptor;

void add_with_nested(const Descriptor* type, std::vector<const Descriptor*>& out) {
  out.push_back(type);
  for (int i = 0; i < type->nested_type_count(); ++i) add_with_nested(type->nested_type(i), out);
}

const std::vector<const Descriptor*>& message_types() {
  static const std::vector<const Descriptor*> types = [] {
    std::vector<const Descriptor*> out;
    const auto* file = gitclient::v1::HistoryEntry::descriptor()->file();
    for (int i = 0; i < file->message_type_count(); ++i) add_with_nested(file->message_type(i), out);
    return out;
  }();
  return types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& types = message_types();
  const Descriptor& type = *types[data[0] % types.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto checked = ostrel::wire::check(type, bytes);
  const auto* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(&type);
  std::unique_ptr<google::protobuf::Message> message(prototype->New());
  const auto decoded = ostrel::wire::decode(bytes, *message);
  if (checked.error.has_value() != decoded.has_value()) std::abort();  // check and decode disagree
  if (decoded) {
    (void)decoded->text();
    return 0;
  }
  const std::string written = ostrel::wire::encode(*message);
  std::unique_ptr<google::protobuf::Message> again(prototype->New());
  if (ostrel::wire::decode(written, *again)) std::abort();  // our own writing is refused
  if (ostrel::wire::encode(*again) != written) std::abort();
  return 0;
}

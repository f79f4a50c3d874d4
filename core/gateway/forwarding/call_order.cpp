#include "forwarding/call_order.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ostrel::gateway::forwarding {
namespace {

using google::protobuf::FieldDescriptor;

// Verbs that start the names of methods that change nothing.
constexpr std::array<std::string_view, 6> kReadVerbs = {"Get", "List", "Stream", "Preview", "View", "Version"};
// Reads whose names start with another verb.
constexpr std::array<std::string_view, 9> kOtherReads = {
    "Health",        "GlobalSearch", "DiffHook",           "ValidateCommit", "ExplainCode",
    "TestConnection", "RevealCredential", "GenerateCommitMessage", "GenerateResolution"};

bool starts_with_word(std::string_view name, std::string_view verb) {
  if (!name.starts_with(verb)) return false;
  return name.size() == verb.size() || std::isupper(static_cast<unsigned char>(name[verb.size()]));
}

}  // namespace

bool is_read_method(std::string_view method_name) {
  return std::any_of(kReadVerbs.begin(), kReadVerbs.end(),
                     [&](std::string_view v) { return starts_with_word(method_name, v); }) ||
         std::find(kOtherReads.begin(), kOtherReads.end(), method_name) != kOtherReads.end();
}

const FieldDescriptor* repository_field(const google::protobuf::Descriptor& request) {
  for (const char* name : {"repo_id", "path"}) {
    const FieldDescriptor* f = request.FindFieldByName(name);
    if (f == nullptr || f->is_repeated()) continue;
    if (f->type() == FieldDescriptor::TYPE_STRING) return f;
    if (f->type() == FieldDescriptor::TYPE_MESSAGE) {
      const FieldDescriptor* value = f->message_type()->FindFieldByName("value");
      if (value != nullptr && !value->is_repeated() && value->type() == FieldDescriptor::TYPE_STRING) return f;
    }
  }
  return nullptr;
}

std::string repository_key(const google::protobuf::Message& request, const FieldDescriptor* field) {
  if (field == nullptr) return {};
  const auto* reflection = request.GetReflection();
  if (field->type() == FieldDescriptor::TYPE_STRING) return reflection->GetString(request, field);
  const google::protobuf::Message& id = reflection->GetMessage(request, field);
  return id.GetReflection()->GetString(id, id.GetDescriptor()->FindFieldByName("value"));
}

void OrderedLines::enter(const std::string& key, Start start) {
  {
    std::lock_guard g(mu_);
    auto [it, fresh] = lines_.try_emplace(key);
    if (!fresh) {
      it->second.push_back(std::move(start));
      return;
    }
  }
  start(true);
}

void OrderedLines::leave(const std::string& key) {
  Start next;
  {
    std::lock_guard g(mu_);
    auto it = lines_.find(key);
    if (it == lines_.end()) return;
    if (it->second.empty()) {
      lines_.erase(it);
      return;
    }
    next = std::move(it->second.front());
    it->second.pop_front();
  }
  // The key stays held on the next caller's behalf until it leaves in turn.
  auto shared = std::make_shared<Start>(std::move(next));
  if (!runner_.post([shared](std::stop_token) { (*shared)(true); })) (*shared)(false);
}

std::size_t OrderedLines::busy_keys() const {
  std::lock_guard g(mu_);
  return lines_.size();
}

}  // namespace ostrel::gateway::forwarding

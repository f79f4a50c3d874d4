#include "ostrel/proto/request_values.h"

#include <google/protobuf/descriptor.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gitclient.pb.h"

namespace ostrel::wire {
namespace {

namespace pb = google::protobuf;

enum class Rule { no_nul, page_token, nested };

struct Check {
  const pb::FieldDescriptor* field;
  Rule rule;
  std::string name;  // as the refusal names it
};

using Plans = std::unordered_map<const pb::Descriptor*, std::vector<Check>>;

struct RequestPlans {
  std::unordered_set<const pb::Descriptor*> requests;  // the services' input types
  Plans plans;                                         // theirs and those of the types below them
};

bool is_path_name(std::string_view name) {
  return name == "path" || name == "paths" || name == "path_hint" || name.ends_with("_path") ||
         name.ends_with("_paths");
}

// What a path field is called in a refusal: "paths" reads as one "path".
std::string path_text(std::string_view name) { return std::string(name == "paths" ? "path" : name); }

// The checks of `type` and of every message type below it, found once from the schema.
void plan(const pb::Descriptor* type, Plans& plans) {
  if (plans.count(type)) return;
  plans[type];  // marks it planned, so a type that holds itself ends the descent
  std::vector<Check> found;
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* f = type->field(i);
    const std::string_view name = f->name();
    if (f->type() == pb::FieldDescriptor::TYPE_STRING || f->type() == pb::FieldDescriptor::TYPE_BYTES) {
      if (is_path_name(name)) found.push_back({f, Rule::no_nul, path_text(name)});
      else if (name == "page_token" || name == "cursor") found.push_back({f, Rule::page_token, std::string(name)});
    } else if (f->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
      const pb::Descriptor* sub = f->message_type();
      // A file path travels as bytes in its own message: the field's name says it is a path.
      if (sub == gitclient::v1::FilePath::descriptor() && is_path_name(name)) {
        found.push_back({f, Rule::nested, path_text(name)});
        continue;
      }
      plan(sub, plans);
      found.push_back({f, Rule::nested, std::string(name)});
    }
  }
  plans[type] = std::move(found);
}

// Every request type of every service, with the checks of the types below it.
const RequestPlans& request_plans() {
  static const RequestPlans plans = [] {
    RequestPlans out;
    Plans& p = out.plans;
    const pb::FileDescriptor* file = gitclient::v1::RepoId::descriptor()->file();
    for (int s = 0; s < file->service_count(); ++s) {
      for (int m = 0; m < file->service(s)->method_count(); ++m) {
        out.requests.insert(file->service(s)->method(m)->input_type());
        plan(file->service(s)->method(m)->input_type(), p);
      }
    }
    // Types with nothing to check anywhere below them are dropped, so their walk stops at once.
    bool changed = true;
    while (changed) {
      changed = false;
      for (auto& [type, checks] : p) {
        std::erase_if(checks, [&](const Check& c) {
          if (c.rule != Rule::nested || c.field->message_type() == gitclient::v1::FilePath::descriptor()) return false;
          auto it = p.find(c.field->message_type());
          const bool empty = it == p.end() || it->second.empty();
          changed |= empty;
          return empty;
        });
      }
    }
    return out;
  }();
  return plans;
}

std::optional<std::string> check_text(const Check& c, std::string_view value) {
  if (c.rule == Rule::no_nul && value.find('\0') != std::string_view::npos)
    return c.name + " must not contain a NUL byte";
  if (c.rule == Rule::page_token && value.size() > kPageTokenLimit)
    return c.name + " is longer than " + std::to_string(kPageTokenLimit) + " bytes";
  return std::nullopt;
}

std::optional<std::string> walk(const pb::Message& msg, const Plans& plans);

std::optional<std::string> check_one(const pb::Message& msg, const Check& c, const Plans& plans) {
  const pb::Reflection* r = msg.GetReflection();
  std::string scratch;
  if (c.rule != Rule::nested) {
    if (c.field->is_repeated()) {
      for (int i = 0, n = r->FieldSize(msg, c.field); i < n; ++i)
        if (auto bad = check_text(c, r->GetRepeatedStringReference(msg, c.field, i, &scratch))) return bad;
      return std::nullopt;
    }
    return check_text(c, r->GetStringReference(msg, c.field, &scratch));
  }
  auto sub_check = [&](const pb::Message& sub) -> std::optional<std::string> {
    if (sub.GetDescriptor() == gitclient::v1::FilePath::descriptor()) {
      const auto& path = static_cast<const gitclient::v1::FilePath&>(sub);
      return check_text({c.field, Rule::no_nul, c.name}, path.raw());
    }
    return walk(sub, plans);
  };
  if (c.field->is_repeated()) {
    for (int i = 0, n = r->FieldSize(msg, c.field); i < n; ++i)
      if (auto bad = sub_check(r->GetRepeatedMessage(msg, c.field, i))) return bad;
    return std::nullopt;
  }
  if (!r->HasField(msg, c.field)) return std::nullopt;
  return sub_check(r->GetMessage(msg, c.field));
}

std::optional<std::string> walk(const pb::Message& msg, const Plans& plans) {
  auto it = plans.find(msg.GetDescriptor());
  if (it == plans.end()) return std::nullopt;
  for (const Check& c : it->second)
    if (auto bad = check_one(msg, c, plans)) return bad;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> refuse_request_values(const google::protobuf::Message& request) {
  const RequestPlans& plans = request_plans();
  if (!plans.requests.count(request.GetDescriptor())) return std::nullopt;
  return walk(request, plans.plans);
}

}  // namespace ostrel::wire

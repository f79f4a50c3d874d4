/*
 * Stores, reads and deletes one secret per account through libsecret's blocking calls, with items
 * matched by the schema built here. The three operations share one path: the account is checked
 * first, then a refused session bus is answered, and only then is libsecret called. A GError is
 * examined before the return value, because a null or false result without an error means
 * something else: no matching item for a lookup or a delete. Failures become Result errors, split
 * into storage that cannot be reached and an operation that failed.
 */
#include "store/native_secret_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "ostrel/base/utf8.h"
#include "store/secret_schema.h"

namespace ostrel::cred::store {

const SecretSchema* credential_secret_schema() {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid; C++ runs this initialiser once even when threads race to it.
  static const SecretSchema s = [] {
    // The braces zero the whole attribute array. libsecret reads attributes up to the first null
    // name, so the zeroed third slot ends the list after "account".
    SecretSchema built{};
    built.name = "app.ostrel.Credential";
    // Without flags, the schema name takes part in matching too: an item with the same two
    // attributes under another schema is not found.
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &s;
}

namespace {

const SecretSchema* schema() { return credential_secret_schema(); }

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// The bus or the daemon being absent, or the collection locked, means storage cannot be
// reached at all; anything else is a failure of the operation itself.
Error to_storage_error(const GError* e) {
  // GLib error codes mean something only within their domain, so the number is a fallback for a
  // null or empty message: code 2 gives "error code 2".
  std::string detail = e->message && *e->message ? e->message : "error code " + std::to_string(e->code);
  bool access =
      e->domain == G_DBUS_ERROR || e->domain == G_IO_ERROR ||
      (e->domain == SECRET_ERROR && (e->code == SECRET_ERROR_IS_LOCKED || e->code == SECRET_ERROR_NO_SUCH_OBJECT));
  if (access) return {ErrorCode::kUnavailable, "Couldn't access platform secure storage: " + detail};
  return internal_error("Platform secure storage failure: " + detail);
}

Error missing_item() { return not_found(kNotFoundText); }

Error unreachable(const Error& refused_bus) {
  return {ErrorCode::kUnavailable, "Couldn't access platform secure storage: " + refused_bus.message};
}

// An empty account would match every item of the service.
bool valid_account(const std::string& id) { return !id.empty(); }
Error invalid_account() { return invalid_argument("Attribute user is invalid: cannot be empty"); }

}  // namespace

Result<> NativeSecretStore::set_secret(const std::string& id, const std::string& secret) {
  if (!valid_account(id)) return invalid_account();
  if (refused_bus_) return unreachable(*refused_bus_);
  GError* raw = nullptr;
  std::string label = std::string(kKeychainService) + ": " + id;
  // Stores into the default collection, replacing an item with the same attributes.
  // As bytes with their length: a C string would end the secret at its first NUL.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  gboolean ok =
      secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw,
                                        "service", kKeychainService, "account", id.c_str(), nullptr);
  // Wrapped after the call, since libsecret writes the error through &raw; from here each return
  // frees it.
  ErrorPtr err(raw);
  if (err) return to_storage_error(err.get());
  if (!ok) return internal_error("Platform secure storage failure: the item was not stored");
  return success();
}

Result<std::string> NativeSecretStore::get_secret(const std::string& id) {
  if (!valid_account(id)) return invalid_account();
  if (refused_bus_) return unreachable(*refused_bus_);
  GError* raw = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(schema(), nullptr, &raw, "service", kKeychainService, "account",
                                                    id.c_str(), nullptr));
  ErrorPtr err(raw);
  if (err) return to_storage_error(err.get());
  // Null with no error set is libsecret's answer for "no such item", hence kNotFound and not a
  // storage failure.
  if (!value) return missing_item();
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  // Built from pointer and length, so NUL bytes inside the secret survive; null data becomes an
  // empty string.
  std::string text(data ? data : "", data ? length : 0);
  // set_secret takes any bytes, so the encoding is checked on the way out.
  if (!is_valid_utf8(text)) return internal_error("Password cannot be UTF-8 encoded");
  return text;
}

Result<> NativeSecretStore::delete_secret(const std::string& id) {
  if (!valid_account(id)) return invalid_account();
  if (refused_bus_) return unreachable(*refused_bus_);
  GError* raw = nullptr;
  gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &raw, "service", kKeychainService, "account", id.c_str(), nullptr);
  ErrorPtr err(raw);
  if (err) return to_storage_error(err.get());
  if (!removed) return missing_item();
  return success();
}

}  // namespace ostrel::cred::store

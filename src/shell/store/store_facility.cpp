/*
 * Registers the named operations through which pages reach the stores and the resource table. load
 * and get_store take a path and answer a store's rid; the other store operations take that rid,
 * which on_store resolves before the operation's own lambda runs. Argument errors become error
 * replies, and each path through a handler replies once. The handlers hold references to the
 * StoreRegistry and the ResourceTable, so both must outlive them.
 */
#include "shell/store/store_facility.hpp"

#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// Options of `load`: either flat among the arguments or under "options".
Result<StoreOptions> load_options(const Invocation& invocation) {
  const json& args = invocation.args;
  const json* source = &args;
  // An "options" that is not an object is passed over, and the fields are looked for among the
  // arguments themselves.
  if (auto nested = args.find("options"); nested != args.end() && nested->is_object()) {
    source = &*nested;
  }
  StoreOptions options;
  // A null counts as absent and leaves the preset empty object.
  if (auto defaults = source->find("defaults"); defaults != source->end() && !defaults->is_null()) {
    if (!defaults->is_object()) {
      return err("invalid args `options` for command `load`: defaults must be an object");
    }
    options.defaults = *defaults;
  }
  if (auto autosave = source->find("autoSave"); autosave != source->end()) {
    // True, null and a missing field keep the preset 100 ms, false turns autosave off, and 250
    // sets 250 ms. Zero is accepted and still goes through the timer; -5 and 1.5 end in the error.
    if (autosave->is_boolean()) {
      if (!autosave->get<bool>()) options.auto_save.reset();
    } else if (autosave->is_number_integer() && autosave->get<std::int64_t>() >= 0) {
      options.auto_save = std::chrono::milliseconds(autosave->get<std::int64_t>());
    } else if (!autosave->is_null()) {
      return err(
          "invalid args `options` for command `load`: autoSave must be a boolean or a number of "
          "milliseconds");
    }
  }
  return options;
}

using StoreOp = std::function<Result<json>(const Invocation&, Store&)>;

// An operation on the store the page names by `rid`.
FacilityOp on_store(StoreRegistry& stores, StoreOp op) {
  // The operation is moved into the handler, which lives on after this function returns; the
  // registry is only referred to.
  return [&stores, op = std::move(op)](const Invocation& invocation, Reply reply) {
    auto rid = rid_arg(invocation);
    // Returning here keeps the reply to a single call, as Reply requires.
    if (!rid) return reply(rid.error_value());
    auto store = stores.get(*rid);
    if (!store) return reply(err("resource id " + std::to_string(*rid) + " is invalid"));
    reply(op(invocation, *store));
  };
}

Result<json> with_key(const Invocation& invocation,
                      const std::function<json(const std::string&)>& op) {
  auto key = string_arg(invocation, "key");
  if (!key) return key.error_value();
  // The operation runs before this returns, so callers can pass lambdas that capture their locals
  // by reference.
  return op(*key);
}

Result<json> done(Result<void> result) {
  if (!result) return result.error_value();
  // Success carries no value, so the page receives JSON null.
  return json();
}

}  // namespace

void add_store_facility(FacilityRegistry& registry, StoreRegistry& stores,
                        ResourceTable& resources) {
  registry.add("plugin:store|load", [&stores](const Invocation& invocation, Reply reply) {
    auto path = string_arg(invocation, "path");
    if (!path) return reply(path.error_value());
    auto options = load_options(invocation);
    if (!options) return reply(options.error_value());
    auto store = stores.open(*path, std::move(*options));
    if (!store) return reply(store.error_value());
    // Loading the same path again answers the same rid, since the registry hands back the store it
    // already holds.
    reply(json((*store)->rid()));
  });
  registry.add("plugin:store|get_store", [&stores](const Invocation& invocation, Reply reply) {
    auto path = string_arg(invocation, "path");
    if (!path) return reply(path.error_value());
    auto store = stores.find(*path);
    // Answers null for a store that is not open, and does not open it.
    reply(store ? json(store->rid()) : json());
  });

  registry.add("plugin:store|get", on_store(stores, [](const Invocation& inv, Store& store) {
                 return with_key(inv, [&](const std::string& key) {
                   auto value = store.get(key);
                   // The second element tells a stored null, [null,true], from a missing key,
                   // [null,false].
                   return json::array({value ? *value : json(), value.has_value()});
                 });
               }));
  registry.add("plugin:store|set", on_store(stores, [](const Invocation& inv, Store& store) {
                 auto key = string_arg(inv, "key");
                 // The returns spell out Result<json> because a lambda without a declared return
                 // type must deduce the same type from each of them.
                 if (!key) return Result<json>(key.error_value());
                 auto value = value_arg(inv, "value");
                 if (!value) return Result<json>(value.error_value());
                 store.set(*key, std::move(*value));
                 return Result<json>(json());
               }));
  registry.add("plugin:store|has", on_store(stores, [](const Invocation& inv, Store& store) {
                 return with_key(inv, [&](const std::string& key) { return json(store.has(key)); });
               }));
  registry.add("plugin:store|delete", on_store(stores, [](const Invocation& inv, Store& store) {
                 // A missing key is no error here; the page gets false.
                 return with_key(inv,
                                 [&](const std::string& key) { return json(store.remove(key)); });
               }));
  registry.add("plugin:store|clear", on_store(stores, [](const Invocation&, Store& store) {
                 store.clear();
                 return Result<json>(json());
               }));
  registry.add("plugin:store|reset", on_store(stores, [](const Invocation&, Store& store) {
                 store.reset();
                 return Result<json>(json());
               }));
  registry.add("plugin:store|keys", on_store(stores, [](const Invocation&, Store& store) {
                 return Result<json>(json(store.keys()));
               }));
  registry.add("plugin:store|values", on_store(stores, [](const Invocation&, Store& store) {
                 return Result<json>(json(store.values()));
               }));
  registry.add("plugin:store|entries", on_store(stores, [](const Invocation&, Store& store) {
                 json all = json::array();
                 // Each pair becomes a two-element array, so the page gets [["a",1],["b",2]],
                 // sorted by key as nlohmann::json keeps its objects.
                 for (auto& [key, value] : store.entries()) all.push_back({key, value});
                 return Result<json>(std::move(all));
               }));
  registry.add("plugin:store|length", on_store(stores, [](const Invocation&, Store& store) {
                 return Result<json>(json(store.length()));
               }));
  registry.add("plugin:store|reload", on_store(stores, [](const Invocation&, Store& store) {
                 return done(store.reload());
               }));
  registry.add("plugin:store|save", on_store(stores, [](const Invocation&, Store& store) {
                 return done(store.save());
               }));

  registry.add("plugin:resources|close", [&resources](const Invocation& invocation, Reply reply) {
    auto rid = rid_arg(invocation);
    if (!rid) return reply(rid.error_value());
    // Closing a store succeeds for the page yet leaves it in the table, because Store::close
    // answers false; its rid stays usable afterwards.
    if (!resources.close(*rid)) {
      return reply(err("resource id " + std::to_string(*rid) + " is invalid"));
    }
    reply(json());
  });
}

}  // namespace ambrin::shell

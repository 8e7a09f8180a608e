/*
 * Answers the pages' requests to check for, download and install an update. Each step hands the
 * page a resource id that the next step takes back: check returns the id of an offer, download
 * turns that into the id of the fetched bytes, and install needs both. Arguments are read and ids
 * looked up in the handler itself, while the slow work goes through spawn and replies from there.
 * The handlers share one settings object and one table of resources.
 */
#include "shell/updater.hpp"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "shell/command_args.hpp"

namespace ambrin::shell {
namespace {

using updater::AvailableUpdate;

// What the pages hold between calls: offered updates and verified downloads. A new
// offer forgets the earlier ones and their downloads, so that repeated checks do not
// pile up copies of the program in memory.
class UpdaterResources {
 public:
  // Offers and downloads draw their ids from one counter that clearing does not reset, so a stale
  // id finds nothing instead of a newer resource. If offer 1 led to download 2, the next offer
  // gets id 3, and ids 1 and 2 then return null.
  std::uint32_t add_update(AvailableUpdate update) {
    std::lock_guard lock(mutex_);
    updates_.clear();
    bytes_.clear();
    updates_[next_] = std::make_shared<const AvailableUpdate>(std::move(update));
    return next_++;
  }
  std::shared_ptr<const AvailableUpdate> update(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = updates_.find(rid);
    return it == updates_.end() ? nullptr : it->second;
  }
  std::uint32_t add_bytes(std::string bytes) {
    std::lock_guard lock(mutex_);
    bytes_[next_] = std::make_shared<const std::string>(std::move(bytes));
    return next_++;
  }
  std::shared_ptr<const std::string> bytes(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = bytes_.find(rid);
    return it == bytes_.end() ? nullptr : it->second;
  }
  void drop_bytes(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    bytes_.erase(rid);
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<const AvailableUpdate>> updates_;
  std::map<std::uint32_t, std::shared_ptr<const std::string>> bytes_;
};

// The part after the bar: "plugin:updater|check" gives "check". Without a bar, npos + 1 wraps to 0
// and the whole command is returned.
std::string_view operation(const Invocation& invocation) {
  std::string_view command = invocation.command;
  return command.substr(command.find('|') + 1);
}

// A resource id: a whole number in the unsigned 32-bit range.
Result<std::uint32_t> rid_arg(const Invocation& invocation, std::string_view key) {
  return read_arg<std::uint32_t>(
      operation(invocation), key, invocation.args,
      [](const nlohmann::json& value) -> Result<std::uint32_t> {
        // The range is tested on 64 bits before narrowing, so -1 and 4294967296 are refused
        // instead of wrapping to a valid id. A value such as 2.0 is refused too, because it is
        // stored as a floating-point number.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
            value.get<std::int64_t>() > std::numeric_limits<std::uint32_t>::max()) {
          return err("invalid value: " + value.dump() + ", expected u32");
        }
        return value.get<std::uint32_t>();
      });
}

nlohmann::json update_json(std::uint32_t rid, const AvailableUpdate& update) {
  nlohmann::json json = {{"rid", rid},
                         {"currentVersion", update.current_version},
                         {"version", update.release.version.text()},
                         {"rawJson", update.raw_json}};
  // A missing date or note leaves its key out of the answer; it is not sent as null.
  if (update.release.pub_date) json["date"] = *update.release.pub_date;
  if (update.release.notes) json["body"] = *update.release.notes;
  return json;
}

Result<nlohmann::json> failure(const std::string& text) {
  return err(text);
}

}  // namespace

updater::UpdaterOptions program_updater_options(const context::AppContext& context,
                                                std::filesystem::path executable) {
  // The values are matched by position, so their order must follow the declaration of
  // UpdaterOptions.
  return {context.updater.endpoints, context.updater.pubkey, context.version.text(),
          context.updater.ca_file, std::move(executable)};
}

void add_updater_facility(FacilityRegistry& registry, updater::UpdaterOptions options,
                          ChannelLookup channels, Spawn spawn, Installed installed) {
  // Handlers and spawned tasks copy these pointers, which keeps the settings and the table alive
  // for as long as one of them remains.
  auto settings = std::make_shared<const updater::UpdaterOptions>(std::move(options));
  auto resources = std::make_shared<UpdaterResources>();

  registry.add("plugin:updater|check", [=](const Invocation&, Reply reply) {
    spawn([=] {
      auto update = updater::check_for_update(*settings);
      // There are two layers here: an error means the check itself failed, while an empty value
      // means there is no update to offer, which the page sees as null.
      if (!update) return reply(failure(update.error()));
      if (!*update) return reply(nlohmann::json(nullptr));
      auto rid = resources->add_update(**update);
      reply(update_json(rid, **update));
    });
  });

  registry.add("plugin:updater|download", [=](const Invocation& invocation, Reply reply) {
    auto channel_id = read_channel_arg(operation(invocation), "onEvent", invocation.args);
    if (!channel_id) return reply(failure(channel_id.error()));
    auto rid = rid_arg(invocation, "rid");
    if (!rid) return reply(failure(rid.error()));
    auto update = resources->update(*rid);
    if (!update) return reply(failure("resource id " + std::to_string(*rid) + " is invalid"));
    ChannelPtr channel = channels(invocation.window_label, *channel_id);
    if (!channel)
      return reply(failure("channel " + std::to_string(*channel_id) + " is not registered"));
    // The channel is moved so that the handler keeps no reference of its own, and the lambda is
    // mutable so that the task can reset its captured pointer. The invocation is only a reference,
    // so the task uses values read from it beforehand.
    spawn([=, channel = std::move(channel)]() mutable {
      auto bytes = updater::download_update(
          *settings, update->release, [&](const nlohmann::json& event) { channel->send(event); });
      channel.reset();  // the end marker goes out before the answer
      if (!bytes) return reply(failure(bytes.error()));
      reply(nlohmann::json(resources->add_bytes(std::move(*bytes))));
    });
  });

  registry.add("plugin:updater|install", [=](const Invocation& invocation, Reply reply) {
    auto update_rid = rid_arg(invocation, "updateRid");
    if (!update_rid) return reply(failure(update_rid.error()));
    auto bytes_rid = rid_arg(invocation, "bytesRid");
    if (!bytes_rid) return reply(failure(bytes_rid.error()));
    auto update = resources->update(*update_rid);
    if (!update) {
      return reply(failure("resource id " + std::to_string(*update_rid) + " is invalid"));
    }
    auto bytes = resources->bytes(*bytes_rid);
    if (!bytes) return reply(failure("resource id " + std::to_string(*bytes_rid) + " is invalid"));
    // The task holds its own references to the offer and the bytes, so a check that clears the
    // table meanwhile does not free them.
    spawn([=] {
      auto executable = updater::install_update(*settings, update->release, *bytes);
      if (!executable) return reply(failure(executable.error()));
      // The bytes are dropped only after a successful install; after a failure the page can try
      // again with the same ids.
      resources->drop_bytes(*bytes_rid);
      if (installed) installed(*executable);
      reply(nlohmann::json(nullptr));
    });
  });
}

}  // namespace ambrin::shell

/*
 * Hands out numbered handles on shared objects, separately for each document. The caller's webview
 * label and document pick the table, which then stores, finds and drops objects by id; both
 * classes guard their maps with a mutex of their own.
 */
#include "services/resources.hpp"

#include <nlohmann/json.hpp>

namespace brivane::services {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    const std::uint32_t id = next_++;
    entries_.emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

std::uint32_t ResourceTable::id_of(const Resource* resource) const {
    std::lock_guard lock(mutex_);
    // The map is walked in ascending order, so an object added twice answers with its lowest id.
    // Ids start at 1, which leaves 0 free for "not here".
    for (const auto& [id, entry] : entries_)
        if (entry.get() == resource) return id;
    return 0;
}

bool ResourceTable::close(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // Drops only the table's reference: a command that already looked the object up keeps it alive
    // until it is done.
    return entries_.erase(id) > 0;
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::shared_ptr<ResourceTable> ResourceTables::for_caller(const Caller& caller) {
    std::lock_guard lock(mutex_);
    Entry& entry = tables_[caller.webview_label];
    // A label seen for the first time gets an entry with no table and document 0, which a caller's
    // number might equal, so the null test is needed too. A worker still holding a replaced table
    // can finish with it, but the new document cannot reach its handles.
    if (!entry.table || entry.document != caller.document) {
        entry.document = caller.document;
        entry.table = std::make_shared<ResourceTable>();
    }
    return entry.table;
}

void add_resources_commands(const AddCommand& add) {
    add("resources|close", Runs::AtOnce,
        [](const ipc::Call& call, ResourceTable& table) -> Result<std::string> {
            auto rid = id_arg(call.args, "rid");
            if (!rid) return failure(rid.error());
            if (!table.close(*rid)) return failure("resource id " + std::to_string(*rid) + " is invalid");
            return std::string("null");
        });
}

}  // namespace brivane::services

// Handles a page holds on shell-side objects (images, menus, updates): one
// table per webview, emptied when the webview loads another document, and
// the resources service's command that releases a handle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "services/service_call.hpp"

namespace brivane::services {

class Resource {
public:
    virtual ~Resource() = default;
};

// Thread-safe: update tasks store their results from worker threads.
class ResourceTable {
public:
    std::uint32_t add(std::shared_ptr<Resource> resource);
    // nullptr when the id is unknown or names another kind of object.
    template <class T>
    std::shared_ptr<T> get(std::uint32_t id) const {
        return std::dynamic_pointer_cast<T>(find(id));
    }
    std::shared_ptr<Resource> find(std::uint32_t id) const;
    // The id an object already has in this table, or 0.
    std::uint32_t id_of(const Resource* resource) const;
    bool close(std::uint32_t id);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::map<std::uint32_t, std::shared_ptr<Resource>> entries_;
};

// The tables of all webviews. A call from a document other than the one the
// table was made for starts a fresh table: handles die with their document.
class ResourceTables {
public:
    std::shared_ptr<ResourceTable> for_caller(const Caller& caller);

private:
    struct Entry {
        std::uint64_t document = 0;
        std::shared_ptr<ResourceTable> table;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> tables_;
};

// Enters "resources|close", which releases the handle `rid`.
void add_resources_commands(const AddCommand& add);

}  // namespace brivane::services

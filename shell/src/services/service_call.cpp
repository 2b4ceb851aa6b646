/*
 * Reads typed members out of a command's arguments. The typed readers all go through optional_arg,
 * so a missing member, a null and arguments that are no object fail with the same text as a wrong
 * type.
 */
#include "services/service_call.hpp"

#include <limits>

#include <nlohmann/json.hpp>

namespace brivane::services {

using nlohmann::json;

const json* optional_arg(const json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return nullptr;
    // Points into `args`, so it is valid only while that object lives unchanged.
    return &*it;
}

Result<std::string> text_arg(const json& args, const char* name) {
    const json* v = optional_arg(args, name);
    if (!v || !v->is_string()) return fail(std::string("the argument ") + name + " must be a text");
    return v->get<std::string>();
}

Result<std::uint32_t> id_arg(const json& args, const char* name) {
    const json* v = optional_arg(args, name);
    // The range is tested in 64 bits before the cast: 4294967296 is refused here, where the cast
    // alone would make it 0. Negative numbers and fractions are not stored as unsigned and fail as
    // well.
    if (!v || !v->is_number_unsigned() ||
        v->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return fail(std::string("the argument ") + name + " must be a resource id");
    return static_cast<std::uint32_t>(v->get<std::uint64_t>());
}

Result<bool> flag_arg(const json& args, const char* name) {
    const json* v = optional_arg(args, name);
    if (!v || !v->is_boolean()) return fail(std::string("the argument ") + name + " must be true or false");
    return v->get<bool>();
}

Result<std::string> failure(std::string text) { return fail(std::move(text)); }

}  // namespace brivane::services

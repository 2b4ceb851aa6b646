#include "settings/package_stamp.hpp"

#include <array>

namespace brivane::package_stamp {
namespace {

// The block itself. Not const and read through volatile, so the compiler
// keeps it as bytes in the program's data and reads what the packaging step
// wrote there, never a value it folded in at build time. Its marker is
// exactly kMarkerSize characters; the build's own kind follows.
volatile char package_kind_stamp[kBlockSize] =
    "brivane-desktop/package-kind/v1:"
    "nsis";
static_assert(sizeof("brivane-desktop/package-kind/v1:") == kMarkerSize + 1);

std::string own_block() {
    std::string block(kBlockSize, '\0');
    for (std::size_t i = 0; i < kBlockSize; ++i) block[i] = package_kind_stamp[i];
    return block;
}

// The value field: lower-case letters, then only zero bytes. Empty is a
// well-formed value (no kind).
std::optional<std::string> value_of(std::string_view value) {
    std::size_t end = value.find('\0');
    if (end == std::string_view::npos) end = value.size();
    for (std::size_t i = 0; i < end; ++i)
        if (value[i] < 'a' || value[i] > 'z') return std::nullopt;
    for (std::size_t i = end; i < value.size(); ++i)
        if (value[i] != '\0') return std::nullopt;
    return std::string(value.substr(0, end));
}

}  // namespace

bool is_package_kind(std::string_view kind) {
    static constexpr std::array<std::string_view, 5> kinds = {"deb", "rpm", "appimage", "msi", "nsis"};
    for (std::string_view k : kinds)
        if (k == kind) return true;
    return false;
}

std::string marker() { return own_block().substr(0, kMarkerSize); }

std::optional<std::string> read_block(std::string_view block) {
    if (block.size() != kBlockSize || block.substr(0, kMarkerSize) != marker()) return std::nullopt;
    auto value = value_of(block.substr(kMarkerSize));
    if (!value || !is_package_kind(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> stamped_kind() { return read_block(own_block()); }

Result<std::size_t> find_block(std::string_view program) {
    const std::string mark = marker();
    const std::size_t at = program.find(mark);
    if (at == std::string_view::npos) return fail("the program has no package-kind stamp");
    if (program.find(mark, at + 1) != std::string_view::npos)
        return fail("the program has more than one package-kind stamp");
    if (program.size() - at < kBlockSize || !value_of(program.substr(at + kMarkerSize, kValueSize)))
        return fail("the program's package-kind stamp is damaged");
    return at;
}

Result<std::string> stamp(std::string_view program, std::string_view kind) {
    if (!is_package_kind(kind))
        return fail("'" + std::string(kind) + "' is not a package kind (deb, rpm, appimage, msi, nsis)");
    auto at = find_block(program);
    if (!at) return fail(at.error());
    std::string out(program);
    std::string value(kind);
    value.resize(kValueSize, '\0');
    out.replace(*at + kMarkerSize, kValueSize, value);
    return out;
}

}  // namespace brivane::package_stamp

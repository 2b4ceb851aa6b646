#include "updater/archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

namespace brivane::updater {
namespace {

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadDeleter>;

std::string message_of(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);
    return std::string("error reading the update archive: ") + (text ? text : fallback);
}

Result<Reader> open_zip(std::string_view bytes) {
    Reader a(archive_read_new());
    if (!a) return fail("error reading the update archive: out of memory");
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return fail(message_of(a.get(), "cannot open"));
    return a;
}

}  // namespace

bool safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // "C:evil.exe", "C:\x", and NTFS stream names all need a colon.
    if (name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

Result<void> extract_zip(std::string_view bytes, const std::filesystem::path& dir, const ExtractLimits& limits) {
    // First pass: names and types only. A hostile entry anywhere stops the
    // archive before a single file is written.
    {
        auto a = open_zip(bytes);
        if (!a) return Error{a.error()};
        archive_entry* entry = nullptr;
        int rc = 0;
        std::size_t entries = 0;
        while ((rc = archive_read_next_header(a->get(), &entry)) == ARCHIVE_OK) {
            if (++entries > limits.max_entries)
                return fail("error reading the update archive: it holds more than " +
                            std::to_string(limits.max_entries) + " entries");
            const char* name = archive_entry_pathname(entry);
            const auto type = archive_entry_filetype(entry);
            if (!name || !safe_entry_name(name))
                return fail(std::string("error reading the update archive: the entry `") + (name ? name : "") +
                            "` would be written outside the update folder");
            if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) ||
                archive_entry_symlink(entry))
                return fail(std::string("error reading the update archive: the entry `") + name +
                            "` is not a plain file or folder");
        }
        if (rc != ARCHIVE_EOF) return fail(message_of(a->get(), "cannot read an entry"));
    }

    auto a = open_zip(bytes);
    if (!a) return Error{a.error()};
    std::unique_ptr<archive, WriteDeleter> disk(archive_write_disk_new());
    if (!disk) return fail("error reading the update archive: out of memory");
    // Entry names were checked above and are joined to `dir` here, so the
    // written paths are absolute by construction; the library's own guards
    // against ".." and links on the way stay on.
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_entry* entry = nullptr;
    int rc = 0;
    std::size_t written = 0;
    while ((rc = archive_read_next_header(a->get(), &entry)) == ARCHIVE_OK) {
        const std::string target = (dir / archive_entry_pathname(entry)).string();
        archive_entry_copy_pathname(entry, target.c_str());
        // Permissions come from the process, not from the archive.
        archive_entry_set_perm(entry, archive_entry_filetype(entry) == AE_IFDIR ? 0700 : 0600);
        // The declared size would have the file extended to it (sparse, of
        // any length) however little data follows; only bytes really read
        // are written.
        archive_entry_unset_size(entry);
        if (archive_write_header(disk.get(), entry) != ARCHIVE_OK)
            return fail(message_of(disk.get(), "cannot create an entry"));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0, expected = 0;
        int data = 0;
        while ((data = archive_read_data_block(a->get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // Blocks follow each other: a gap would be a hole of any size.
            if (offset != expected)
                return fail(std::string("error reading the update archive: the entry `") +
                            archive_entry_pathname(entry) + "` has a gap in its data");
            expected += static_cast<la_int64_t>(size);
            if (size > limits.max_bytes - written)
                return fail("error reading the update archive: its contents are larger than the limit of " +
                            std::to_string(limits.max_bytes) + " bytes");
            written += size;
            if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK)
                return fail(message_of(disk.get(), "cannot write an entry"));
        }
        if (data != ARCHIVE_EOF) return fail(message_of(a->get(), "cannot extract an entry"));
        if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK)
            return fail(message_of(disk.get(), "cannot finish an entry"));
    }
    if (rc != ARCHIVE_EOF) return fail(message_of(a->get(), "cannot read an entry"));
    if (archive_write_close(disk.get()) != ARCHIVE_OK) return fail(message_of(disk.get(), "cannot finish writing"));
    return {};
}

}  // namespace brivane::updater

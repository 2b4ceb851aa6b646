/*
 * Checks how dropped files are read and which pages may receive them. read_dropped_files takes a
 * list of paths and returns the names and contents of the ones it accepts, in the order given,
 * leaving out the others without failing the whole drop. Limits on count, file size and total size
 * bound the work. accept_file_drop decides by the page and the service host.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dropped_files.hpp"

namespace brivane {
namespace {

namespace fs = std::filesystem;

class DroppedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brivane-drop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& content) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static std::vector<std::string> names(const std::vector<platform::DroppedFile>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.name);
        return out;
    }

    fs::path dir_;
};

TEST_F(DroppedFiles, OnlyRegularFilesAreReadAndNothingWaitsForAWriter) {
    const std::string notes = file("notes for the trip.txt", "pack light\n");
    const std::string empty = file("empty", "");
    // A plain open of a pipe for reading waits until a writer appears. None does here, so such an
    // open would hang the test.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_symlink(notes, path("link to notes"));
    // This device gives zeros without end, so reading it to the end would never finish.
    fs::create_symlink("/dev/zero", path("link to zeros"));
    fs::create_symlink(path("pipe"), path("link to pipe"));

    // These are ten paths, as many as the default limit takes, so the last one is still looked at
    // and the missing ones are left out for what they are.
    const auto files = read_dropped_files({
        notes, path("pipe"), path("folder"), "/dev/zero", path("link to zeros"), path("link to pipe"),
        path("missing"), "relative.txt", path("link to notes"), empty,
    });
    // A link to a regular file is read but keeps the link's own name, and an empty file still
    // counts as a file.
    EXPECT_EQ(names(files), (std::vector<std::string>{"notes for the trip.txt", "link to notes", "empty"}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].bytes, "pack light\n");
    EXPECT_EQ(files[1].bytes, "pack light\n");
    EXPECT_EQ(files[2].bytes, "");
}

TEST_F(DroppedFiles, CountAndSizeAreBounded) {
    const std::string small = file("small", std::string(10, 'a'));
    const std::string exact = file("exact", std::string(100, 'b'));
    const std::string large = file("large", std::string(101, 'c'));
    // At most 3 paths, 100 bytes for one file and 150 bytes in all.
    const DropLimits limits{3, 100, 150};
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> expected;
    };
    // In the first row 10 + 100 fits the total, and the large file fails by one byte on its own
    // size. In the last row a second 100 would make 200, so it is skipped without being added, and
    // 100 + 10 still fits.
    const Case cases[] = {
        {{small, exact, large}, {"small", "exact"}},
        // Paths past the count are not looked at, even when earlier ones were left out.
        {{large, large, large, small}, {}},
        {{small, small, small, small}, {"small", "small", "small"}},
        // The sum: a file that would pass it is left out, a later smaller one still fits.
        {{exact, exact, small}, {"exact", "small"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(read_dropped_files(c.paths, limits)), c.expected);
}

TEST_F(DroppedFiles, TheDefaultsAreTenFilesOf32MiBAnd64MiBInAll) {
    const DropLimits limits;
    EXPECT_EQ(limits.max_files, 10u);
    EXPECT_EQ(limits.max_file_bytes, 32u << 20);
    EXPECT_EQ(limits.max_total_bytes, 64u << 20);
    // Repeated paths are not merged: the same file counts eleven times, and the eleventh is left
    // out.
    std::vector<std::string> eleven(11, file("one", "1"));
    EXPECT_EQ(read_dropped_files(eleven).size(), 10u);
}

TEST(FileDrop, OnlyServicePagesInTheProgramsWindowsGetFiles) {
    const char* host = "chat.brivane.ai";
    // A subdomain of the service host is accepted here, although the command permissions refuse
    // one.
    for (const char* page : {"https://chat.brivane.ai/chat", "https://eu.chat.brivane.ai/c"})
        EXPECT_TRUE(accept_file_drop({page, false}, host)) << page;
    // This address passed above, so the second member alone causes the refusal.
    EXPECT_FALSE(accept_file_drop({"https://chat.brivane.ai/chat", true}, host));
    // Plain http does not do, even on the right host, and a host that merely begins with the
    // service name is not a subdomain of it.
    for (const char* page : {"https://other.test/drop.html", "http://chat.brivane.ai/chat",
                             "https://chat.brivane.ai.other.test/", "brivane://localhost/index.html",
                             "file:///tmp/notes.txt", "about:blank", ""})
        EXPECT_FALSE(accept_file_drop({page, false}, host)) << page;
}

}  // namespace
}  // namespace brivane

// The path rules of both systems, whichever one the tests run on: what is an
// absolute path, what stays inside a folder, what lies below one, and the
// program's folders from those Windows names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/paths.hpp"

namespace brivane::test {
namespace {

using services::PathStyle;

TEST(PathRules, AbsolutePathsOfEachSystem) {
    struct Row {
        const char* path;
        bool posix;
        bool windows;
    };
    const std::vector<Row> rows = {
        {"/etc", true, false},            // rooted, but on no drive
        {"\\etc", false, false},
        {"C:\\Users", false, true},
        {"c:/Users", false, true},
        {"C:", false, false},             // the drive's current folder
        {"C:Users", false, false},
        {"\\\\server\\share\\a", false, true},
        {"//server/share", true, true},
        {"\\\\\\x", false, false},
        {"\\\\?\\C:\\x", false, true},
        {"1:\\x", false, false},
        {"", false, false},
        {"a/b", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(services::is_absolute_path(row.path, PathStyle::Posix), row.posix) << row.path;
        EXPECT_EQ(services::is_absolute_path(row.path, PathStyle::Windows), row.windows) << row.path;
    }
}

TEST(PathRules, APathInsideAFolderStaysThere) {
    const std::string relative = "the path inside app_data must be relative: ";
    const std::string leaves = "the path leaves the folder app_data: ";
    const std::string odd = "the path inside app_data is not a plain one: ";
    struct Row {
        PathStyle style;
        const char* path;
        std::string want;  // the inner path, or the error
    };
    const std::vector<Row> rows = {
        {PathStyle::Posix, "img/./a.png", "img/a.png"},
        {PathStyle::Posix, "", ""},
        {PathStyle::Posix, "a/..", ""},
        {PathStyle::Posix, "a/../../etc", leaves + "a/../../etc"},
        {PathStyle::Posix, "..", leaves + ".."},
        {PathStyle::Posix, "/etc", relative + "/etc"},
        // A backslash is a letter of a POSIX name, never a way up.
        {PathStyle::Posix, "..\\etc", "..\\etc"},
        {PathStyle::Posix, "C:\\x", "C:\\x"},
        {PathStyle::Windows, "img\\.\\a.png", "img/a.png"},
        {PathStyle::Windows, "img/sub\\a.png", "img/sub/a.png"},
        {PathStyle::Windows, "a\\..\\..\\Windows", leaves + "a\\..\\..\\Windows"},
        {PathStyle::Windows, "..", leaves + ".."},
        {PathStyle::Windows, "C:\\Windows", relative + "C:\\Windows"},
        {PathStyle::Windows, "C:Windows", relative + "C:Windows"},
        {PathStyle::Windows, "\\Windows", relative + "\\Windows"},
        {PathStyle::Windows, "/Windows", relative + "/Windows"},
        {PathStyle::Windows, "\\\\server\\share", relative + "\\\\server\\share"},
        {PathStyle::Windows, ".. \\x", odd + ".. \\x"},  // the system trims it to ".."
        {PathStyle::Windows, "a\\...\\x", odd + "a\\...\\x"},
        {PathStyle::Windows, "a.png:stream", odd + "a.png:stream"},
    };
    for (const Row& row : rows) {
        auto got = services::path_inside(row.path, "app_data", row.style);
        EXPECT_EQ(got ? *got : got.error(), row.want) << row.path;
    }
}

TEST(PathRules, LyingBelowAFolderIsJudgedBySegments) {
    struct Row {
        PathStyle style;
        const char* path;
        const char* root;
        bool below;
    };
    const std::vector<Row> rows = {
        {PathStyle::Posix, "/home/a/data/x.png", "/home/a/data", true},
        {PathStyle::Posix, "/home/a/data", "/home/a/data", false},
        {PathStyle::Posix, "/home/a/data2/x.png", "/home/a/data", false},
        {PathStyle::Posix, "/home/a/Data/x.png", "/home/a/data", false},
        {PathStyle::Posix, "home/a/data/x.png", "/home/a/data", false},
        {PathStyle::Windows, "C:\\Users\\a\\Data\\x.png", "c:\\users\\A\\data", true},
        {PathStyle::Windows, "C:/Users/a/data/x.png", "C:\\Users\\a\\data\\", true},
        {PathStyle::Windows, "D:\\Users\\a\\data\\x.png", "C:\\Users\\a\\data", false},
        {PathStyle::Windows, "C:\\Users\\a\\data2\\x.png", "C:\\Users\\a\\data", false},
        {PathStyle::Windows, "\\\\C:\\Users\\a\\data\\x.png", "C:\\Users\\a\\data", false},
        {PathStyle::Windows, "\\\\srv\\share\\data\\x.png", "\\\\srv\\share\\data", true},
        {PathStyle::Windows, "\\Users\\a\\data\\x.png", "C:\\Users\\a\\data", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(services::lies_below(row.path, row.root, row.style), row.below) << row.path << " in " << row.root;
}

// The text operations as a page gets them on each system: Windows paths
// keep their drive or share, take either separator and are written with "\".
TEST(PathRules, TextOperationsOfEachSystem) {
    struct Row {
        const char* op;
        const char* path;
        const char* posix;
        const char* windows;
    };
    const std::vector<Row> rows = {
        {"normalize", "", ".", "."},
        {"normalize", "/a//b/../../../c/.", "/c", "\\c"},
        {"normalize", "../a/../../b", "../../b", "..\\..\\b"},
        {"normalize", "a/b/../../..", "..", ".."},
        {"normalize", "C:\\a\\..\\b\\", "C:\\a\\..\\b\\", "C:\\b\\"},
        {"normalize", "c:/x//y/./z", "c:/x/y/z", "c:\\x\\y\\z"},
        {"normalize", "C:\\..\\..", "C:\\..\\..", "C:\\"},  // nothing above a drive's top
        {"normalize", "C:", "C:", "C:."},                  // the drive's current folder
        {"normalize", "C:..\\a", "C:..\\a", "C:..\\a"},
        {"normalize", "\\\\server\\share\\a\\..\\..", "\\\\server\\share\\a\\..\\..", "\\\\server\\share\\"},
        {"normalize", "//server/share", "/server/share", "\\\\server\\share\\"},
        {"dirname", "", ".", "."},
        {"dirname", "/a/b/c/", "/a/b", "/a/b"},
        {"dirname", "file", ".", "."},
        {"dirname", "C:\\a\\b\\", ".", "C:\\a"},
        {"dirname", "C:\\a", ".", "C:\\"},
        {"dirname", "C:\\", ".", "C:\\"},
        {"dirname", "C:a", ".", "C:"},
        {"dirname", "\\\\server\\share\\x", ".", "\\\\server\\share\\"},
        {"dirname", "\\\\server\\share", ".", "\\\\server\\share"},
        {"basename", "/a/b/notes.txt/", "notes.txt", "notes.txt"},
        {"basename", "C:\\a\\notes.txt\\", "C:\\a\\notes.txt\\", "notes.txt"},
        {"basename", "C:\\", "C:\\", ""},
        {"basename", "C:notes.txt", "C:notes.txt", "notes.txt"},
        {"basename", "\\\\server\\share", "\\\\server\\share", ""},
        {"extname", "/a/archive.tar.gz", ".gz", ".gz"},
        {"extname", "C:\\a.b\\archive", ".b\\archive", ""},
        {"extname", "C:\\a.b\\archive.tar.gz", ".gz", ".gz"},
        {"extname", "/a/.profile", "", ""},
        {"extname", "..", "", ""},
        {"extname", "C:x.", ".", "."},
    };
    for (const Row& row : rows) {
        for (const auto& [style, want] : {std::pair{PathStyle::Posix, row.posix}, std::pair{PathStyle::Windows, row.windows}}) {
            const std::string op = row.op;
            const std::string got = op == "normalize" ? services::normalize_path(row.path, style)
                                    : op == "dirname" ? services::path_dirname(row.path, style)
                                    : op == "basename" ? services::path_basename(row.path, style)
                                                       : services::path_extname(row.path, style);
            EXPECT_EQ(got, want) << op << "(" << row.path << ") " << (style == PathStyle::Windows ? "windows" : "posix");
        }
    }

    EXPECT_EQ(services::join_paths({"a", "b/../c", "", "./d/"}, PathStyle::Posix), "a/c/d/");
    EXPECT_EQ(services::join_paths({"C:\\a", "b/../c", "", ".\\d\\"}, PathStyle::Windows), "C:\\a\\c\\d\\");
    EXPECT_EQ(services::join_paths({"\\\\server", "share", "x"}, PathStyle::Windows), "\\\\server\\share\\x");
    EXPECT_EQ(services::join_paths({}, PathStyle::Windows), ".");
}

TEST(PathRules, ResolvingOnEachSystem) {
    struct Row {
        std::vector<std::string> paths;
        const char* want;
    };
    const std::vector<Row> posix = {
        {{"/x/y", "../z", "w"}, "/x/z/w"},
        {{"a", "../b"}, "/work/dir/b"},
        {{}, "/work/dir"},
        {{"C:\\x"}, "/work/dir/C:\\x"},
        {{"/a", "/b/../../.."}, "/"},
    };
    for (const auto& row : posix)
        EXPECT_EQ(services::resolve_path(row.paths, "/work/dir", PathStyle::Posix), row.want) << row.want;
    const std::vector<Row> windows = {
        {{"a", "..\\b"}, "C:\\work\\dir\\b"},
        {{}, "C:\\work\\dir"},
        {{"/x/y", "../z", "w"}, "C:\\x\\z\\w"},  // rooted on no drive: the current one
        {{"D:\\x", "y"}, "D:\\x\\y"},
        {{"D:\\x", "\\y"}, "D:\\y"},
        {{"D:y"}, "D:\\y"},                         // another drive's current folder is unknown: its top
        {{"C:y"}, "C:\\work\\dir\\y"},              // the current drive's current folder
        {{"c:\\x", "C:y"}, "C:\\x\\y"},      // the drive as the last path names it
        {{"C:/x/", "D:/p", "q"}, "D:\\p\\q"},
        {{"D:\\p", "C:q"}, "C:\\work\\dir\\q"},    // a path on another drive is passed over
        {{"\\\\srv\\share\\a", "..\\..\\b"}, "\\\\srv\\share\\b"},
        {{"C:\\", "..", ".."}, "C:\\"},
    };
    for (const auto& row : windows)
        EXPECT_EQ(services::resolve_path(row.paths, "C:\\work\\dir", PathStyle::Windows), row.want) << row.want;
}

TEST(PathRules, TheProgramsFoldersFromWindowsKnownFolders) {
    platform::SystemFolders folders;
    folders.profile = "C:\\Users\\Ana";
    folders.temp = "C:\\Users\\Ana\\AppData\\Local\\Temp\\";
    folders.roaming_data = "C:\\Users\\Ana\\AppData\\Roaming";
    folders.local_data = "C:\\Users\\Ana\\AppData\\Local";
    folders.downloads = "D:\\Downloads";
    folders.desktop = "Desktop";  // not absolute: no entry
    const auto dirs = services::known_folder_directories("ai.brivane.desktop", folders);
    const services::BaseDirectories want = {
        {"home", "C:\\Users\\Ana"},
        {"temp", "C:\\Users\\Ana\\AppData\\Local\\Temp"},
        {"data", "C:\\Users\\Ana\\AppData\\Roaming"},
        {"config", "C:\\Users\\Ana\\AppData\\Roaming"},
        {"app_data", "C:\\Users\\Ana\\AppData\\Roaming\\ai.brivane.desktop"},
        {"app_config", "C:\\Users\\Ana\\AppData\\Roaming\\ai.brivane.desktop"},
        {"local_data", "C:\\Users\\Ana\\AppData\\Local"},
        {"cache", "C:\\Users\\Ana\\AppData\\Local"},
        {"app_local_data", "C:\\Users\\Ana\\AppData\\Local\\ai.brivane.desktop"},
        {"app_cache", "C:\\Users\\Ana\\AppData\\Local\\ai.brivane.desktop"},
        {"app_log", "C:\\Users\\Ana\\AppData\\Local\\ai.brivane.desktop\\logs"},
        {"download", "D:\\Downloads"},
    };
    EXPECT_EQ(dirs, want);

    // A drive's root keeps its separator; no folders, no entries.
    platform::SystemFolders roots;
    roots.local_data = "E:\\";
    EXPECT_EQ(services::known_folder_directories("id", roots).at("app_cache"), "E:\\id");
    EXPECT_TRUE(services::known_folder_directories("id", {}).empty());
}

}  // namespace
}  // namespace brivane::test

/*
 * Checks how a download gets its final name and place. A suggested name is cleaned and shortened,
 * and a number is added when the name is taken. The file tests follow a download from its empty
 * temporary file, through placing it in the folder, to recognising the saved file later. They work
 * in a new directory under /tmp that is removed after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/downloads.hpp"

namespace brivane {
namespace {

namespace fs = std::filesystem;

TEST(Downloads, SafeNames) {
    struct Case {
        std::string suggested;
        std::string expected;
    };
    // The part after the last slash or backslash is kept, dots and spaces at its ends are stripped
    // as the rows show, and each forbidden character, control character or invalid UTF-8 byte
    // becomes one underscore. So ../../.bashrc becomes .bashrc and then bashrc, and a name with
    // nothing left becomes download.
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"Bericht März.pdf", "Bericht März.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {".hidden", "hidden"},
        {"...dots...", "dots"},
        {"  spaced .txt  ", "spaced .txt"},
        {"a:b*c?d\"e<f>g|h.txt", "a_b_c_d_e_f_g_h.txt"},
        {std::string("new\nline\t\x7f.txt"), "new_line__.txt"},
        {std::string("nul\0byte.txt", 12), "nul_byte.txt"},
        {"bad\xff\xfe utf8.txt", "bad__ utf8.txt"},
        {"\xc0\xaf overlong.txt", "__ overlong.txt"},
        {"\xed\xa0\x80 surrogate.txt", "___ surrogate.txt"},
        {"cut\xe2\x82", "cut__"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;
}

TEST(Downloads, LongNamesAreCutOnACharacterAndKeepTheirExtension) {
    std::string stem;
    for (int i = 0; i < 150; ++i) stem += "é";  // two bytes each
    const std::string name = safe_download_name(stem + ".png");
    // The stem has 300 bytes and the extension 4. A limit of 200 leaves at most 196 bytes for the
    // stem, which is 98 whole two-byte characters.
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with("é.png")) << name;
    // The number adds 7 bytes, a space, two brackets and four digits, so a name of 200 bytes grows
    // to 207, within the 235 allowed here.
    EXPECT_LE(numbered_download_name(name, 9999).size(), 255u - 20u);

    // An overlong "extension" is no extension: the name is simply cut.
    const std::string odd = safe_download_name("x." + std::string(300, 'y'));
    // The 2 bytes of "x." and 198 letters make exactly 200.
    EXPECT_EQ(odd, "x." + std::string(198, 'y'));
}

TEST(Downloads, NumberedNames) {
    struct Case {
        const char* name;
        unsigned n;
        const char* expected;
    };
    // The number goes before the extension, and 0 leaves the name alone. In data.tar.gz both
    // endings move together, but in tar.gz the word tar is the stem, so just .gz counts as the
    // extension.
    const Case cases[] = {
        {"report.pdf", 0, "report.pdf"},
        {"report.pdf", 1, "report (1).pdf"},
        {"report.pdf", 12, "report (12).pdf"},
        {"notes", 3, "notes (3)"},
        {"data.tar.gz", 1, "data (1).tar.gz"},
        {"photo.final.jpg", 2, "photo.final (2).jpg"},
        {"tar.gz", 1, "tar (1).gz"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbered_download_name(c.name, c.n), c.expected);
}

// The desktop's folder is used when it is an absolute path; a missing, empty or relative one falls
// back to Downloads in the home directory.
TEST(Downloads, FolderIsTheDesktopsDownloadFolderOrDownloadsInHome) {
    EXPECT_EQ(download_folder("/home/a/Téléchargements", "/home/a"), fs::path("/home/a/Téléchargements"));
    EXPECT_EQ(download_folder(std::nullopt, "/home/a"), fs::path("/home/a/Downloads"));
    EXPECT_EQ(download_folder("", "/home/a"), fs::path("/home/a/Downloads"));
    EXPECT_EQ(download_folder("relative/dir", "/home/a"), fs::path("/home/a/Downloads"));
}

class DownloadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/brivane-downloads-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The folder lies one level below the root, so a test can see whether something was
        // written beside it.
        folder = root / "Downloads";
        fs::create_directory(folder);
    }
    void TearDown() override { fs::remove_all(root); }

    // A complete download as the engine leaves it: the temporary file, filled.
    fs::path finished(const std::string& content) {
        auto temp = create_download_temp(folder);
        EXPECT_TRUE(temp) << temp.error();
        // The unnamed stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(*temp) << content;
        return *temp;
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::set<std::string> names() const {
        std::set<std::string> out;
        // The iterator also lists hidden names, so a temporary file left behind would show up
        // here.
        for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename());
        return out;
    }

    fs::path root, folder;
};

TEST_F(DownloadFiles, TheTemporaryFileIsNewHiddenAndInTheFolder) {
    auto a = create_download_temp(folder);
    auto b = create_download_temp(folder);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), folder);
    EXPECT_EQ(a->filename().string().front(), '.');
    EXPECT_EQ(fs::file_size(*a), 0u);
}

TEST_F(DownloadFiles, ASecondDownloadOfTheSameNameNeverOverwritesTheFirst) {
    auto first = place_download(finished("one"), folder, "image.png");
    auto second = place_download(finished("two"), folder, "image.png");
    // Cleaning reduces ../image.png to image.png, which joins the same numbering: the plain name
    // and (1) are taken, so it gets (2).
    auto third = place_download(finished("three"), folder, "../image.png");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(*first, folder / "image.png");
    EXPECT_EQ(*second, folder / "image (1).png");
    EXPECT_EQ(*third, folder / "image (2).png");
    EXPECT_EQ(read(*first), "one");
    EXPECT_EQ(read(*second), "two");
    EXPECT_EQ(read(*third), "three");
    // Nothing else is left: no temporary file, nothing outside the folder.
    EXPECT_EQ(names(), (std::set<std::string>{"image.png", "image (1).png", "image (2).png"}));
    // The download folder is the root's one entry, so the ../ did not lead out of it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);
}

TEST_F(DownloadFiles, ALinkOrFolderOfTheSameNameIsNeitherFollowedNorReplaced) {
    const fs::path outside = root / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder / "notes.txt");
    fs::create_directory(folder / "notes (1).txt");
    auto placed = place_download(finished("new"), folder, "notes.txt");
    ASSERT_TRUE(placed) << placed.error();
    // The link holds the plain name and the folder holds (1), so 2 is the first free number. A
    // link counts as taken, whatever it points to.
    EXPECT_EQ(*placed, folder / "notes (2).txt");
    EXPECT_EQ(read(outside), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "notes.txt"));
}

TEST_F(DownloadFiles, OnlyTheFileThisRunSavedIsTheSavedFile) {
    auto placed = place_download(finished("saved"), folder, "setup.deb");
    ASSERT_TRUE(placed);
    const auto saved = identify_saved_download(placed->string());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(still_saved_download(*saved));
    // Another file put under its name since, a link to elsewhere, or nothing.
    std::ofstream(root / "other.deb") << "other";
    // The rename puts a different file at the same path, so the path alone cannot identify the
    // download.
    fs::rename(root / "other.deb", *placed);
    EXPECT_FALSE(still_saved_download(*saved));
    fs::remove(*placed);
    std::ofstream(root / "elsewhere.deb") << "x";
    fs::create_symlink(root / "elsewhere.deb", *placed);
    EXPECT_FALSE(still_saved_download(*saved));
    fs::remove(*placed);
    EXPECT_FALSE(still_saved_download(*saved));
    EXPECT_FALSE(identify_saved_download((folder / "missing.deb").string()));
    // A folder exists but is not a saved file, so it gets no identity, like the missing path
    // above.
    EXPECT_FALSE(identify_saved_download(folder.string()));
}

TEST_F(DownloadFiles, AFailureLeavesNothingBehind) {
    const fs::path temp = finished("partial");
    // The target folder does not exist, so placing fails. The temporary file lies in the other,
    // existing folder and must be removed all the same.
    auto placed = place_download(temp, root / "missing", "file.txt");
    EXPECT_FALSE(placed);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(create_download_temp(root / "missing"));
}

}  // namespace
}  // namespace brivane

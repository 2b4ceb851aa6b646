#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "pages/page_service.hpp"
#include "pages/resolve.hpp"

namespace brivane::pages {
namespace {

std::string source_page(const std::string& name) {
    const char* dir = std::getenv("BRIVANE_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/src/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PackedPages, HoldExactlyTheBytesOfThePageTexts) {
    const AssetTable table;
    for (const char* name : {"index.html", "desktop.js", "desktop.css"}) {
        const std::string expected = source_page(name);
        ASSERT_FALSE(expected.empty()) << name;
        auto bytes = table.read(std::string("/") + name);
        ASSERT_TRUE(bytes.has_value()) << name;
        ASSERT_TRUE(bytes->ok()) << bytes->error();
        EXPECT_EQ(bytes->value(), expected) << name;
    }
    EXPECT_EQ(packed_files().size(), 3u);
    EXPECT_FALSE(table.read("/other.html").has_value());
}

TEST(PageService, ServesEveryRequestFromThePackagedFiles) {
    const std::string origin = "brivane://localhost";
    const PageService service(origin);
    struct Case {
        std::string url;
        const char* file;  // page text served
        const char* type;
    };
    const Case cases[] = {
        {"brivane://localhost", "index.html", "text/html"},
        {"brivane://localhost/", "index.html", "text/html"},
        {"brivane://localhost/index.html", "index.html", "text/html"},
        {"brivane://localhost/index", "index.html", "text/html"},
        {"brivane://localhost/index.html/", "index.html", "text/html"},
        {"brivane://localhost/desktop.js?x=1#y", "desktop.js", "text/javascript"},
        {"brivane://localhost/desktop.css#a?b", "desktop.css", "text/css"},
        {"brivane://localhost/desk%74op.css", "desktop.css", "text/css"},
        {"brivane://localhost/desktop.js/", "desktop.js", "text/javascript"},
        {"brivane://localhost//./desktop.js", "desktop.js", "text/javascript"},
        {"brivane://localhost/%2e/desktop.js", "desktop.js", "text/javascript"},
        {"brivane://localhost/\\desktop.css", "desktop.css", "text/css"},
        {"brivane://localhost/missing.css", "index.html", "text/html"},
        {"brivane://localhost/desktop", "index.html", "text/html"},
        {"brivane://localhost/DESKTOP.CSS", "index.html", "text/html"},
        {"brivane://localhost?desktop.js", "index.html", "text/html"},
        {"https://chat.brivane.ai/desktop.js", "index.html", "text/html"},
        // Attempts to step outside the table find nothing and fall back.
        {"brivane://localhost/../desktop.js", "index.html", "text/html"},
        {"brivane://localhost/%2e%2e/%2e%2e/etc/passwd", "index.html", "text/html"},
        {"brivane://localhost/..\\..\\desktop.css", "index.html", "text/html"},
        {"brivane://localhost/desktop.js%00", "index.html", "text/html"},
        {"brivane://localhost/desktop.js%00.html", "index.html", "text/html"},
        {"brivane://localhost/%ff%fe%c0%af", "index.html", "text/html"},
        {"brivane://localhost/%", "index.html", "text/html"},
        {"brivane://localhost/%zz%4", "index.html", "text/html"},
        {std::string("brivane://localhost/\0/x", 23), "index.html", "text/html"},
    };
    for (const auto& c : cases) {
        const auto response = service.handle(c.url);
        EXPECT_EQ(response.status, 200) << c.url;
        EXPECT_EQ(response.body, source_page(c.file)) << c.url;
        // Exactly these two headers, in this order: no security policy.
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Access-Control-Allow-Origin", origin}, {"Content-Type", c.type}};
        EXPECT_EQ(response.headers, headers) << c.url;
    }
}

TEST(PageService, TakesItsOriginFromTheBackend) {
    const PageService service("http://brivane.localhost");
    auto response = service.handle("http://brivane.localhost/desktop.css");
    EXPECT_EQ(response.body, source_page("desktop.css"));
    EXPECT_EQ(response.headers.at(0).second, "http://brivane.localhost");
    // Another origin's address is the bare origin: the launcher page.
    response = service.handle("brivane://localhost/desktop.css");
    EXPECT_EQ(response.body, source_page("index.html"));
}

TEST(PageService, AnswersAMissingFileWith500AndTheRequestedPath) {
    // A table without the launcher page has no last fallback.
    std::vector<PackedFile> files;
    for (const auto& f : packed_files()) {
        if (f.key != "/index.html") files.push_back(f);
    }
    const PageService service("brivane://localhost", AssetTable(files));
    struct Case {
        const char* url;
        const char* body;
    };
    const Case cases[] = {
        {"brivane://localhost/", "asset not found: index.html"},
        {"brivane://localhost/a/b.css/?q", "asset not found: a/b.css"},
        {"brivane://localhost//twice", "asset not found: /twice"},
        {"brivane://localhost/%c3%a9t%e9", "asset not found: \xc3\xa9t\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        const auto response = service.handle(c.url);
        EXPECT_EQ(response.status, 500) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "brivane://localhost"}};
        EXPECT_EQ(response.headers, headers) << c.url;
    }
    EXPECT_EQ(service.handle("brivane://localhost/desktop.js").status, 200);
}

TEST(PageService, ServesConcurrentRequestsEachWithItsOwnCopy) {
    const PageService service("brivane://localhost");
    const std::string css = source_page("desktop.css");
    const std::string js = source_page("desktop.js");
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const bool want_css = (i + t) % 2 == 0;
                const auto r = service.handle(want_css ? "brivane://localhost/desktop.css"
                                                       : "brivane://localhost/desktop.js");
                if (r.body != (want_css ? css : js)) ++wrong;
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PercentDecoding, ReplacesEachInvalidUtf8SubpartWithOneReplacementCharacter) {
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a%41%2F%2f", "aA//"},
        {"%e2%82%ac", "\xe2\x82\xac"},
        {"%f0%9f%98%80", "\xf0\x9f\x98\x80"},
        {"%e2%82", fffd},                          // truncated: one
        {"%e2%82x", fffd + "x"},
        {"%c0%af", fffd + fffd},                   // overlong lead: each byte
        {"%ed%a0%80", fffd + fffd + fffd},         // surrogate
        {"%f4%90%80%80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"%80%ff", fffd + fffd},
        {"%00", std::string("\0", 1)},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"%%41", "%A"},
        {"\xc3\xa9", "\xc3\xa9"},                  // raw bytes are checked too
        {"\xc3", fffd},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
}

TEST(Keys, DropEmptyAndDotComponentsWithBothSeparators) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"index.html", "/index.html"}, {"/index.html", "/index.html"}, {"./a//b/./c", "/a/b/c"},
        {"a\\b\\.\\c", "/a/b/c"},       {"../a", "/../a"},             {"...", "/..."},
        {"", "/"},                      {"//", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_key(c.in), c.out) << c.in;
}

TEST(ContentType, RecognisesHtmlByItsStartOtherwiseByTheRequestedExtension) {
    struct Case {
        const char* body;
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"<!doctype html><p>", "x.css", "text/html"},
        {" \r\n\t<!DOCTYPE HTML>", "x.js", "text/html"},
        {"<html lang=en>", "x.js", "text/html"},
        {"body{}", "desktop.css", "text/css"},
        {"(()=>{})()", "a/desktop.js", "text/javascript"},
        {"x", "page.html", "text/html"},
        {"x", "notes.txt", "text/html"},
        {"x", "noext", "text/html"},
        {"x", "dir.css/file", "text/html"},
        {"<!doctypehtml>", "x.css", "text/css"},
        {"", "x.js", "text/javascript"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type(c.body, c.path), c.type) << c.body << " " << c.path;
}

TEST(Decompress, RejectsDamagedStreamsWithoutReadingPastThem) {
    const PackedFile& file = packed_files().front();
    auto whole = decompress(file.data, file.size, file.original_size);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->size(), file.original_size);

    EXPECT_FALSE(decompress(file.data, file.size - 1, file.original_size).ok());  // truncated
    EXPECT_FALSE(decompress(file.data, file.size, file.original_size - 1).ok());  // longer than recorded
    EXPECT_FALSE(decompress(file.data, 0, file.original_size).ok());
    std::vector<unsigned char> trailing(file.data, file.data + file.size);
    trailing.push_back(0);
    EXPECT_FALSE(decompress(trailing.data(), trailing.size(), file.original_size).ok());
    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(decompress(garbage, sizeof garbage, 1024).ok());
}

}  // namespace
}  // namespace brivane::pages

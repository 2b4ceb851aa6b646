#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "support.hpp"
#include "updater/commands.hpp"

namespace brivane::updater {
namespace {

using namespace test;
using nlohmann::json;

struct ZipEntry {
    std::string name;
    std::string data;
    bool symlink = false;  // `data` is the link target
};

// Archives as a hostile server could send them, written by Python's zipfile
// (the zip tool refuses to write most of these names); one interpreter run
// for all of them.
void python_zips(const std::vector<std::pair<fs::path, std::vector<ZipEntry>>>& zips) {
    json spec = json::array();
    for (const auto& [path, entries] : zips) {
        json list = json::array();
        for (const auto& e : entries) list.push_back({{"name", e.name}, {"data", base64(e.data)}, {"link", e.symlink}});
        spec.push_back({{"path", path.string()}, {"entries", list}});
    }
    const fs::path dir = fresh_dir("zips");
    write_file(dir / "make_zips.py",
               "import base64, json, sys, zipfile\n"
               "for archive in json.load(open(sys.argv[1])):\n"
               "    with zipfile.ZipFile(archive['path'], 'w') as z:\n"
               "        for e in archive['entries']:\n"
               "            info = zipfile.ZipInfo(e['name'])\n"
               "            if e['link']:\n"
               "                info.create_system = 3\n"
               "                info.external_attr = 0o120777 << 16\n"
               "            z.writestr(info, base64.b64decode(e['data']))\n");
    write_file(dir / "zips.json", spec.dump());
    ASSERT_EQ(run("python3 " + quote((dir / "make_zips.py").string()) + " " + quote((dir / "zips.json").string())), 0);
}

std::string payload(const char* magic) {
    std::string bytes = magic;
    for (int i = 0; i < 50000; ++i) bytes += static_cast<char>((i * 31) % 256);
    return bytes;
}

class Install : public ::testing::Test {
protected:
    // Publishes `package` (signed as `options` says) under /<name>/ and
    // returns the manifest endpoint.
    std::string publish(const std::string& name, const fs::path& package, const SignOptions& options = {},
                        std::string url = {}) {
        auto& s = TestServer::get();
        const fs::path dir = s.root() / name;
        fs::create_directories(dir);
        if (package.parent_path() != dir) fs::copy_file(package, dir / "package", fs::copy_options::overwrite_existing);
        if (url.empty()) url = s.url("/" + name + "/package");
        json manifest = {{"version", "1.2.0"}, {"url", url}, {"signature", sign(package, options)}};
        write_file(dir / "manifest.json", manifest.dump());
        return s.url("/" + name + "/manifest.json");
    }
    fs::path package_file(const std::string& name, const std::string& bytes) {
        const fs::path path = fresh_dir(name) / "package";
        write_file(path, bytes);
        return path;
    }
    static std::vector<fs::path> listing(const fs::path& dir) {
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path());
        return out;
    }
    // Runs the install command; true when the process was ended (with code 0).
    bool install(const UpdaterConfig& config, Result<bool>* result = nullptr) {
        try {
            auto got = install_update(config, process_, [this] { process_.events.push_back("cleanup"); });
            if (result) *result = std::move(got);
            return false;
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 0);
            return true;
        }
    }
    RecordingProcess process_;
};

TEST_F(Install, WritesAnNsisInstallerAndHandsItOffThenExits) {
    const std::string bytes = payload("MZ");
    auto config = windows_config({publish("nsis", package_file("nsis", bytes))});
    ASSERT_TRUE(install(config));
    EXPECT_EQ(process_.events, (std::vector<std::string>{"cleanup", "spawn", "exit"}));
    ASSERT_EQ(process_.spawns.size(), 1u);
    const auto& spawn = process_.spawns[0];
    EXPECT_EQ(spawn.args, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
    const fs::path installer = spawn.program;
    EXPECT_EQ(installer.filename(), "Brivane-1.2.0-installer.exe");
    EXPECT_TRUE(std::regex_match(installer.parent_path().filename().string(),
                                 std::regex("Brivane-1\\.2\\.0-updater-[A-Za-z0-9]{6}")));
    EXPECT_EQ(installer.parent_path().parent_path(), config.temp_root);
    EXPECT_EQ(read_file(installer), bytes);
    EXPECT_EQ(listing(config.temp_root), (std::vector<fs::path>{installer.parent_path(), installer}));  // no .part left
}

TEST_F(Install, HandsAnMsiToMsiexecWithTheShellsWordsAndAQuotedPath) {
    const fs::path package = package_file("msi", payload("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    auto config = windows_config({publish("msi", package, {.legacy = true})});
    config.temp_root = fresh_dir("temp with space");
    process_.words = {R"(--profile=C:\Users\Ann Lee\brivane)"};
    ::setenv("SYSTEMROOT", "C:\\Windows", 1);
    const bool exited = install(config);
    ::unsetenv("SYSTEMROOT");
    ASSERT_TRUE(exited);
    ASSERT_EQ(process_.spawns.size(), 1u);
    const auto& spawn = process_.spawns[0];
    EXPECT_EQ(spawn.program, "C:\\Windows\\System32\\msiexec.exe");
    ASSERT_EQ(spawn.args.size(), 6u);
    const std::string path = spawn.args[1].substr(1, spawn.args[1].size() - 2);
    EXPECT_EQ(spawn.args[1], "\"" + path + "\"");
    EXPECT_EQ(fs::path(path).filename(), "Brivane-1.2.0-installer.msi");
    EXPECT_EQ(read_file(path), read_file(package));
    EXPECT_EQ(spawn.args[5], R"(LAUNCHAPPARGS="--profile=""C:\Users\Ann Lee\brivane""")");
}

TEST_F(Install, ExtractsAZipAndStartsItsInstaller) {
    const fs::path dir = fresh_dir("zip-src");
    write_file(dir / "readme.txt", "read me");
    write_file(dir / "Brivane-setup.exe", payload("MZ"));
    ASSERT_EQ(run("cd " + quote(dir.string()) + " && zip -q -X package.zip readme.txt Brivane-setup.exe"), 0);
    auto config = windows_config({publish("zip", dir / "package.zip")});
    ASSERT_TRUE(install(config));
    ASSERT_EQ(process_.spawns.size(), 1u);
    const fs::path installer = process_.spawns[0].program;
    EXPECT_EQ(installer.filename(), "Brivane-setup.exe");
    EXPECT_EQ(installer.parent_path().parent_path(), config.temp_root);
    EXPECT_EQ(read_file(installer), payload("MZ"));
    EXPECT_EQ(process_.spawns[0].args, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
}

TEST_F(Install, FailsWithoutWritingOrStartingAnything) {
    const fs::path outside = fresh_dir("outside");
    const std::string evil = payload("MZ");
    struct Case {
        std::string name;
        std::string bytes;             // the package, unless it is an archive of
        std::vector<ZipEntry> zip;     // these entries
        SignOptions sign;
        std::string url;  // download path instead of the package
        std::function<void(const fs::path&)> after_signing;
        std::string message;  // exact, or a prefix when ending in '*'
    };
    auto bytes = [](std::string b) { return b; };
    auto zip = [](std::vector<ZipEntry> entries) { return entries; };
    const Case cases[] = {
        {"404", bytes(evil), {}, {}, "/status/404", {}, "`Download request failed with status: 404 Not Found`"},
        {"599", bytes(evil), {}, {}, "/status/599", {}, "`Download request failed with status: 599 <unknown status code>`"},
        {"truncated", bytes(evil), {}, {}, "/cut/truncated/package", {}, "error reading response body*"},
        {"other-key", bytes(evil), {}, {.key = other_key()}, {}, {},
         "The signature was created with a different key than the one provided"},
        {"tampered", bytes(evil), {}, {}, {}, [](const fs::path& p) { write_file(p, payload("MZ") + "x"); },
         "The signature verification failed"},
        {"unknown-format", bytes("#!/bin/sh\nrm -rf ~\n"), {}, {}, {}, {}, "invalid updater binary format"},
        {"wrong-case", {}, zip({{"readme.txt", "r"}, {"Setup.EXE", evil}}), {}, {}, {},
         "binary for the current target not found in the archive"},
        {"slip", {}, zip({{"Brivane-setup.exe", evil}, {"../evil.exe", evil}}), {}, {}, {},
         "error reading the update archive: the entry `../evil.exe` would be written outside the update folder"},
        {"slip-deep", {}, zip({{"a/b/../../../evil.exe", evil}}), {}, {}, {},
         "error reading the update archive: the entry `a/b/../../../evil.exe` would be written outside the update folder"},
        {"backslash", {}, zip({{"..\\..\\evil.exe", evil}}), {}, {}, {},
         "error reading the update archive: the entry `..*"},  // the reader may turn \\ into /
        {"absolute", {}, zip({{(outside / "evil.exe").string(), evil}}), {}, {}, {},
         "error reading the update archive: the entry `" + (outside / "evil.exe").string() + "` would be written outside the update folder"},
        {"drive", {}, zip({{"C:/evil.exe", evil}}), {}, {}, {},
         "error reading the update archive: the entry `C:/evil.exe` would be written outside the update folder"},
        {"symlink", {}, zip({{"link", outside.string(), true}, {"link/evil.exe", evil}}), {}, {}, {},
         "error reading the update archive: the entry `link` is not a plain file or folder"},
    };
    std::vector<std::pair<fs::path, std::vector<ZipEntry>>> zips;
    for (const auto& c : cases) {
        const fs::path package = TestServer::get().root() / c.name / "package";
        fs::create_directories(package.parent_path());
        if (c.zip.empty()) write_file(package, c.bytes);
        else zips.emplace_back(package, c.zip);
    }
    python_zips(zips);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = TestServer::get().root() / c.name / "package";
        const std::string endpoint = publish(c.name, package, c.sign, c.url.empty() ? "" : TestServer::get().url(c.url));
        if (c.after_signing) c.after_signing(package);
        auto config = windows_config({endpoint});
        Result<bool> result = false;
        ASSERT_FALSE(install(config, &result));
        ASSERT_FALSE(result.ok());
        if (c.message.back() == '*') {
            EXPECT_EQ(result.error().rfind(c.message.substr(0, c.message.size() - 1), 0), 0u) << result.error();
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
        EXPECT_TRUE(process_.events.empty());
        EXPECT_TRUE(listing(config.temp_root).empty());
        EXPECT_TRUE(listing(outside).empty());
    }
}

// A build for another system takes the same road; there the installer
// cannot start, and the process ends all the same.
TEST_F(Install, OnLinuxHandsOffTheSameWayAndExitsWhenTheLaunchFails) {
    struct Case {
        std::string name;
        std::string magic;
        std::string program;  // empty: the installer itself
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"linux-nsis", "MZ", "", {"/P", "/R", "/UPDATE", "/ARGS"}},
        {"linux-msi", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "msiexec.exe", {}},
    };
    ::unsetenv("SYSTEMROOT");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        process_.events.clear();
        process_.spawns.clear();
        process_.spawn_error = "cannot start: Permission denied";
        auto config = windows_config({publish(c.name, package_file(c.name, payload(c.magic.c_str())))});
        config.target = Target{"linux", "x86_64", std::nullopt};
        ASSERT_TRUE(install(config));
        EXPECT_EQ(process_.events, (std::vector<std::string>{"cleanup", "spawn", "exit"}));
        ASSERT_EQ(process_.spawns.size(), 1u);
        const auto& spawn = process_.spawns[0];
        const auto written = listing(config.temp_root);
        ASSERT_EQ(written.size(), 2u);  // the new folder and the installer in it
        EXPECT_EQ(read_file(written[1]), payload(c.magic.c_str()));
        if (c.program.empty()) {
            EXPECT_EQ(spawn.program, written[1].string());
            EXPECT_EQ(spawn.args, c.args);
        } else {
            EXPECT_EQ(spawn.program, c.program);
            ASSERT_GE(spawn.args.size(), 2u);
            EXPECT_EQ(spawn.args[1], "\"" + written[1].string() + "\"");
        }
        // Nothing that was written may run on its own.
        constexpr auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        EXPECT_EQ(fs::status(written[1]).permissions() & exec, fs::perms::none);
    }
}

}  // namespace
}  // namespace brivane::updater

/*
 * Drives the install command from a published manifest to the hand-off of the package. A test puts
 * a package and a freshly signed manifest on the local server with publish(), runs the command
 * through install(), and then looks at the recorded events, the started programs and the files
 * under the temporary root. On Windows a success cleans up, starts the installer and exits, which
 * the recording process turns into an exception; on Linux the package is opened with the system's
 * handler and the command returns true. A failure must return an error with no event and no file
 * left. Since signing reads the package as it is at that moment, a tampered package has to be
 * changed after publish().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "support.hpp"
#include "updater/archive.hpp"

namespace brivane::updater {
namespace {

using namespace test;
using nlohmann::json;

// One entry of a test archive. The name is stored as given, with "..", a drive or a leading slash,
// since such names are what the extraction has to refuse.
struct ZipEntry {
    std::string name;
    std::string data;
    bool symlink = false;  // `data` is the link target
    long long declared_size = -1;  // a size the archive claims instead of the true one
};

// Archives as a hostile server could send them, written by Python's zipfile
// (the zip tool refuses to write most of these names); one interpreter run
// for all of them.
void python_zips(const std::vector<std::pair<fs::path, std::vector<ZipEntry>>>& zips) {
    // The archives are described in JSON for the script. The contents go in as base64 because JSON
    // text must be valid UTF-8 and the payloads hold arbitrary bytes.
    json spec = json::array();
    for (const auto& [path, entries] : zips) {
        json list = json::array();
        for (const auto& e : entries)
            list.push_back({{"name", e.name}, {"data", base64(e.data)}, {"link", e.symlink}, {"size", e.declared_size}});
        spec.push_back({{"path", path.string()}, {"entries", list}});
    }
    const fs::path dir = fresh_dir("zips");
    // Each archive is first written correctly and then patched. A link is a Unix entry (system 3)
    // whose file mode sits in the upper 16 bits of the attributes. A false size goes in twice: at
    // offset 22 of the local header and at offset 24 of the central record. The central records
    // are walked in entry order, each 46 bytes plus its name, extra field and comment. The walk
    // starts at the first central signature found, so the contents must not hold those four bytes.
    // Sizes are packed as unsigned 32-bit values and must fit.
    write_file(dir / "make_zips.py",
               "import base64, json, struct, sys, zipfile\n"
               "for archive in json.load(open(sys.argv[1])):\n"
               "    with zipfile.ZipFile(archive['path'], 'w') as z:\n"
               "        for e in archive['entries']:\n"
               "            info = zipfile.ZipInfo(e['name'])\n"
               "            info.compress_type = zipfile.ZIP_DEFLATED\n"
               "            if e['link']:\n"
               "                info.create_system = 3\n"
               "                info.external_attr = 0o120777 << 16\n"
               "            z.writestr(info, base64.b64decode(e['data']))\n"
               "    # A false uncompressed size, in the local header and the central directory.\n"
               "    data = bytearray(open(archive['path'], 'rb').read())\n"
               "    with zipfile.ZipFile(archive['path']) as z:\n"
               "        infos = z.infolist()\n"
               "    cd = data.find(b'PK\\x01\\x02')\n"
               "    for info, e in zip(infos, archive['entries']):\n"
               "        if e['size'] >= 0:\n"
               "            struct.pack_into('<I', data, info.header_offset + 22, e['size'])\n"
               "            struct.pack_into('<I', data, cd + 24, e['size'])\n"
               "        cd += 46 + len(info.filename.encode()) + len(info.extra) + len(info.comment)\n"
               "    open(archive['path'], 'wb').write(data)\n");
    write_file(dir / "zips.json", spec.dump());
    // A failed ASSERT leaves this function, not the test that called it; that test goes on without
    // the archives. It also needs the function to return void.
    ASSERT_EQ(run("python3 " + quote((dir / "make_zips.py").string()) + " " + quote((dir / "zips.json").string())), 0);
}

std::string payload(const char* magic) {
    // Read as a C string, so a magic with a zero byte in it would be cut there.
    std::string bytes = magic;
    // A fixed pattern, so a second call gives the same bytes to compare with: 0, 31, 62 and so on,
    // with i = 9 giving 279 % 256 = 23. As 31 is odd, all 256 byte values appear before it
    // repeats. With "MZ" in front the result has 50002 bytes.
    for (int i = 0; i < 50000; ++i) bytes += static_cast<char>((i * 31) % 256);
    return bytes;
}

class Install : public ::testing::Test {
protected:
    // Publishes `package` (signed as `options` says) under /<name>/ and
    // returns the manifest endpoint.
    std::string publish(const std::string& name, const fs::path& package, const SignOptions& options = {},
                        std::string url = {}, const std::string& version = "1.2.0") {
        auto& s = TestServer::get();
        const fs::path dir = s.root() / name;
        fs::create_directories(dir);
        // A package already in the served folder is left alone, as copying a file onto itself is
        // an error. The failure cases write theirs there directly; other tests build theirs
        // elsewhere and get a copy.
        if (package.parent_path() != dir) fs::copy_file(package, dir / "package", fs::copy_options::overwrite_existing);
        if (url.empty()) url = s.url("/" + name + "/package");
        // The version and address stand beside the signature and are not covered by it. That is
        // why a test can offer a validly signed package under a wrong version.
        json manifest = {{"version", version}, {"url", url}, {"signature", sign(package, options)}};
        write_file(dir / "manifest.json", manifest.dump());
        return s.url("/" + name + "/manifest.json");
    }
    fs::path package_file(const std::string& name, const std::string& bytes) {
        // Named "package" with no extension, as is its address, so the kind of installer has to be
        // told from the bytes.
        const fs::path path = fresh_dir(name) / "package";
        write_file(path, bytes);
        return path;
    }
    static std::vector<fs::path> listing(const fs::path& dir) {
        std::vector<fs::path> out;
        // A folder is listed before what is in it. Comparing with {folder, file} is therefore
        // reliable as long as each level holds one entry; the order of siblings is not defined.
        for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path());
        return out;
    }
    // Runs the install command; true when the process was ended (with code 0).
    bool install(const UpdaterConfig& config, Result<bool>* result = nullptr) {
        try {
            // The clean-up callback writes into the same event list as the process, which makes
            // its place before the start and the exit visible.
            auto got = install_update(config, process_, [this] { process_.events.push_back("cleanup"); });
            // Set just when the command returns. After an exit the caller's value is untouched.
            if (result) *result = std::move(got);
            return false;
        } catch (const ExitCalled& e) {
            // An EXPECT, so a wrong code is reported while the method still returns true.
            EXPECT_EQ(e.code, 0);
            return true;
        }
    }
    // New for each test, since the fixture is built anew, so events and starts begin empty.
    RecordingProcess process_;
};

TEST_F(Install, WritesAnNsisInstallerAndHandsItOffThenExits) {
    const std::string bytes = payload("MZ");
    auto config = windows_config({publish("nsis", package_file("nsis", bytes))});
    ASSERT_TRUE(install(config));
    // The order matters: clean-up has to be done before the installer starts, and the exit must
    // come last because nothing runs after it.
    EXPECT_EQ(process_.events, (std::vector<std::string>{"cleanup", "spawn", "exit"}));
    ASSERT_EQ(process_.spawns.size(), 1u);
    const auto& spawn = process_.spawns[0];
    EXPECT_EQ(spawn.parameters, "/P /R /UPDATE /ARGS");
    const fs::path installer = spawn.program;
    EXPECT_EQ(installer.filename(), "Brivane-1.2.0-installer.exe");
    // Six random letters or digits end the folder name, so two runs for the same version do not
    // share a folder. The pattern must match the whole name, not a part.
    EXPECT_TRUE(std::regex_match(installer.parent_path().filename().string(),
                                 std::regex("Brivane-1\\.2\\.0-updater-[A-Za-z0-9]{6}")));
    // Exactly two levels: the temporary root, the new folder, the installer.
    EXPECT_EQ(installer.parent_path().parent_path(), config.temp_root);
    EXPECT_EQ(read_file(installer), bytes);
    EXPECT_EQ(listing(config.temp_root), (std::vector<fs::path>{installer.parent_path(), installer}));  // no .part left
}

TEST_F(Install, HandsAnMsiToMsiexecWithTheShellsWordsAndAQuotedPath) {
    // The eight leading bytes are the signature of the compound file format that MSI packages use;
    // the kind is recognized by them.
    const fs::path package = package_file("msi", payload("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    auto config = windows_config({publish("msi", package, {.legacy = true})});
    // The space makes the quoting of the package path matter: without quotes msiexec would read it
    // as several words.
    config.temp_root = fresh_dir("temp with space");
    // One word with a space in it, so it has to reach the restarted program as one argument
    // through two layers of quoting.
    process_.words = {R"(--profile=C:\Users\Ann Lee\brivane)"};
    ::setenv("SYSTEMROOT", "C:\\Windows", 1);
    // The answer is kept and checked after the variable is removed again, because a failing ASSERT
    // would return at once and leave it set for later tests.
    const bool exited = install(config);
    ::unsetenv("SYSTEMROOT");
    ASSERT_TRUE(exited);
    ASSERT_EQ(process_.spawns.size(), 1u);
    const auto& spawn = process_.spawns[0];
    EXPECT_EQ(spawn.program, "C:\\Windows\\System32\\msiexec.exe");
    // One text, as msiexec reads it: the package path one quoted word, the
    // shell's words inside LAUNCHAPPARGS, nothing quoted a second time.
    std::smatch parts;
    // The first group takes the path without its quotes and stops at the next quote, the second
    // takes all the rest. A match on the whole text also fixes the order of the options.
    ASSERT_TRUE(std::regex_match(spawn.parameters, parts,
                                 std::regex(R"re(/i "([^"]+)" /passive /promptrestart AUTOLAUNCHAPP=True (.*))re")))
        << spawn.parameters;
    const std::string path = parts[1];
    EXPECT_EQ(fs::path(path).filename(), "Brivane-1.2.0-installer.msi");
    EXPECT_EQ(read_file(path), read_file(package));
    // Inside the quoted property value a quote is written twice. So ""C:\Users\Ann Lee\brivane""
    // stands for the path in one pair of quotes, and the third quote at the end closes the value
    // itself.
    EXPECT_EQ(parts[2], R"(LAUNCHAPPARGS="--profile=""C:\Users\Ann Lee\brivane""")");
}

TEST_F(Install, ExtractsAZipAndStartsItsInstaller) {
    const fs::path dir = fresh_dir("zip-src");
    write_file(dir / "readme.txt", "read me");
    write_file(dir / "Brivane-setup.exe", payload("MZ"));
    // The folder is changed first so that the entries are stored under bare names instead of full
    // paths.
    ASSERT_EQ(run("cd " + quote(dir.string()) + " && zip -q -X package.zip readme.txt Brivane-setup.exe"), 0);
    auto config = windows_config({publish("zip", dir / "package.zip")});
    ASSERT_TRUE(install(config));
    ASSERT_EQ(process_.spawns.size(), 1u);
    // The started program is the .exe from the archive under its own name, not one made from the
    // version as for a bare installer. The text file before it in the archive is passed over.
    const fs::path installer = process_.spawns[0].program;
    EXPECT_EQ(installer.filename(), "Brivane-setup.exe");
    EXPECT_EQ(installer.parent_path().parent_path(), config.temp_root);
    EXPECT_EQ(read_file(installer), payload("MZ"));
    EXPECT_EQ(process_.spawns[0].parameters, "/P /R /UPDATE /ARGS");
}

// A Debian package as dpkg-deb builds it, made once.
const std::string& debian_package() {
    // A static initialized by a call: the package is built on first use, and later calls return a
    // reference to the same bytes, valid until the program ends.
    static const std::string bytes = [] {
        const fs::path dir = fresh_dir("deb");
        write_file(dir / "root/DEBIAN/control",
                   "Package: brivane-desktop\nVersion: 1.2.0\nArchitecture: amd64\nMaintainer: Test <t@example.com>\n"
                   "Description: update test package\n");
        write_file(dir / "root/usr/share/doc/brivane-desktop/README", "stand-in\n");
        // Stores root as the owner of the files without needing to run as root. An EXPECT is used
        // because ASSERT cannot return from a function with a result.
        EXPECT_EQ(run("dpkg-deb --root-owner-group -b " + quote((dir / "root").string()) + " " +
                      quote((dir / "package.deb").string()) + " >/dev/null"),
                  0);
        return read_file(dir / "package.deb");
    }();
    return bytes;
}

TEST_F(Install, FailsWithoutWritingOrStartingAnything) {
    // Stands for a place beyond the update folder. The absolute and the symlink case aim at it,
    // and it must stay empty through all cases.
    const fs::path outside = fresh_dir("outside");
    const std::string evil = payload("MZ");
    const std::string msi = payload("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // A row gives either `bytes` or `zip`; a non-empty `zip` wins. The name is also the folder on
    // the server and part of the request path, so it has to be unique.
    struct Case {
        std::string name;
        std::string bytes;             // the package, unless it is an archive of
        std::vector<ZipEntry> zip;     // these entries
        SignOptions sign;
        std::string url;  // download address instead of the package's (a path on the test server, or absolute)
        std::function<void(const fs::path&)> after_signing;
        std::string message;  // exact, or a prefix when ending in '*'
        bool linux_build = false;
        std::string version = "1.2.0";  // offered as
    };
    // These two return what they are given; they show in the table which column a value belongs
    // to. The third builds signing options that differ in the trusted comment alone.
    auto bytes = [](std::string b) { return b; };
    auto zip = [](std::vector<ZipEntry> entries) { return entries; };
    auto comment = [](std::string text) { return SignOptions{.trusted_comment = std::move(text)}; };
    std::vector<ZipEntry> many;
    // Runs up to and including 64, which makes 65 entries, one more than the limit set below.
    for (int i = 0; i <= 64; ++i) many.push_back({"f" + std::to_string(i) + ".txt", "x"});
    const std::string plain_url = "http://localhost:" + std::to_string(TestServer::get().port()) + "/plain/package";
    // Each row breaks one thing, so its message shows which check caught it. For example,
    // 1765000000 is 2025-12-06T05:46:40Z, before the release time of the running version, so the
    // age check refuses it. The relabelled rows use 1797343849, about two hours after that release
    // time, so they pass the age check and fail on the file name or version. The bomb holds 3 <<
    // 20 = 3145728 zero bytes against a limit of 1048576, and the false size claims 4294967280
    // bytes for the five of "small".
    const Case cases[] = {
        {"404", bytes(evil), {}, {}, "/status/404", {}, "`Download request failed with status: 404 Not Found`"},
        {"599", bytes(evil), {}, {}, "/status/599", {}, "`Download request failed with status: 599 <unknown status code>`"},
        {"endless-500", bytes(evil), {}, {}, "/endless/500", {}, "`Download request failed with status: 500 Internal Server Error`"},
        {"truncated", bytes(evil), {}, {}, "/cut/truncated/package", {}, "error reading response body*"},
        {"trickle", bytes(evil), {}, {}, "/slow/trickle/package", {},
         "error reading response body from " + TestServer::get().url("/slow/trickle/package") +
             ": the transfer stalled: less than 1024 bytes per second for 3 seconds"},
        {"plain-http", bytes(evil), {}, {}, plain_url, {},
         "invalid value for `url`: `" + plain_url + "` is not an https address"},
        {"other-key", bytes(evil), {}, {.key = other_key()}, {}, {},
         "The signature was created with a different key than the one provided"},
        {"tampered", bytes(evil), {}, {}, {}, [](const fs::path& p) { write_file(p, payload("MZ") + "x"); },
         "The signature verification failed"},
        // An older release, signed with the right key, offered as a newer one.
        {"rollback", bytes(evil), {}, comment("timestamp:1765000000\tfile:Brivane_1.0.0_x64-setup.exe"), {}, {},
         "the update package was signed at 2025-12-06T05:46:40Z, before the running version 1.1.1 was released at "
         "2026-12-15T12:00:00Z: it is an older release and is not installed", false, "9.9.9"},
        {"relabelled-file", bytes(evil), {}, comment("timestamp:1797343849\tfile:Brivane_1.0.0_x64-setup.exe"), {}, {},
         "the update package is signed as the file `Brivane_1.0.0_x64-setup.exe`, which names another version than "
         "the offered 1.1.1+1", false, "1.1.1+1"},
        {"relabelled-version", bytes(evil), {}, comment("version:1.0.0 timestamp:1797343849"), {}, {},
         "the update package is signed as version `1.0.0`, not as the offered 1.1.1+1", false, "1.1.1+1"},
        {"unknown-format", bytes("#!/bin/sh\nrm -rf ~\n"), {}, {}, {}, {}, "invalid updater binary format"},
        // Each platform installs only its own kind of package.
        {"deb-on-windows", debian_package(), {}, {}, {}, {},
         "update package is not an installer for this platform: it is a Debian package, which windows does not install"},
        {"nsis-on-linux", bytes(evil), {}, {}, {}, {},
         "update package is not an installer for this platform: it is a Windows installer (NSIS), which linux does "
         "not install", true},
        {"msi-on-linux", bytes(msi), {}, {}, {}, {},
         "update package is not an installer for this platform: it is a Windows installer package (MSI)*", true},
        {"zip-on-linux", {}, zip({{"Brivane-setup.exe", evil}}), {}, {}, {},
         "update package is not an installer for this platform: it is a ZIP archive of Windows installers*", true},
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
        // Bombs inside a validly signed archive (the limits are 1 MiB and 64 entries here).
        {"bomb", {}, zip({{"Brivane-setup.exe", evil}, {"zeros.bin", std::string(3 << 20, '\0')}}), {}, {}, {},
         "error reading the update archive: its contents are larger than the limit of 1048576 bytes"},
        {"many-entries", {}, zip(many), {}, {}, {}, "error reading the update archive: it holds more than 64 entries"},
        {"false-size", {}, zip({{"readme.txt", "small", false, 0xFFFFFFF0LL}, {"Brivane-setup.exe", evil}}), {}, {}, {},
         "error reading the update archive: ZIP uncompressed data is wrong size*"},
    };
    std::vector<std::pair<fs::path, std::vector<ZipEntry>>> zips;
    // A first pass puts all packages in their served folders and gathers the archives, so that
    // Python is started once and not for each case.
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
        // Three forms: empty leaves publish() to use the package's own address, a text with "://"
        // is taken as it is, and anything else is a path on the test server.
        const std::string url = c.url.empty() || c.url.find("://") != std::string::npos ? c.url : TestServer::get().url(c.url);
        const std::string endpoint = publish(c.name, package, c.sign, url, c.version);
        // Runs after the signature has been made, so the served bytes no longer match what was
        // signed.
        if (c.after_signing) c.after_signing(package);
        auto config = c.linux_build ? linux_config({endpoint}) : windows_config({endpoint});
        // 1 MiB leaves room for the 50002-byte payloads, so just the bomb goes over it. The limits
        // are lowered here to keep the test archives small.
        config.max_package_bytes = std::size_t{1} << 20;
        config.max_archive_entries = 64;
        // Emptied so that the check of the requests at the end of the round sees this case alone.
        TestServer::get().take_log();
        // Starts as a success holding false, so a later ok() of false proves that the command
        // stored an error.
        Result<bool> result = false;
        ASSERT_FALSE(install(config, &result));
        ASSERT_FALSE(result.ok());
        // A star at the end is cut off and the rest compared as a prefix; without it the message
        // must match exactly.
        if (c.message.back() == '*') {
            EXPECT_EQ(result.error().rfind(c.message.substr(0, c.message.size() - 1), 0), 0u) << result.error();
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
        // The process is shared by all cases of this test and not reset, so one event left by any
        // case would fail this check from then on.
        EXPECT_TRUE(process_.events.empty());
        // Not even the new folder may remain: a failure after it was made has to remove it again.
        EXPECT_TRUE(listing(config.temp_root).empty());
        EXPECT_TRUE(listing(outside).empty());
        // What the signature says is weighed before the package is fetched.
        if (c.name.rfind("rollback", 0) == 0 || c.name.rfind("relabelled", 0) == 0) {
            // A request for the package would show up here as /<name>/package and fail the
            // comparison.
            for (const auto& line : TestServer::get().take_log())
                EXPECT_EQ(json::parse(line)["url"], "/" + c.name + "/manifest.json");
        }
    }
}

// What an extraction leaves on disk stays within its limits whatever the
// archive claims: the check above sees only the folder removed after the
// failure.
TEST_F(Install, ExtractionWritesNoMoreThanItsLimits) {
    const fs::path src = fresh_dir("bounded-src");
    const fs::path bomb = src / "bomb.zip", false_size = src / "false-size.zip";
    python_zips({{bomb, {{"zeros.bin", std::string(3 << 20, '\0')}}},
                 {false_size, {{"readme.txt", "small", false, 0xFFFFFFF0LL}, {"setup.exe", payload("MZ")}}}});
    for (const fs::path& zip : {bomb, false_size}) {
        SCOPED_TRACE(zip.filename().string());
        const fs::path dir = fresh_dir("bounded");
        // Calls the extraction directly, not through the command, so the folder is still there to
        // be measured after a failure. The limits are total bytes and number of entries.
        auto extracted = extract_zip(read_file(zip), dir, {std::size_t{1} << 20, 64});
        std::uintmax_t total = 0;
        for (const auto& path : listing(dir))
            if (fs::is_regular_file(path)) total += fs::file_size(path);  // the apparent size, holes included
        // Holds whether the extraction failed or not; what counts is that at most 1048576 bytes
        // were written, although one archive unpacks to three times as much and the other claims
        // about 4 GiB.
        EXPECT_LE(total, std::uintmax_t{1} << 20) << (extracted.ok() ? "extracted" : extracted.error());
    }
}

// A Linux build installs a Debian package: written beside nothing else in a
// new folder, handed to the system's default handler, and the command answers
// true while the program runs on.
TEST_F(Install, OnLinuxHandsADebianPackageToTheSystemAndAnswersTrue) {
    const fs::path package = package_file("deb-ok", debian_package());
    auto config = linux_config({publish("deb-ok", package)});
    Result<bool> result = false;
    // False means that the command came back instead of ending the process; its own answer is in
    // `result`.
    ASSERT_FALSE(install(config, &result));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(*result);
    EXPECT_EQ(process_.events, std::vector<std::string>{"open"});  // no clean-up, no start, no exit
    ASSERT_EQ(process_.opened.size(), 1u);
    const fs::path written = process_.opened[0];
    EXPECT_EQ(written.filename(), "Brivane-1.2.0-installer.deb");
    EXPECT_TRUE(std::regex_match(written.parent_path().filename().string(),
                                 std::regex("Brivane-1\\.2\\.0-updater-[A-Za-z0-9]{6}")));
    // One folder with one file in it, so no partly written download is left beside the package.
    EXPECT_EQ(listing(config.temp_root), (std::vector<fs::path>{written.parent_path(), written}));
    EXPECT_EQ(read_file(written), debian_package());
    // The mask covers the execute bits of owner, group and others, and none may be set: the
    // package is data for the software installer, not a program to run.
    constexpr auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    EXPECT_EQ(fs::status(written).permissions() & exec, fs::perms::none);

    // When the system has no handler for it, the command says so and leaves nothing behind.
    process_.events.clear();
    process_.open_error = "No application is registered as handling this file";
    auto again = linux_config({publish("deb-ok", package)});
    // Still false, as a failed hand-off returns an error and does not exit.
    ASSERT_FALSE(install(again, &result));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "cannot hand the update package to the system's software installer: No application is registered as "
              "handling this file");
    // The package had been written before the hand-off failed, so an empty listing shows that both
    // file and folder were removed afterwards.
    EXPECT_TRUE(listing(again.temp_root).empty());
}

}  // namespace
}  // namespace brivane::updater

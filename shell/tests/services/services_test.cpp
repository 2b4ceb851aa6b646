// The built-in services through the real channel: what the launcher
// gets for each granted command, the refusal a service page gets, and the
// life of handles and listeners across documents.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "acl/permissions.hpp"
#include "app/commands.hpp"
#include "ipc/channel.hpp"
#include "menu/menu.hpp"
#include "services/paths.hpp"
#include "support/channel_driver.hpp"
#include "support/fake_platform.hpp"

namespace brivane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Its origin equals the backend.origin that Services sets, while kServicePage lies on the origin
// given to acl::build_tables. Passing one or the other to call() decides which side of the access
// rules a command meets.
constexpr const char* kLauncher = "brivane://localhost/index.html";
constexpr const char* kServicePage = "https://chat.brivane.ai/chat";

// Dumping the text as JSON adds the quotes and escapes a reply carries, so messages that hold
// Windows paths still compare equal. For example, rejected("webview not found") is reject:"webview
// not found".
std::string rejected(const std::string& text) { return "reject:" + json(text).dump(); }
std::string refusal(const std::string& cmd) { return rejected("Command " + cmd + " not allowed by ACL"); }

// A folder that lives as long as the object. The name joins the process id and the object's
// address, so test processes running side by side, or two objects alive at once, do not share one.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("brivane-services-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports a failure instead of throwing it. An exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Taken from the path style the services themselves use, so the expected texts below follow the
// code under test.
constexpr bool kWindows = services::kSystemPathStyle == services::PathStyle::Windows;
constexpr char kSeparator = kWindows ? '\\' : '/';

// One program with its channel, built fresh for a test. Members are destroyed in reverse order, so
// ipc_channel goes first, while the driver its key maker points to still exists. The callbacks
// hold the address of this object or of its driver, so it must stay where it was built.
struct Services {
    FakeBackend backend;
    ChannelDriver channel;
    TempDir home;
    // The program's own data and cache folders as the system names them:
    // the XDG defaults below HOME, or the Known Folders' defaults below the
    // profile on Windows.
    fs::path data = home.path / (kWindows ? "AppData/Roaming" : ".local/share") / "ai.brivane.desktop";
    // Like data, this is built from home.path, so home has to stay declared above both: members
    // are initialised in declaration order.
    fs::path cache = home.path / (kWindows ? "AppData/Local" : ".cache") / "ai.brivane.desktop";
    std::unique_ptr<ipc::Channel> ipc_channel;
    std::string install_error = "signature does not verify";

    Services() {
        // One window "main" showing the launcher.
        backend.origin = "brivane://localhost";
        backend.run_posts_now = true;
        backend.engine_version = "2.42.10";
        backend.add_view("main").url_ = "brivane://localhost/index.html";
        services::BuiltinConfig config;
        // LauncherGetsTheProgramsAnswers expects this name, version and identifier back, and the
        // identifier is also the last part of the data and cache paths.
        config.app = {"Brivane", "1.1.1", "ai.brivane.desktop", std::nullopt};
        const std::string home_dir = home.path.string();
        // A plain if, so both branches have to compile on each system even though one of them
        // runs.
        if (kWindows) {
            platform::SystemFolders folders;
            folders.profile = home_dir;
            folders.roaming_data = home_dir + "\\AppData\\Roaming";
            folders.local_data = home_dir + "\\AppData\\Local";
            config.dirs = services::known_folder_directories("ai.brivane.desktop", folders);
        } else {
            // The lookup knows HOME and answers nullopt for other names, so XDG variables set on
            // the developer's machine cannot move the folders away from data and cache. It holds
            // its own copy of home_dir, which ends with this constructor.
            config.dirs = services::base_directories("ai.brivane.desktop", [home_dir](const char* name) {
                return std::string(name) == "HOME" ? std::optional<std::string>(home_dir) : std::nullopt;
            });
        }
        // Finds the same update at each check. raw_manifest is JSON text here but comes back to
        // the page as the object raw_json.
        config.updates.check = [] {
            updater::AvailableUpdate u;
            u.version = "1.2.0";
            u.current_version = "1.1.1";
            u.notes = "Faster start";
            u.raw_manifest = R"({"version":"1.2.0"})";
            return Result<std::optional<updater::AvailableUpdate>>(std::optional(u));
        };
        // Reads install_error through this when it is called, so a test may change the text after
        // construction. No install succeeds in these tests; what matters is that the text reaches
        // the page unchanged.
        config.updates.download_and_install = [this](const updater::AvailableUpdate&) {
            return Result<void>(fail(install_error));
        };
        // The two empty callbacks drop what ChannelHarness counts as restarts and collects as log
        // lines.
        ipc::ChannelParts parts{backend, acl::build_tables("https://chat.brivane.ai"),
                                command_table({backend, std::move(config), [] {}}),
                                [](std::string_view) {}};
        // Must be set before parts is moved into make_channel. The driver learns a page's key from
        // its own key maker; with another one, text() would put an empty key in front of each
        // call.
        parts.make_key = channel.key_maker();
        ipc_channel = ipc::make_channel(std::move(parts));
    }

    // Sends one command as the given page and returns the reply as text, "resolve:" or "reject:"
    // followed by JSON. A page other than the last one shown is committed first as a new document;
    // repeating the same page keeps the document and its key.
    std::string call(const std::string& cmd, json args = json::object(),
                     const std::string& page = kLauncher) {
        auto reply = std::make_shared<RecordingReply>();
        // Has to come before channel.text() below, which puts the key received at this commit in
        // front of the JSON.
        channel.show(*ipc_channel, backend.view("main"), page);
        platform::IpcMessage message{channel.text("main", {{"cmd", cmd}, {"args", std::move(args)}}),
                                     "main", "main", reply, backend.view("main").document_id};
        ipc_channel->handle(std::move(message));
        return reply->wait();
    }
    // The resource id a successful call answered with.
    std::uint32_t rid(const std::string& cmd, json args) {
        // For commands that answer with a bare number. An answer that is an object, such as that
        // of updater|check, has to be taken apart by the caller.
        const std::string got = call(cmd, std::move(args));
        EXPECT_EQ(got.rfind("resolve:", 0), 0u) << cmd << ": " << got;
        // Skips the eight characters of "resolve:". The check above does not stop the test, so
        // after a rejection the parse yields a discarded value and get() throws, or substr() does
        // for a text shorter than eight; either way the test fails.
        return json::parse(got.substr(8), nullptr, false).get<std::uint32_t>();
    }
};

TEST(BuiltinServices, EveryGrantedCommandAnswersTheLauncherAndIsRefusedToTheService) {
    const auto& granted = acl::local_builtin_commands();
    // Granting or withdrawing a command has to change this number too, so the list cannot grow
    // unnoticed.
    ASSERT_EQ(granted.size(), 96u);
    for (std::string_view name : granted) {
        const std::string cmd(name);
        // A new program for each command, so that what one command changes cannot affect the
        // answer to the next.
        Services s;
        // The arguments are empty, so a command may well reject them. That counts as an answer;
        // the checks below rule out an unknown command and a reply of "none".
        const std::string local = s.call(cmd);
        EXPECT_NE(local, rejected("Command " + cmd + " not found")) << cmd;
        EXPECT_NE(local, "none") << cmd;
        // Same program and same webview: the other page makes show() commit a new document, and
        // the refusal has to come from the access rules.
        EXPECT_EQ(s.call(cmd, json::object(), kServicePage), refusal(cmd));
    }
}

TEST(BuiltinServices, LauncherGetsTheProgramsAnswers) {
    Services s;
    // On Windows the members mix both separators, as in "AppData/Roaming", while the service
    // answers with backslashes. make_preferred rewrites the member in place; on other systems it
    // changes nothing.
    const std::string data = s.data.make_preferred().string();
    const std::string cache = s.cache.make_preferred().string();
    struct Row {
        std::string cmd;
        json args;
        std::string want;
    };
    // Path results are worked out by text. In "/a//b/../../../c/." the double slash collapses, two
    // ".." remove b and a, the third stops at the root, and "/c" is left. Without a root,
    // "../a/../../b" keeps its leading climbs and gives "../../b". Joining "a", "b/../c", "" and
    // "./d/" skips the empty part and keeps the final separator: "a/c/d/". Resolving "/x/y",
    // "../z", "w" goes to /x/z and then /x/z/w.
    const std::vector<Row> rows = {
        {"app|name", {}, R"(resolve:"Brivane")"},
        {"app|version", {}, R"(resolve:"1.1.1")"},
        {"app|identifier", {}, R"(resolve:"ai.brivane.desktop")"},
        {"app|framework_version", {}, R"(resolve:"2.42.10")"},
        {"app|installer_kind", {}, "resolve:null"},
        {"app|supports_multiple_windows", {}, "resolve:false"},
        {"path|basename", {{"path", "/a/b/notes.txt/"}}, R"(resolve:"notes.txt")"},
        {"path|basename", {{"path", "/a/b/notes.txt"}, {"ext", ".txt"}}, R"(resolve:"notes")"},
        {"path|dirname", {{"path", "/a/b/c/"}}, R"(resolve:"/a/b")"},
        {"path|dirname", {{"path", "file"}}, R"(resolve:".")"},
        {"path|extname", {{"path", "/a/archive.tar.gz"}}, R"(resolve:".gz")"},
        {"path|extname", {{"path", "/a/.profile"}}, R"(resolve:"")"},
        {"path|is_absolute", {{"path", kWindows ? "C:\\etc" : "/etc"}}, "resolve:true"},
        {"path|is_absolute", {{"path", "etc"}}, "resolve:false"},
        {"path|is_absolute", {{"path", kWindows ? "\\etc" : "etc/"}}, "resolve:false"},
        {"path|join", {{"paths", {"a", "b/../c", "", "./d/"}}}, kWindows ? R"(resolve:"a\\c\\d\\")" : R"(resolve:"a/c/d/")"},
        {"path|normalize", {{"path", "/a//b/../../../c/."}}, kWindows ? R"(resolve:"\\c")" : R"(resolve:"/c")"},
        {"path|normalize", {{"path", "../a/../../b"}}, kWindows ? R"(resolve:"..\\..\\b")" : R"(resolve:"../../b")"},
        {"path|resolve", {{"paths", {kWindows ? "C:\\x\\y" : "/x/y", "../z", "w"}}},
         kWindows ? R"(resolve:"C:\\x\\z\\w")" : R"(resolve:"/x/z/w")"},
        {"path|resolve_directory", {{"directory", "app_data"}}, "resolve:" + json(data).dump()},
        {"path|resolve_directory", {{"directory", "app_cache"}, {"path", "img/./a.png"}},
         "resolve:" + json(cache + kSeparator + "img" + kSeparator + "a.png").dump()},
        {"webview|list", {}, R"(resolve:[{"label":"main","window_label":"main"}])"},
        {"webview|position", {}, R"(resolve:{"x":0,"y":0})"},
        {"webview|size", {}, R"(resolve:{"height":820.0,"width":1220.0})"},
        {"webview|toggle_devtools", {}, "resolve:null"},
        {"updater|check", {},
         R"(resolve:{"body":"Faster start","current_version":"1.1.1","raw_json":{"version":"1.2.0"},"rid":1,"version":"1.2.0"})"},
    };
    // All rows run in order against one program. The updater|check row expects rid 1, so no row
    // before it may create a resource. A row's {} is a JSON null, which is sent as an empty
    // object.
    for (const auto& row : rows)
        EXPECT_EQ(s.call(row.cmd, row.args.is_null() ? json::object() : row.args), row.want) << row.cmd;
    // The toggle row ran once, so the tools are open. This shows that the command reached the
    // window and did not just answer null.
    EXPECT_TRUE(s.backend.view("main").devtools_open);
}

TEST(BuiltinServices, BadArgumentsGetAClearErrorText) {
    Services s;
    struct Row {
        std::string cmd;
        json args;
        std::string want;
    };
    // "a/../../etc" enters a, leaves it again and then climbs above app_data, so it is refused
    // although it starts inside. The ids 99 and 5 are invalid because no row here creates a
    // resource; a new row that does could make them real.
    const std::vector<Row> rows = {
        {"path|basename", {{"path", 7}}, rejected("the argument path must be a text")},
        {"path|join", {{"paths", {"a", 1}}}, rejected("the argument paths must be a list of texts")},
        {"path|resolve_directory", {{"directory", "fonts"}},
         rejected("the folder fonts is not known on this system")},
        {"path|resolve_directory", {{"directory", "app_data"}, {"path", "a/../../etc"}},
         rejected("the path leaves the folder app_data: a/../../etc")},
        {"path|resolve_directory", {{"directory", "app_data"}, {"path", "/etc"}},
         rejected("the path inside app_data must be relative: /etc")},
        {"resources|close", {{"rid", 99}}, rejected("resource id 99 is invalid")},
        {"webview|size", {{"label", "other"}}, rejected("webview not found")},
        {"event|listen", {{"event", "no spaces"}},
         rejected("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`")},
        {"updater|download_and_install", {{"rid", 5}}, rejected("resource id 5 is not an update")},
    };
    for (const auto& row : rows) EXPECT_EQ(s.call(row.cmd, row.args), row.want) << row.cmd;
}

TEST(BuiltinServices, AFoundUpdateIsInstalledThroughItsHandleAndAFailureIsTheServicesText) {
    Services s;
    const std::string found = s.call("updater|check");
    // The answer is an object with the handle in its rid field, so the rid() helper, which expects
    // a bare number, does not fit.
    const auto rid = json::parse(found.substr(8))["rid"].get<std::uint32_t>();
    // A failed install does not use up the handle: closing it below still succeeds.
    EXPECT_EQ(s.call("updater|download_and_install", {{"rid", rid}}),
              rejected("signature does not verify"));
    EXPECT_EQ(s.call("resources|close", {{"rid", rid}}), "resolve:null");
    // A closed handle gets the same text as an id that was never given out.
    EXPECT_EQ(s.call("updater|download_and_install", {{"rid", rid}}),
              rejected("resource id " + std::to_string(rid) + " is not an update"));
}

TEST(BuiltinServices, EventsReachListenersOfTheCurrentDocumentOnly) {
    Services s;
    const auto listener = s.rid("event|listen", {{"event", "brivane:theme"}});
    s.rid("app|add_listener", {{"event", "brivane:theme"}});  // application-level: not a page event
    // Two listeners are registered for this name, but one script is expected, because the one
    // added with app|add_listener gets nothing in the page.
    EXPECT_EQ(s.call("event|emit", {{"event", "brivane:theme"}, {"payload", {{"dark", true}}}}),
              "resolve:null");
    ASSERT_EQ(s.backend.view("main").evaluated.size(), 1u);
    // Use this reference before the next emit, which may add a script and move the stored ones.
    const std::string& script = s.backend.view("main").evaluated[0];
    EXPECT_NE(script.find("'brivane:event'"), std::string::npos) << script;
    // The JSON library writes object keys in sorted order, so event, id, payload is a fixed text
    // that can be searched for whole.
    EXPECT_NE(script.find(R"({"event":"brivane:theme","id":)" + std::to_string(listener) +
                          R"(,"payload":{"dark":true}})"),
              std::string::npos)
        << script;

    // Of these three, the last alone adds a script, taking the count from 1 to 2: nobody listens
    // for "other", and "settings" is not the label of this webview. A target may be a plain label
    // or an object with a label.
    s.call("event|emit", {{"event", "other"}});
    s.call("event|emit_to", {{"target", "settings"}, {"event", "brivane:theme"}});
    s.call("event|emit_to", {{"target", {{"label", "main"}}}, {"event", "brivane:theme"}});
    EXPECT_EQ(s.backend.view("main").evaluated.size(), 2u);

    // The id is the number event|listen answered with. The emit after it must leave the count at
    // 2.
    s.call("event|unlisten", {{"event", "brivane:theme"}, {"id", listener}});
    s.call("event|emit", {{"event", "brivane:theme"}});
    EXPECT_EQ(s.backend.view("main").evaluated.size(), 2u);

    // A listener of a replaced document is never called.
    s.rid("event|listen", {{"event", "brivane:theme"}});
    // Stands for a new document at the same address. The page text is unchanged, so show() commits
    // nothing, and the next call differs from the earlier ones in its document id alone.
    s.backend.view("main").document_id = 2;
    s.call("event|emit", {{"event", "brivane:theme"}});
    EXPECT_EQ(s.backend.view("main").evaluated.size(), 2u);
}

TEST(BuiltinServices, HandlesDieWithTheirDocument) {
    Services s;
    const std::string found = s.call("updater|check");
    const auto rid = json::parse(found.substr(8))["rid"].get<std::uint32_t>();
    // The handle was never closed, yet once calls come from another document it is answered like
    // an id that never existed.
    s.backend.view("main").document_id = 2;
    EXPECT_EQ(s.call("resources|close", {{"rid", rid}}),
              rejected("resource id " + std::to_string(rid) + " is invalid"));
}


// A 2x1 RGBA PNG: one opaque red pixel, one half-transparent blue one.
const std::vector<int> kPng = {
    137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0,
    0, 244, 34, 127, 138, 0, 0, 0, 14, 73, 68, 65, 84, 120, 156, 99, 248, 207, 192, 0, 66, 13, 0, 15,
    122, 3, 126, 119, 233, 127, 151, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130};
// Four numbers per pixel in the order red, green, blue, alpha, left to right. Colours are not
// multiplied by alpha: the half-transparent pixel keeps blue at 255 beside its alpha of 128.
constexpr const char* kPngPixels = "resolve:[255,0,0,255,0,0,255,128]";

// Makes missing parent folders first. Binary mode matters on Windows, where text mode would write
// each byte 10 as 13 10 and damage the PNG. The stream closes on return, so the file is complete
// when a command reads it.
void write_file(const fs::path& path, const std::vector<int>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int b : bytes) out.put(static_cast<char>(b));
}

TEST(BuiltinServices, ImagesFromBytesPixelsAndTheProgramsOwnFiles) {
    Services s;
    const auto from_bytes = s.rid("image|from_bytes", {{"bytes", kPng}});
    EXPECT_EQ(s.call("image|size", {{"rid", from_bytes}}), R"(resolve:{"height":1,"width":2})");
    EXPECT_EQ(s.call("image|pixels", {{"rid", from_bytes}}), kPngPixels);

    // Raw pixels come back as they were given, with no PNG involved.
    const auto from_pixels =
        s.rid("image|from_pixels", {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 4}}});
    EXPECT_EQ(s.call("image|pixels", {{"rid", from_pixels}}), "resolve:[1,2,3,4]");

    const fs::path& data = s.data;
    const fs::path& cache = s.cache;
    write_file(data / "icons/a.png", kPng);
    write_file(cache / "b.png", kPng);
    write_file(s.home.path / "outside.png", kPng);
    // The third path contains ".." but still ends inside the data folder, so dots alone must not
    // cause a refusal.
    std::vector<std::string> good = {(data / "icons/a.png").string(), (cache / "b.png").string(),
                                     (data / "icons/../icons/a.png").string()};
    // The four ".." lead from icons through the data folder and its two parents back to home,
    // where outside.png really exists. The refusal is thus about the place and not about a missing
    // file.
    std::vector<std::string> bad = {(s.home.path / "outside.png").string(),
                                    (data / "icons/../../../../outside.png").string()};
    std::vector<std::string> relative = {"icons/a.png"};
    if (kWindows) {
        // Its file systems take letters in either case; a path needs a drive
        // and a root.
        std::string upper = (data / "icons/a.png").string();
        // toupper is undefined for negative values, which a plain char can hold for non-ASCII
        // letters in the path, hence the cast.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        good.push_back(upper);
        // This one has a root but no drive; the next has a drive but no root, as in
        // "C:icons\a.png". Neither is absolute on Windows.
        relative.push_back("\\icons\\a.png");
        relative.push_back(data.root_name().string() + "icons\\a.png");
    } else {
        // Links that lead out (Wine makes none).
        fs::create_symlink(s.home.path / "outside.png", data / "link.png");
        // One link is the file itself, the other a folder on the way to it. Both paths begin with
        // an allowed folder, so they are found to lead out only when links are followed.
        fs::create_directory_symlink(s.home.path, cache / "up");
        bad.push_back((data / "link.png").string());
        bad.push_back((cache / "up/outside.png").string());
    }
    for (const std::string& path : good) {
        const auto rid = s.rid("image|from_path", {{"path", path}});
        EXPECT_EQ(s.call("image|pixels", {{"rid", rid}}), kPngPixels) << path;
    }
    // The message repeats the path as the page wrote it, not the place it resolves to.
    for (const std::string& path : bad) {
        EXPECT_EQ(s.call("image|from_path", {{"path", path}}),
                  rejected("not allowed to read " + path + ": outside the program's folders"));
    }
    for (const std::string& path : relative)
        EXPECT_EQ(s.call("image|from_path", {{"path", path}}), rejected("the path must be absolute: " + path));
    // A folder inside the data folder passes the place check and is then refused for not being a
    // file.
    EXPECT_EQ(s.call("image|from_path", {{"path", (data / "icons").string()}}),
              rejected("not a regular file: " + (data / "icons").string()));
}

TEST(BuiltinServices, BadImagesAreRefused) {
    Services s;
    std::vector<int> truncated(kPng.begin(), kPng.begin() + 50);  // inside the pixel data
    // Only the start is compared, because the rest of the message is detail about the failure.
    EXPECT_EQ(s.call("image|from_bytes", {{"bytes", {1, 2, 3}}}).rfind("reject:\"not a PNG image: ", 0), 0u);
    EXPECT_EQ(s.call("image|from_bytes", {{"bytes", truncated}}).rfind("reject:\"the PNG image is damaged: ", 0),
              0u);
    // 256 is the first number that does not fit in a byte.
    EXPECT_EQ(s.call("image|from_bytes", {{"bytes", {256}}}), rejected("the argument bytes must be a list of bytes"));
    // Two by one pixels need 2 * 1 * 4 = 8 bytes, and four are given.
    EXPECT_EQ(s.call("image|from_pixels", {{"width", 2}, {"height", 1}, {"rgba", {1, 2, 3, 4}}}),
              rejected("the argument rgba must hold width * height * 4 bytes"));
    // The empty list has the wrong length as well, so this text shows that the size limit is
    // checked before the length. These sides would need 40,000,000,000 bytes, more than 32 bits
    // can count.
    EXPECT_EQ(s.call("image|from_pixels", {{"width", 100000}, {"height", 100000}, {"rgba", json::array()}}),
              rejected("the image size is out of bounds"));
    // A live handle of another kind: handles share one range of ids, so the image commands have to
    // check what an id stands for.
    const auto menu = s.rid("menu|new", {{"kind", "menu"}});
    EXPECT_EQ(s.call("image|size", {{"rid", menu}}),
              rejected("resource id " + std::to_string(menu) + " is not an image"));
}

TEST(BuiltinServices, APagesMenuBecomesTheMenuBarAndChangesShowAtOnce) {
    Services s;
    const auto hello = s.rid("menu|new", {{"kind", "item"}, {"id", "hello"}, {"text", "Hello"},
                                          {"accelerator", "CmdOrCtrl+H"}});
    const auto copy = s.rid("menu|new", {{"kind", "predefined"}, {"item", "copy"}});
    const auto line = s.rid("menu|new", {{"kind", "separator"}});
    const auto file = s.rid("menu|new", {{"kind", "submenu"}, {"text", "File"}, {"items", {hello, line}}});
    const auto bar = s.rid("menu|new", {{"kind", "menu"}, {"items", {file}}});
    // items takes a single id as well as a list. The menu is not shown yet, so this append sends
    // nothing to the backend, and the count of one below relies on that.
    EXPECT_EQ(s.call("menu|append", {{"rid", file}, {"items", copy}}), "resolve:null");
    EXPECT_EQ(s.call("menu|set_as_app_menu", {{"rid", bar}}), "resolve:null");
    ASSERT_EQ(s.backend.menus.size(), 1u);
    // Use this reference before the next change to the menu, which adds to backend.menus and may
    // move its entries.
    const menu::Submenu& shown = s.backend.menus[0].submenus.at(0);
    EXPECT_EQ(shown.title, "File");
    ASSERT_EQ(shown.items.size(), 3u);
    EXPECT_EQ(shown.items[0].id, "hello");
    EXPECT_EQ(shown.items[0].accelerator, "CmdOrCtrl+H");
    EXPECT_EQ(shown.items[1].kind, menu::Item::Kind::Separator);
    EXPECT_EQ(shown.items[2].predefined, menu::Predefined::Copy);

    // Looking an item up by its text id gives back the handle it was created with, not a new one.
    EXPECT_EQ(s.call("menu|get", {{"rid", file}, {"id", "hello"}}), "resolve:" + std::to_string(hello));
    EXPECT_EQ(s.call("menu|set_text", {{"rid", hello}, {"text", "Hi"}}), "resolve:null");
    EXPECT_EQ(s.call("menu|text", {{"rid", hello}}), R"(resolve:"Hi")");
    // A change to a menu on display sends the backend a whole new menu bar, so the current state
    // is in the last entry.
    EXPECT_EQ(s.backend.menus.back().submenus[0].items[0].label, "Hi");
    EXPECT_EQ(s.call("menu|set_enabled", {{"rid", hello}, {"enabled", false}}), "resolve:null");
    EXPECT_EQ(s.backend.menus.back().submenus[0].items.size(), 2u);  // a disabled entry cannot be chosen
    // Position 0 is still "hello". A disabled item is left out of the bar shown but keeps its
    // place in the page's submenu, so the separator and Copy remain.
    EXPECT_EQ(s.call("menu|remove_at", {{"rid", file}, {"position", 0}}), "resolve:null");
    EXPECT_EQ(s.call("menu|items", {{"rid", file}}),
              R"(resolve:[{"id":"","kind":"separator","rid":)" + std::to_string(line) +
                  R"(},{"id":"","kind":"predefined","rid":)" + std::to_string(copy) + "}]");

    const auto standard = s.rid("menu|default", json::object());
    EXPECT_EQ(s.call("menu|set_as_window_menu", {{"rid", standard}}), "resolve:null");
    EXPECT_EQ(s.backend.menus.back().submenus.size(), menu::application_menu().submenus.size());
}

TEST(BuiltinServices, MenuMistakesAndMissingFacilitiesAreErrors) {
    Services s;
    const auto sub = s.rid("menu|new", {{"kind", "submenu"}, {"text", "Edit"}});
    const auto item = s.rid("menu|new", {{"kind", "check"}, {"text", "Wrap"}});
    // Holds a check item directly, which a page's menu may do but a menu bar may not; the
    // set_as_app_menu row below depends on it.
    const auto root = s.rid("menu|new", {{"kind", "menu"}, {"items", {item}}});
    struct Row {
        std::string cmd;
        json args;
        std::string want;
    };
    // Each refusal leaves the three objects as they were, so the rows do not affect one another.
    // Asking for a tray icon that does not exist is no error and answers null, whereas creating
    // one is refused.
    const std::vector<Row> rows = {
        {"menu|new", {{"kind", "wheel"}}, rejected("unknown menu object kind: wheel")},
        {"menu|new", {{"kind", "item"}, {"accelerator", "Ctrl+Nope"}}, rejected("not an accelerator: Ctrl+Nope")},
        {"menu|append", {{"rid", sub}, {"items", sub}}, rejected("a submenu cannot be put inside itself")},
        {"menu|append", {{"rid", sub}, {"items", root}}, rejected("a menu cannot be put inside another menu")},
        {"menu|append", {{"rid", item}, {"items", sub}}, rejected("only menus and submenus hold items")},
        {"menu|set_as_app_menu", {{"rid", root}}, rejected("a menu bar holds submenus only")},
        {"menu|is_checked", {{"rid", sub}}, rejected("only check items are checked")},
        {"menu|popup", {{"rid", root}}, rejected("pop-up menus are not available on this desktop")},
        {"menu|set_as_help_menu", {{"rid", sub}}, rejected("this desktop has no special Window or Help menu")},
        {"tray|new", {{"id", "main"}}, rejected("this desktop has no tray to show an icon in")},
        {"tray|set_tooltip", {{"rid", item}, {"tooltip", "x"}},
         rejected("resource id " + std::to_string(item) + " is not a tray icon")},
        {"tray|get", {{"id", "main"}}, "resolve:null"},
    };
    for (const auto& row : rows) EXPECT_EQ(s.call(row.cmd, row.args), row.want) << row.cmd;
    // The item keeps its state although no menu bar shows it.
    EXPECT_EQ(s.call("menu|set_checked", {{"rid", item}, {"checked", true}}), "resolve:null");
    EXPECT_EQ(s.call("menu|is_checked", {{"rid", item}}), "resolve:true");
    // The one attempt to set a menu bar was refused, so nothing may have reached the backend, not
    // even by the change to the check item.
    EXPECT_TRUE(s.backend.menus.empty());
}

TEST(BuiltinServices, SharedSubmenusAreWalkedOnceAndMenusAreBounded) {
    Services s;
    // Eight levels, each listing the one below thirty times: 30^8 paths, 9 objects.
    const auto bottom = s.rid("menu|new", {{"kind", "submenu"}, {"text", "0"}});
    auto level = bottom;
    // The same id thirty times over is accepted: a menu may list one object repeatedly.
    for (int i = 1; i <= 8; ++i) {
        level = s.rid("menu|new", {{"kind", "submenu"}, {"text", std::to_string(i)},
                                   {"items", std::vector<std::uint32_t>(30, level)}});
    }
    // The search for a loop has to go down from the top level to bottom, the last object it
    // reaches. Following each path separately would mean 30^8 = 656,100,000,000 walks, and the
    // test would not end.
    EXPECT_EQ(s.call("menu|append", {{"rid", bottom}, {"items", level}}),
              rejected("a submenu cannot be put inside itself"));
    const auto item = s.rid("menu|new", {{"kind", "item"}, {"text", "x"}});
    EXPECT_EQ(s.call("menu|new", {{"kind", "submenu"}, {"items", std::vector<std::uint32_t>(1001, item)}}),
              rejected("a menu holds at most 1000 items"));
    // Exactly 1000 is still allowed. It fits because the refused append above left bottom empty;
    // one entry more would already exceed the limit.
    EXPECT_EQ(s.call("menu|append", {{"rid", bottom}, {"items", std::vector<std::uint32_t>(1000, item)}}),
              "resolve:null");
    EXPECT_EQ(s.call("menu|append", {{"rid", bottom}, {"items", item}}),
              rejected("a menu holds at most 1000 items"));

    // A chain grown from the bottom, each new submenu holding the last: it
    // stops at a depth no desktop shows instead of walking the whole chain
    // at every one of thousands of steps.
    auto chain = s.rid("menu|new", {{"kind", "submenu"}, {"text", "c"}});
    // The first submenu and the 16 built here are all accepted, so the top one has 16 levels below
    // it. Putting that top into another submenu is one level too many.
    for (int i = 1; i <= 16; ++i) chain = s.rid("menu|new", {{"kind", "submenu"}, {"items", chain}});
    for (int i = 0; i < 4000; ++i) {
        const auto next = s.rid("menu|new", {{"kind", "submenu"}});
        // ASSERT stops at the first wrong answer instead of repeating it up to 4000 times.
        ASSERT_EQ(s.call("menu|append", {{"rid", next}, {"items", chain}}),
                  rejected("submenus nest at most 16 levels deep"));
    }
}

}  // namespace
}  // namespace brivane::test

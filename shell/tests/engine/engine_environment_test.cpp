/*
 * Checks the decisions taken from the state of the machine before the engine runs: which renderer
 * variables to set, how much memory to allow, whether folders can be written, and when a page
 * change swaps processes. The functions under test take the root folder, the environment lookup
 * and the disk probe as arguments, so each case builds its own small machine from FakeRoot and
 * environment() and nothing depends on the real one. An empty set of variables means the engine's
 * or the person's own choice is left alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/engine_environment.hpp"
#include "engine/engine_tuning.hpp"

namespace brivane::engine {
namespace {

namespace fs = std::filesystem;

// A throw-away folder standing in for the machine's root.
class FakeRoot {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps apart
    // the roots made within one program.
    FakeRoot() : path_(fs::temp_directory_path() / ("brivane-root-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(counter_++))) {
        fs::create_directories(path_);
    }
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program.
    ~FakeRoot() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    void add_dir(const std::string& relative) { fs::create_directories(path_ / relative); }
    // Creates the parent folders first, since an ofstream does not make them.
    void add_file(const std::string& relative, const std::string& text) {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary) << text;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Builds a lookup that owns its map, so it may outlive the argument. A missing name gives nullopt
// while a name set to nothing gives an empty string; the tests below rely on that difference.
Getenv environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Two things turn the DMA-BUF renderer off: the nvidia module being present, or no renderD node
// under dev/dri. Either way the variable must be absent from the environment; even an empty value
// counts as the person's choice and yields nothing to set.
TEST(Renderer, OffWithTheNvidiaModuleOrWithoutARenderNodeAndNothingSetByThePerson) {
    struct Case {
        const char* name;
        bool nvidia;
        std::vector<std::string> dri;  // files under /dev/dri; none: no /dev/dri at all
        std::map<std::string, std::string> env;
        Variables expected;
    };
    const Variables off = {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
    const std::vector<std::string> gpu = {"card0", "renderD128"};
    const std::vector<Case> cases = {
        {"nvidia, nothing set", true, gpu, {}, off},
        {"nvidia without a render node", true, {}, {}, off},
        {"a render node, no nvidia", false, gpu, {}, {}},
        {"a second render node only", false, {"card1", "renderD129"}, {}, {}},
        {"no /dev/dri at all", false, {}, {}, off},
        {"a display card but no render node", false, {"card0"}, {}, off},
        {"nvidia, the person turned it back on", true, gpu, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, {}},
        {"no render node, the person turned it back on", false, {}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, {}},
        {"nvidia, set but empty", true, gpu, {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}}, {}},
        {"a render node, the person turned it off", false, gpu, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, {}},
    };
    for (const Case& c : cases) {
        FakeRoot root;
        // Present in each case, so a module folder with another name is shown not to count as
        // nvidia.
        root.add_dir("sys/module/nouveau");
        if (c.nvidia) root.add_dir("sys/module/nvidia");
        for (const auto& f : c.dri) root.add_file("dev/dri/" + f, "");
        EXPECT_EQ(renderer_variables(root.path(), environment(c.env)), c.expected) << c.name;
    }
}

TEST(Memory, ReadsTheMachinesTotalFromMeminfo) {
    EXPECT_EQ(total_memory_bytes("MemTotal:       24682784 kB\nMemFree:         1 kB\n"),
              24682784ull * 1024);
    // The total need not be on the first line, a tab may separate it, and the last line may lack
    // its newline.
    EXPECT_EQ(total_memory_bytes("MemFree: 5 kB\nMemTotal:\t2048 kB"), 2048ull * 1024);
    // Anything but a positive number in kB under exactly this key gives nullopt rather than a
    // guess, including a number too large for 64 bits and a key that merely ends in MemTotal.
    for (const char* broken : {"", "MemFree: 5 kB\n", "MemTotal: kB\n", "MemTotal: 0 kB\n",
                               "MemTotal: 2048 MB\n", "MemTotal: 99999999999999999999 kB\n",
                               "XMemTotal: 2048 kB\n"}) {
        EXPECT_EQ(total_memory_bytes(broken), std::nullopt) << broken;
    }
}

// The quarter is first held between 1024 and 4096 MiB, then cut to half of the total. For 1 GiB
// the quarter is 256, raised to 1024, then cut to 512; for 2 GiB it is 512, raised to 1024, which
// is just half. Applying the half before the lower bound would give the 1 GiB machine all its
// memory as the limit.
TEST(Memory, TheLimitIsAQuarterOfTheMachineBetweenOneGibAndFourGibButNeverOverHalf) {
    constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
        {1 * GiB, 512},        // half of a very small machine
        {2 * GiB, 1024},       // at least 1 GiB where half allows it
        {6 * GiB, 1536},       // a quarter
        {16 * GiB, 4096},      // a quarter, at the cap
        {64 * GiB, 4096},      // capped
        {24682784ull * 1024, 4096},  // 23.5 GiB: capped
    };
    for (const auto& [total, limit_mib] : cases) {
        const MemoryPressure p = memory_pressure_for(total);
        EXPECT_EQ(p.limit_mib, limit_mib) << total;
        // The engine refuses thresholds out of this order.
        EXPECT_LT(0, p.conservative);
        EXPECT_LT(p.conservative, p.strict);
        EXPECT_LT(p.strict, 1.0);
        // Unlike strict, kill is not held below 1.0 here, so it may lie above the limit itself.
        EXPECT_LT(p.strict, p.kill);
        EXPECT_GT(p.poll_seconds, 0);
    }
}

TEST(Memory, SizedFromTheRootsMeminfoOrLeftToTheEngine) {
    FakeRoot root;
    // The root has no proc/meminfo yet, so there is nothing to size from.
    EXPECT_EQ(memory_pressure_at(root.path()), std::nullopt);
    root.add_file("proc/meminfo", "MemTotal:        8388608 kB\nMemFree:  1 kB\n");
    const auto pressure = memory_pressure_at(root.path());
    ASSERT_TRUE(pressure);
    // 8388608 kB is 8 GiB, and a quarter of that is 2048 MiB.
    EXPECT_EQ(pressure->limit_mib, 2048u);
}

TEST(Disk, AWritableFolderIsCreatedAndLeftAsItWas) {
    FakeRoot root;
    const fs::path folder = root.path() / "data/ai.brivane.desktop";
    // The parent folder does not exist either, so the whole chain has to be created. The second
    // call runs only when the first one failed, to fetch the reason.
    ASSERT_TRUE(check_writable(folder)) << check_writable(folder).error();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(Disk, AFolderThatCannotBeMadeNamesItselfAndTheReason) {
    FakeRoot root;
    // A plain file in the middle of the path makes creation fail for any user, whereas permission
    // bits would not stop root.
    root.add_file("blocked", "a file where the folder should be");
    const auto result = check_writable(root.path() / "blocked/profile");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find((root.path() / "blocked/profile").string() + ": "), std::string::npos)
        << result.error();
}

// MESA_SHADER_CACHE_DIR is taken as it stands, XDG_CACHE_HOME gets the folder name appended, and
// HOME gets .cache in between. Here an empty XDG_CACHE_HOME counts as unset, unlike the renderer
// variables. With none of them the path is empty.
TEST(Disk, ShaderCacheFolderFollowsTheDriversOwnOrder) {
    EXPECT_EQ(shader_cache_folder(environment({{"MESA_SHADER_CACHE_DIR", "/m"}, {"XDG_CACHE_HOME", "/x"}})),
              fs::path("/m"));
    EXPECT_EQ(shader_cache_folder(environment({{"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}})),
              fs::path("/x/mesa_shader_cache"));
    EXPECT_EQ(shader_cache_folder(environment({{"XDG_CACHE_HOME", ""}, {"HOME", "/h"}})),
              fs::path("/h/.cache/mesa_shader_cache"));
    EXPECT_EQ(shader_cache_folder(environment({})), fs::path());
}

TEST(Disk, AFullCacheTurnsTheShaderCacheOffAndSaysOnceWhatCannotBeWritten) {
    const std::vector<fs::path> profile = {"/full/data/ai.brivane.desktop", "/full/cache/ai.brivane.desktop"};
    std::vector<fs::path> probed;
    // Stands in for the real write check: paths under /full/ fail, others succeed, and each call
    // is recorded so the tests can count the probes.
    auto full_disk = [&](const fs::path& folder) -> Result<void> {
        probed.push_back(folder);
        if (folder.string().starts_with("/full/")) return fail(folder.string() + ": No space left on device");
        return {};
    };

    auto d = disk_decision(profile, environment({{"XDG_CACHE_HOME", "/full/cache"}}), full_disk);
    EXPECT_EQ(d.variables, (Variables{{"MESA_SHADER_CACHE_DISABLE", "true"}}));
    EXPECT_EQ(d.message,
              "cannot write to /full/data/ai.brivane.desktop: No space left on device; "
              "/full/cache/ai.brivane.desktop: No space left on device; "
              "/full/cache/mesa_shader_cache: No space left on device "
              "(the graphics shader cache is off; what the web profile would store there is lost)");
    // Two profile folders and the driver's cache folder.
    EXPECT_EQ(probed.size(), 3u);

    // The person's own setting stays and the driver's folder is not probed.
    probed.clear();
    d = disk_decision(profile, environment({{"XDG_CACHE_HOME", "/full/cache"}, {"MESA_SHADER_CACHE_DISABLE", "false"}}),
                      full_disk);
    EXPECT_TRUE(d.variables.empty());
    EXPECT_EQ(probed.size(), 2u);
    EXPECT_NE(d.message.find("(what the web profile would store there is lost)"), std::string::npos);

    // The profile full but the driver's cache elsewhere and fine.
    d = disk_decision(profile, environment({{"XDG_CACHE_HOME", "/roomy"}}), full_disk);
    // A full profile alone does not switch the shader cache off; only a failing probe of the
    // driver's own folder does.
    EXPECT_TRUE(d.variables.empty());
    EXPECT_NE(d.message.find("/full/data/ai.brivane.desktop"), std::string::npos);

    // All writable: nothing to set, nothing to say; one folder named twice is probed once.
    probed.clear();
    d = disk_decision({"/roomy/a", "/roomy/a"}, environment({{"HOME", "/roomy"}}), full_disk);
    EXPECT_TRUE(d.variables.empty());
    EXPECT_EQ(d.message, "");
    // The comparison also fixes the order: profile folders first, the driver's folder last.
    EXPECT_EQ(probed, (std::vector<fs::path>{"/roomy/a", "/roomy/.cache/mesa_shader_cache"}));
}

// Scheme, host and port decide, not a common beginning of the text. The host ignores case and port
// 80 equals no port for http, while port 8080 or a longer host makes it a foreign page. With no
// local origin, no page counts as the program's own and swapping stays on.
TEST(ProcessSwaps, KeptOnlyWhileOneOfTheProgramsOwnPagesIsShown) {
    struct Case {
        const char* committed;
        const char* local_origin;
        bool swaps;
    };
    const std::vector<Case> cases = {
        {"brivane://localhost/index.html", "brivane://localhost", false},
        {"brivane://localhost/index.html?problem=crashed", "brivane://localhost", false},
        {"brivane://LOCALHOST/index.html", "brivane://localhost", false},
        {"http://brivane.localhost:80/index.html", "http://brivane.localhost", false},
        {"https://chat.brivane.ai/chat?app=desktop", "brivane://localhost", true},
        {"brivane://localhost.evil.test/index.html", "brivane://localhost", true},
        {"brivane://other/index.html", "brivane://localhost", true},
        {"https://localhost/index.html", "brivane://localhost", true},
        {"http://brivane.localhost:8080/index.html", "http://brivane.localhost", true},
        {"about:blank", "brivane://localhost", true},
        {"", "brivane://localhost", true},
        {"brivane://localhost/index.html", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(swaps_processes_after(c.committed, c.local_origin), c.swaps) << c.committed << " / " << c.local_origin;
    }
}

// The nvidia module works the other way round here than for the DMA-BUF renderer: its presence
// alone keeps cairo away, even without a render node. As there, a variable that is set but empty
// is still the person's choice.
TEST(ToolkitRenderer, CairoOnlyWhereNothingButSoftwareDrawsAndThePersonSetNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> dirs;
        std::vector<std::string> files;
        std::map<std::string, std::string> env;
        Variables expected;
    };
    const Variables cairo = {{"GSK_RENDERER", "cairo"}};
    const std::vector<Case> cases = {
        {"no /dev/dri at all", {}, {}, {}, cairo},
        {"a display card but no render node", {"dev/dri"}, {"dev/dri/card0"}, {}, cairo},
        {"a render node", {"dev/dri"}, {"dev/dri/card0", "dev/dri/renderD128"}, {}, {}},
        {"the NVIDIA driver without a render node", {"sys/module/nvidia"}, {}, {}, {}},
        {"set by the person", {}, {}, {{"GSK_RENDERER", "gl"}}, {}},
        {"set by the person, empty", {}, {}, {{"GSK_RENDERER", ""}}, {}},
    };
    for (const auto& c : cases) {
        FakeRoot root;
        for (const auto& d : c.dirs) root.add_dir(d);
        for (const auto& f : c.files) root.add_file(f, "");
        EXPECT_EQ(toolkit_renderer_variables(root.path(), environment(c.env)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace brivane::engine

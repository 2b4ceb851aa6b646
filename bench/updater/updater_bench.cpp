// Verification throughput for a 64 MiB package (prehashed and legacy
// signatures made by the minisign tool), and the peak resident memory of the
// install command for that package, downloaded from the loopback endpoint.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "support.hpp"
#include "updater/minisign.hpp"

namespace {

using namespace brivane::updater;
using namespace brivane::updater::test;

// 64 << 20 is 67,108,864 bytes, a multiple of 8, so the 8-byte fill in package() leaves no tail of
// zeros.
constexpr size_t kPackageSize = size_t{64} << 20;

// Writes the package on the first call only; later callers get the stored path, so verification
// and install use the same file.
const fs::path& package() {
    static const fs::path path = [] {
        std::string bytes(kPackageSize, '\0');
        // The fixed seed gives the same bytes on every run.
        std::mt19937_64 rng(42);
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const auto v = rng();
            std::memcpy(&bytes[i], &v, 8);
        }
        bytes[0] = 'M';
        bytes[1] = 'Z';
        const fs::path p = TestServer::get().root() / "big" / "package";
        write_file(p, bytes);
        return p;
    }();
    return path;
}

// Reading, signing and getting the key happen before the loop, so only verify_minisign() is timed.
void verify(benchmark::State& state, bool legacy) {
    const std::string data = read_file(package());
    const std::string sig = sign(package(), {.legacy = legacy});
    const std::string key = dev_pubkey_base64();
    for (auto _ : state) {
        auto ok = verify_minisign(data, key, sig);
        if (!ok) state.SkipWithError(ok.error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK_CAPTURE(verify, prehashed, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, legacy, true)->Unit(benchmark::kMillisecond);

// Returns the number after field in /proc/self/status: "VmRSS: 2048 kB" gives 2048, as stol skips
// leading blanks and stops at the unit. -1 means no line starts with field.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Runs the install command in a child process, so the figure is its own.
void measure_install_memory() {
    auto& server = TestServer::get();
    const std::string sig = sign(package());
    write_file(server.root() / "big" / "manifest.json",
               R"({"version":"1.2.0","url":")" + server.url("/big/package") + R"(","signature":")" + sig + "\"}");
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto config = windows_config({server.url("/big/manifest.json")});
        RecordingProcess process;
        const long before = status_kib("VmRSS:");
        // The temporary stream closes at the end of this statement, so the value is written before
        // the install starts.
        std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count here
        std::string outcome = "did not exit";
        try {
            // Only ExitCalled counts as a hand-off; a normal return sends "returned" or the error
            // text, which the parent prints as a failure.
            auto got = install_update(config, process, [] {});
            outcome = got ? "returned" : got.error();
        } catch (const ExitCalled&) {
            outcome = "handed off";
        }
        const long peak = status_kib("VmHWM:");
        const std::string line = outcome + " " + std::to_string(before) + " " + std::to_string(peak) + "\n";
        (void)!::write(fds[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // read() reports the end only once no write end is open, hence the parent's close above; a
    // child that dies early leaves line empty.
    std::string line;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1) line += c;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    long before = 0, peak = 0;
    // "handed off 20480 102400" parses as two KiB values and prints a peak of 100.0 MiB, 20.0
    // before.
    if (std::sscanf(line.c_str(), "handed off %ld %ld", &before, &peak) == 2)
        std::printf("install of a 64 MiB package: peak resident memory %.1f MiB (%.1f MiB before the command)\n",
                    static_cast<double>(peak) / 1024.0, static_cast<double>(before) / 1024.0);
    else
        std::printf("install of a 64 MiB package did not hand off: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    package();
    // Runs before the benchmarks, which read the whole package into this process; a child forked
    // after them could start with more resident memory.
    measure_install_memory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What the local page service costs per request (each request decompresses
// its file afresh) and what composing the injection script costs once per
// process; the counters show the packed and served sizes.
#include <benchmark/benchmark.h>

#include "app/packed_injection.hpp"
#include "pages/page_service.hpp"

namespace {

// The service is built once outside the loop, so an iteration times one handle() call plus the
// destruction of its response.
void ServePage(benchmark::State& state, const char* url) {
    const brivane::pages::PageService service("brivane://localhost");
    std::size_t served = 0;
    for (auto _ : state) {
        auto response = service.handle(url);
        served = response.body.size();
        benchmark::DoNotOptimize(response);
    }
    state.counters["served_bytes"] = static_cast<double>(served);
    // The last body size stands for every iteration, since the URL never changes: 1000 iterations
    // of a 2000-byte body count as 2,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served));
}
BENCHMARK_CAPTURE(ServePage, index_html, "brivane://localhost/index.html");
BENCHMARK_CAPTURE(ServePage, desktop_js, "brivane://localhost/desktop.js?x=1");
BENCHMARK_CAPTURE(ServePage, desktop_css, "brivane://localhost/desktop.css");
BENCHMARK_CAPTURE(ServePage, fallback, "brivane://localhost/missing/page.css");

void ComposeInjectionScript(benchmark::State& state) {
    const brivane::pages::AssetTable table;
    std::size_t size = 0;
    for (auto _ : state) {
        auto script = brivane::packed_injection_script(table);
        // A failed composition does not stop the benchmark; it shows as a script_bytes counter of
        // 0.
        size = script.ok() ? script->size() : 0;
        benchmark::DoNotOptimize(script);
    }
    state.counters["script_bytes"] = static_cast<double>(size);
}
BENCHMARK(ComposeInjectionScript);

void PackedSizes(benchmark::State& state) {
    std::size_t stored = 0, served = 0;
    for (auto _ : state) {
        // Both sums restart on each pass, so the counters hold one walk over the table however
        // many iterations run.
        stored = served = 0;
        for (const auto& file : brivane::pages::packed_files()) {
            stored += file.size;
            served += file.original_size;
        }
        benchmark::DoNotOptimize(stored);
    }
    state.counters["stored_bytes"] = static_cast<double>(stored);
    state.counters["served_bytes"] = static_cast<double>(served);
}
// One iteration is enough: the result is the two sums, not the time.
BENCHMARK(PackedSizes)->Iterations(1);

}  // namespace

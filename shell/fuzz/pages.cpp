// Requests for the local origin's pages, as the engine hands them over: any
// address gets an answer, and what is served is one of the packed files.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "pages/page_service.hpp"

using namespace brivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pages::PageService service("brivane://localhost");
    static const std::set<std::string> packed = [] {
        std::set<std::string> bodies;
        for (const char* name : {"index.html", "desktop.js", "desktop.css"})
            bodies.insert(service.handle(std::string("brivane://localhost/") + name).body);
        return bodies;
    }();
    const std::string url = "brivane://localhost/" + std::string(reinterpret_cast<const char*>(data), size);
    const platform::Response response = service.handle(url);
    if (response.status == 200 ? !packed.count(response.body) : response.status != 500) std::abort();
    return 0;
}

/*
 * Runs the update check against a local https server and compares both what it answers and what it
 * asked for. The manifests are written once for the suite, each test passes a list of endpoints to
 * check(), which builds a new service for a Windows configuration running version 1.1.1, and the
 * request log of the server then shows which endpoints were reached. That log is shared by all
 * tests, so it is emptied before each test and read out after each case. Further tests cover
 * proxies taken from the environment and the commands built on top of the service.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support.hpp"
#include "updater/endpoint.hpp"
#include "updater/http.hpp"

namespace brivane::updater {
namespace {

using namespace test;
using nlohmann::json;

class Check : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The manifests are written at run time because
    // the addresses in them contain the port of the running server.
    static void SetUpTestSuite() {
        auto& s = TestServer::get();
        // The package address and signature shared by most manifests. A check does not fetch or
        // verify them, it just hands them on, so neither has to be real.
        const std::string entry = R"({"url":")" + s.url("/pkg.exe") + R"(","signature":"c2ln"})";
        // Has a leading "v" in the version, which the answer is expected to drop, and its entry
        // under the more specific of the two platform keys, the one ending in "-nsis".
        write_file(s.root() / "good.json",
                   R"({"version":"v1.2.0","notes":"Fixes","pub_date":"2026-12-01T09:00:00Z","platforms":{"windows-x86_64-nsis":)" +
                       entry + "}}");
        // The entry stands under the key without the installer kind, so finding it takes the
        // second of the two keys tried for this platform.
        write_file(s.root() / "same.json", R"({"version":"1.1.1","platforms":{"windows-x86_64":)" + entry + "}}");
        // The version is not newer, yet a check must fail on it: the entry for the platform is
        // required before the versions are compared.
        write_file(s.root() / "same-elsewhere.json",
                   R"({"version":"v1.1.1","platforms":{"linux-x86_64":)" + entry + "}}");
        write_file(s.root() / "newer-elsewhere.json",
                   R"({"version":"1.2.0","platforms":{"linux-x86_64":)" + entry + "}}");
        // Has no platforms at all: address and signature stand at the top level. Its version
        // differs from the running 1.1.1 in build metadata alone, which is expected to count as
        // newer.
        write_file(s.root() / "rebuild.json", R"({"version":"1.1.1+build.2","url":")" + s.url("/pkg.exe") +
                                                  R"(","signature":"c2ln"})");
        write_file(s.root() / "no-version.json", R"({"platforms":{}})");
        write_file(s.root() / "http-package.json",
                   R"({"version":"1.2.0","url":"http://localhost:)" + std::to_string(s.port()) + R"(/pkg.exe","signature":"c2ln"})");
        // The file path is what the templated endpoint expands to: target, architecture, then the
        // running version as the file name.
        write_file(s.root() / "update/windows/x86_64/1.1.1", R"({"version":"1.3.0","platforms":{"windows-x86_64":)" + entry + "}}");
    }
    // Drops requests left in the log by an earlier test, so that a test sees just its own.
    void SetUp() override { TestServer::get().take_log(); }

    Result<std::optional<AvailableUpdate>> check(const std::vector<std::string>& endpoints) {
        auto service = UpdateService::create(windows_config(endpoints), process_);
        // A service that cannot be built and a check that fails come out as the same kind of
        // error, so the cases need not tell them apart.
        if (!service) return Error{service.error()};
        return service->check();
    }
    // Paths the server was asked for, in order.
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        // Taking the log also empties it: a second call returns just the requests made since the
        // first.
        for (const auto& line : TestServer::get().take_log()) out.push_back(json::parse(line)["url"]);
        return out;
    }
    static std::string at(const char* path) { return TestServer::get().url(path); }

    RecordingProcess process_;
};

// Nothing is expected to listen on this port, so the connection fails before any HTTP. It is not
// an address of the test server and so does not show in asked().
const std::string kRefused = "https://127.0.0.1:1/latest.json";

// The address of the test server with http instead of https, for the cases that must be refused
// because of the scheme alone.
std::string plain(const char* path) { return "http://localhost:" + std::to_string(TestServer::get().port()) + path; }
// A port that takes the connection but does not answer the TLS handshake, which makes the time
// limit for connecting run out.
std::string silent() { return "https://127.0.0.1:" + std::to_string(TestServer::get().silent_port()) + "/latest.json"; }

TEST_F(Check, FindsANewerVersionAndSendsOnlyTheTwoHeaders) {
    auto got = check({at("/good.json")});
    ASSERT_TRUE(got.ok()) << got.error();
    // Two layers: the Result says whether the check worked, the optional inside it whether there
    // is an update. Both must hold before `**got` may be read.
    ASSERT_TRUE(*got);
    const AvailableUpdate& u = **got;
    EXPECT_EQ(u.version, "1.2.0");
    EXPECT_EQ(u.current_version, "1.1.1");
    EXPECT_EQ(*u.notes, "Fixes");
    EXPECT_EQ(u.pub_date->text, "2026-12-01T09:00:00Z");
    EXPECT_EQ(u.download_url, at("/pkg.exe"));
    EXPECT_EQ(u.signature, "c2ln");
    // The manifest is handed on whole as text, so fields the update type does not carry can still
    // be read from it.
    EXPECT_EQ(json::parse(u.raw_manifest)["notes"], "Fixes");

    auto log = TestServer::get().take_log();
    ASSERT_EQ(log.size(), 1u);
    json headers = json::parse(log[0])["headers"];
    std::map<std::string, std::string> sent;
    // The server logs the headers as one flat list of names and values in turn. Six items give the
    // pairs (0,1), (2,3) and (4,5); the bound i + 1 keeps an odd list from being read past its
    // end.
    for (size_t i = 0; i + 1 < headers.size(); i += 2) sent[headers[i]] = headers[i + 1];
    const std::map<std::string, std::string> expected = {
        {"Host", "localhost:" + std::to_string(TestServer::get().port())},
        {"Accept", "application/json"},
        {"User-Agent", user_agent()}};
    EXPECT_EQ(sent, expected);  // no cookies, no Accept-Encoding
}

TEST_F(Check, WalksTheEndpointsByTheLoopRules) {
    // A successful check must match `outcome` in full; an error needs only to begin with it, so
    // the part of a message that depends on the system can be left out.
    struct Case {
        const char* name;
        std::vector<std::string> endpoints;
        std::string outcome;  // "1.2.0", "none", or the start of the error
        std::vector<std::string> asked;
    };
    // The rules behind the table: 204 ends the walk with no update, even after an error. A failed
    // connection, an error status or an invalid manifest moves on to the next endpoint, and a
    // later good one wins. Once a 200 has come, a broken, stalled, oversized or non-JSON body ends
    // the walk at once. If no endpoint is left, an error kept from a connection or manifest is
    // reported and a later 404 does not replace it; statuses alone give the general message. Ten
    // redirects are followed, an eleventh fails.
    const Case cases[] = {
        {"204 ends the check", {at("/status/204"), at("/good.json")}, "none", {"/status/204"}},
        {"204 drops a pending error", {kRefused, at("/status/204")}, "none", {"/status/204"}},
        {"HTML page with 200 fails at once", {at("/html"), at("/good.json")}, "error decoding response body: ", {"/html"}},
        {"invalid manifest then a good one", {at("/no-version.json"), at("/good.json")}, "1.2.0",
         {"/no-version.json", "/good.json"}},
        {"invalid manifest then 404", {at("/no-version.json"), at("/status/404")}, "missing field `version`",
         {"/no-version.json", "/status/404"}},
        {"500 alone", {at("/status/500")}, "Could not fetch a valid release JSON from the remote", {"/status/500"}},
        {"404 then 500", {at("/missing.json"), at("/status/500")}, "Could not fetch a valid release JSON from the remote",
         {"/missing.json", "/status/500"}},
        {"transport failure then 404", {kRefused, at("/status/404")}, "error sending request for url (" + kRefused + ")",
         {"/status/404"}},
        {"transport failure then a good one", {kRefused, at("/good.json")}, "1.2.0", {"/good.json"}},
        {"cut body fails at once", {at("/cut/good.json"), at("/good.json")}, "error reading response body", {"/cut/good.json"}},
        {"ten redirects", {at("/redirect/10/good.json")}, "1.2.0", {}},
        {"eleven redirects", {at("/redirect/11/good.json")}, "error sending request for url", {}},
        {"same version", {at("/same.json")}, "none", {"/same.json"}},
        {"rebuild with build metadata", {at("/rebuild.json")}, "1.1.1+build.2", {"/rebuild.json"}},
        {"same version, no entry for this platform", {at("/same-elsewhere.json")}, "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]`", {}},
        {"newer, no entry for this platform", {at("/newer-elsewhere.json")}, "None of the fallback platforms", {}},
        {"templated endpoint", {at("/update/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}")}, "1.3.0",
         {"/update/windows/x86_64/1.1.1?kind=nsis"}},
        // Over TLS only: a plain address is not even asked.
        {"http endpoint", {plain("/good.json")}, "error sending request for url (" + plain("/good.json") +
         "): only https addresses are fetched", {}},
        {"file endpoint", {"file:///etc/passwd"}, "error sending request for url (file:///etc/passwd): only https", {}},
        {"http package address", {at("/http-package.json")},
         "invalid value for `url`: `" + plain("/pkg.exe") + "` is not an https address", {"/http-package.json"}},
        // A server that stalls, trickles or never ends holds no check for long.
        {"no TLS answer", {silent(), at("/status/404")},
         "error sending request for url (" + silent() + "): no secure connection within 3 seconds", {"/status/404"}},
        {"no HTTP answer", {at("/stall")},
         "error sending request for url (" + at("/stall") + "): the transfer stalled: less than 1024 bytes per second for 3 seconds",
         {"/stall"}},
        {"one byte a second", {at("/slow/good.json"), at("/good.json")},
         "error reading response body from " + at("/slow/good.json") + ": the transfer stalled", {"/slow/good.json"}},
        {"endless error page, then a good one", {at("/endless/500"), at("/good.json")}, "1.2.0",
         {"/endless/500", "/good.json"}},
        {"endless answer with 200", {at("/endless/200")}, "error reading response body from " + at("/endless/200") +
         ": larger than the limit", {"/endless/200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = check(c.endpoints);
        if (got.ok()) {
            EXPECT_EQ(*got ? (*got)->version : "none", c.outcome);
        } else {
            // rfind with position 0 can match only at the very start, so this tests for a prefix
            // without searching the rest.
            EXPECT_EQ(got.error().rfind(c.outcome, 0), 0u) << got.error();
        }
        // Called for each case, also where the paths are not compared, because it empties the log
        // for the next one.
        auto paths = asked();
        if (!c.asked.empty()) {
            EXPECT_EQ(paths, c.asked);
        }
    }
}

// Sets exactly the given proxy variables for one scope.
class ProxyEnv {
public:
    explicit ProxyEnv(std::vector<std::pair<const char*, std::string>> vars) {
        // All eight names are cleared first, so a proxy set on the machine that runs the tests
        // cannot change a case.
        for (const char* name : kNames) ::unsetenv(name);
        for (auto& [name, value] : vars) ::setenv(name, value.c_str(), 1);
    }
    ~ProxyEnv() {
        // Leaves the variables unset; values from before the scope are not put back.
        for (const char* name : kNames) ::unsetenv(name);
    }

private:
    // Both spellings are listed because environment names are case-sensitive here: HTTPS_PROXY and
    // https_proxy are two variables.
    static constexpr const char* kNames[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy",
                                             "ALL_PROXY",   "all_proxy",   "NO_PROXY",   "no_proxy"};
};

TEST_F(Check, TakesProxiesFromTheEnvironmentInEitherCase) {
    const std::string proxy = "http://127.0.0.1:" + std::to_string(TestServer::get().proxy_port());
    const std::string port = std::to_string(TestServer::get().port());
    // updates.test resolves nowhere but in the proxy, which tunnels it to the test server.
    const std::string remote = "https://updates.test:" + port + "/good.json";
    struct Case {
        std::vector<std::pair<const char*, std::string>> env;
        std::string endpoint;
        const char* tunnel;  // the CONNECT target expected, or nullptr for a direct request
    };
    // The first four cases reach a name that just the proxy can resolve, so their success alone
    // shows that it was used. The localhost cases would succeed either way, and there the first
    // logged request decides.
    const Case cases[] = {
        {{{"HTTPS_PROXY", proxy}}, remote, "updates.test"},
        {{{"https_proxy", proxy}}, remote, "updates.test"},
        {{{"ALL_PROXY", proxy}}, remote, "updates.test"},
        {{{"all_proxy", proxy}}, remote, "updates.test"},
        {{{"HTTPS_PROXY", proxy}}, at("/good.json"), "localhost"},
        {{{"HTTPS_PROXY", proxy}, {"NO_PROXY", "localhost"}}, at("/good.json"), nullptr},
        {{{"ALL_PROXY", proxy}, {"no_proxy", "*"}}, at("/good.json"), nullptr},
        {{{"HTTP_PROXY", proxy}, {"http_proxy", proxy}}, at("/good.json"), nullptr},  // not for https
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.front().first + std::string(" ") + c.endpoint);
        // Built before the check, which reads the environment, and destroyed at the end of the
        // round, so no variable carries over to the next case.
        ProxyEnv env(c.env);
        auto got = check({c.endpoint});
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ((*got)->version, "1.2.0");
        // Proxy and server write to the same log, so a tunneled check has the CONNECT first, with
        // host and port as its target, and the GET of the manifest after it. A direct one begins
        // with the GET.
        auto log = TestServer::get().take_log();
        const std::string first = json::parse(log.front())["method"];
        if (c.tunnel) {
            EXPECT_EQ(json::parse(log.front())["url"], std::string(c.tunnel) + ":" + port);
        } else {
            EXPECT_EQ(first, "GET");
        }
    }
    // Excluding the host sends the request straight to a name that does not resolve. The failure
    // is the proof that NO_PROXY was obeyed for a host other than localhost.
    ProxyEnv bypass({{"HTTPS_PROXY", proxy}, {"NO_PROXY", "updates.test"}});
    auto direct = check({remote});
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().rfind("error sending request for url", 0), 0u) << direct.error();
}

TEST_F(Check, CommandsBuildTheServiceAndAnswerTheVersionText) {
    auto found = check_update(windows_config({at("/good.json")}), process_);
    ASSERT_TRUE(found.ok()) << found.error();
    // The first star opens the Result, the second the optional text; an empty optional, as for the
    // same version below, means no update.
    EXPECT_EQ(**found, "1.2.0");
    auto none = check_update(windows_config({at("/same.json")}), process_);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    auto install = install_update(windows_config({at("/same.json")}), process_, [] {});
    ASSERT_TRUE(install.ok());
    // False inside a successful Result says there was nothing to install, which is not an error;
    // the spawn list confirms that nothing was started.
    EXPECT_FALSE(*install);
    EXPECT_TRUE(process_.spawns.empty());

    // An empty list fails when the service is built, before any request.
    EXPECT_EQ(check_update(windows_config({}), process_).error(), "Updater does not have any endpoints set.");
    // Stays set for the rest of the test, which is harmless as the calls after the next one do not
    // use the process.
    process_.executable_error = "No such file or directory";
    EXPECT_EQ(install_update(windows_config({at("/good.json")}), process_, [] {}).error(), "No such file or directory");

    // Checks the settings the product is built with, not a test configuration, so a bad endpoint
    // there fails here.
    EXPECT_TRUE(validate_endpoints(settings().updater.endpoints).ok());
    // The running version's release time is a product value that must read.
    EXPECT_TRUE(config_from_settings(settings()).release_time);
    // Works on a copy, so the shared settings stay unchanged for other tests.
    UpdaterSettings insecure = settings().updater;
    insecure.endpoints = {"http://chat.brivane.ai/updates/latest.json"};
    EXPECT_EQ(validate_endpoints(insecure.endpoints).error(),
              "The configured updater endpoint must use a secure protocol like `https`.");
}

}  // namespace
}  // namespace brivane::updater

/*
 * Builds the surroundings in which the updater tests run the real update commands. Configurations
 * point at one local HTTPS server per process, started on first use with a certificate from a
 * throw-away CA, and packages are signed by running the minisign tool. RecordingProcess takes the
 * place of the operating system and notes the launches, file openings and exits asked of it.
 * Set-up failures are thrown as exceptions, and files made along the way live below a scratch
 * folder that goes when the process ends, except the TLS folder kept in the build folder.
 */
#include "support.hpp"

#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "services/updates.hpp"

namespace brivane::updater::test {
namespace {

// Owns the folder: made in the constructor, deleted with all its contents in the destructor.
struct Scratch {
    fs::path path;
    Scratch() {
        // mkdtemp overwrites the six X in place with a unique ending, so it needs a writable
        // buffer, and tmpl holds the real path afterwards.
        std::string tmpl = (fs::temp_directory_path() / "brivane-updater-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~Scratch() {
        // The error_code form keeps remove_all from throwing on a file system error, since an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Throws instead of using a gtest assertion, because ASSERT macros work only in functions
// returning void and most callers here return a value.
void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

const fs::path& scratch();
fs::path fresh_dir(const std::string& tag);

namespace {

// A throw-away CA and a server certificate for localhost, updates.test and
// 127.0.0.1, valid for three days. Made once a day per build folder and
// shared by the test processes (each test runs in a process of its own).
fs::path tls_dir() {
    const char* build = std::getenv("BRIVANE_BUILD_DIR");
    // Whole days since the epoch. The number is part of the folder name, so a new day gets a new
    // folder and a certificate valid for three days is not reused near its end.
    const auto day = std::chrono::duration_cast<std::chrono::hours>(
                         std::chrono::system_clock::now().time_since_epoch()).count() / 24;
    const fs::path dir = build ? fs::path(build) / ("updater-test-tls-" + std::to_string(day)) : fs::path();
    // The folder appears under this name only through the rename below, after openssl has
    // finished, so finding server.pem means the other files are there too.
    if (build && fs::exists(dir / "server.pem")) return dir;

    // Made beside its final place, so the rename below stays on one file system.
    const fs::path work = build ? fs::path(dir.string() + ".tmp-" + std::to_string(::getpid())) : fresh_dir("tls");
    fs::create_directories(work);
    const std::string d = quote(work.string());
    // Clients check the host name against these alternative names, so each name or address a test
    // connects to must be listed.
    write_file(work / "ext.cnf", "subjectAltName=DNS:localhost,DNS:updates.test,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    const std::string ec_key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Three steps joined by &&, so the first failure stops the chain: a self-signed CA, a server
    // key with its signing request, and the request signed by that CA. The leading cd matters
    // because the file names are relative.
    check(run("cd " + d + " && openssl req -x509" + ec_key + " -keyout ca.key -out ca.pem -days 3 -subj /CN=brivane-test-ca" +
              " >/dev/null 2>&1 && openssl req" + ec_key + " -keyout server.key -out server.csr -subj /CN=localhost" +
              " >/dev/null 2>&1 && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial" +
              " -out server.pem -days 3 -extfile ext.cnf >/dev/null 2>&1") == 0,
          "openssl failed");
    if (!build) return work;
    // Published whole by one rename; when another process was first, its
    // folder stays and is used.
    std::error_code ec;
    // A folder that already has files in it cannot be replaced by a rename, so the loser of the
    // race gets an error here, not a mixture of two certificate sets.
    fs::rename(work, dir, ec);
    if (!ec) return dir;
    fs::remove_all(work, ec);
    return dir;
}

}  // namespace

const fs::path& scratch() {
    // Created on first use. TestServer calls this from its constructor, so the folder is complete
    // before the server object is, and static destruction runs in reverse: the server is stopped
    // before its files are deleted.
    static Scratch s;
    return s.path;
}

fs::path fresh_dir(const std::string& tag) {
    // One counter for all tags: fresh_dir("sig") and then fresh_dir("tmp") give sig-1 and tmp-2,
    // so no name repeats within the process.
    static int counter = 0;
    fs::path dir = scratch() / (tag + "-" + std::to_string(++counter));
    fs::create_directories(dir);
    return dir;
}

void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "cannot write " + path.string());
}

// A file that cannot be opened reads as empty text; nothing is thrown.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string base64(std::string_view bytes) {
    // The encoded length counts a terminating NUL: 3 bytes need 4 characters and the NUL, so 5 are
    // reserved and the last is cut off below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

int run(const std::string& command) {
    int status = std::system(command.c_str());
    // A normal end gives the exit status from 0 to 255; everything else becomes -1, so comparing
    // with 0 covers both kinds of failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& word) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

fs::path dev_key() { return fs::path(BRIVANE_KEYS_DIR) / "dev.key"; }

std::string dev_pubkey_base64() {
    std::string text = read_file(fs::path(BRIVANE_KEYS_DIR) / "dev.pub.b64");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

fs::path other_key() {
    // Generated once per process, on first use. -W leaves the secret key without a password, so
    // signing with it needs no input.
    static const fs::path key = [] {
        fs::path dir = fresh_dir("other-key");
        check(run("minisign -G -W -p " + quote((dir / "other.pub").string()) + " -s " +
                  quote((dir / "other.key").string()) + " >/dev/null 2>&1") == 0,
              "minisign -G failed");
        return dir / "other.key";
    }();
    return key;
}

std::string minisign_text(const fs::path& file, const SignOptions& options) {
    // A folder of its own for each signature, so signing the same file twice does not overwrite
    // the first result.
    const fs::path sig = fresh_dir("sig") / "package.minisig";
    std::string cmd = "minisign -S -s " + quote(options.key.string()) + " -m " + quote(file.string()) + " -x " +
                      quote(sig.string()) + " -t " + quote(options.trusted_comment);
    if (options.legacy) cmd += " -l";
    // With /dev/null as its input the tool meets end of file instead of waiting for someone to
    // type.
    check(run(cmd + " </dev/null >/dev/null 2>&1") == 0, "minisign -S failed: " + cmd);
    return read_file(sig);
}

std::string sign(const fs::path& file, const SignOptions& options) { return base64(minisign_text(file, options)); }

TestServer& TestServer::get() {
    static TestServer server;
    return server;
}

TestServer::TestServer() {
    const fs::path dir = fresh_dir("server");
    root_ = dir / "root";
    fs::create_directories(root_);
    log_ = dir / "requests.log";
    write_file(log_, "");
    const fs::path tls = tls_dir();
    ca_ = tls / "ca.pem";
    // The server reports its ports through this pipe. Reading that line also makes the constructor
    // wait until the server has started.
    int out[2];
    check(::pipe(out) == 0, "pipe failed");
    const std::string script = std::string(BRIVANE_UPDATER_TEST_DIR) + "/server.mjs";
    const std::string cert = (tls / "server.pem").string(), key = (tls / "server.key").string();
    const std::string root = root_.string(), log = log_.string();
    pid_ = ::fork();
    check(pid_ >= 0, "fork failed");
    // The child sends its standard output into the pipe and becomes node. If that fails, _exit
    // leaves without running static destructors, which would otherwise delete the scratch folder
    // the parent is still using.
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("node", "node", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), "--root",
                 root.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end, so if the child dies the read returns 0 and the
    // loop ends instead of blocking.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    check(std::sscanf(line.c_str(), "listening %d %d %d", &port_, &proxy_port_, &silent_port_) == 3,
          "the test server did not start: " + line);
}

TestServer::~TestServer() {
    // pid_ is -1 until the fork, and kill with -1 would signal every process the user may signal.
    // Waiting afterwards reaps the child before its folder is removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string TestServer::url(std::string_view path) const {
    return "https://localhost:" + std::to_string(port_) + std::string(path);
}

// Reads the whole log again and skips the lines already handed out: with log_seen_ at 3 and five
// lines in the file, it returns the last two and sets log_seen_ to 5.
std::vector<std::string> TestServer::take_log() {
    std::vector<std::string> lines;
    std::istringstream in(read_file(log_));
    std::string line;
    size_t index = 0;
    while (std::getline(in, line))
        if (index++ >= log_seen_) lines.push_back(line);
    log_seen_ = index;
    return lines;
}

UpdaterConfig windows_config(std::vector<std::string> endpoints) {
    UpdaterConfig c;
    c.endpoints = std::move(endpoints);
    c.pubkey = dev_pubkey_base64();
    c.install_mode = InstallMode::Passive;
    c.current_version = "1.1.1";
    c.release_time = kReleaseTime;
    c.product_name = "Brivane";
    c.target = Target{"windows", "x86_64", std::string("nsis")};
    // Asking for the CA file starts the server if it is not yet running.
    c.ca_file = TestServer::get().ca_file().string();
    c.temp_root = fresh_dir("tmp");
    c.stall_seconds = 3;
    return c;
}

UpdaterConfig linux_config(std::vector<std::string> endpoints) {
    UpdaterConfig c = windows_config(std::move(endpoints));
    // Only the target differs; the other fields, install_mode included, stay as windows_config
    // sets them.
    c.target = Target{"linux", "x86_64", std::nullopt};
    return c;
}

Result<std::string> RecordingProcess::current_executable() const {
    if (executable_error) return fail(*executable_error);
    return std::string("C:\\Program Files\\Brivane\\Brivane.exe");
}

// The updater starts installers only through start_installer.
Result<void> RecordingProcess::spawn_detached(const std::string& program, const std::vector<std::string>&) {
    // Noted before failing, so a test can see the attempt even if the caller swallows the error.
    events.push_back("spawn_detached");
    return fail("not an installer start: " + program);
}

Result<void> RecordingProcess::start_installer(const std::string& program, const std::string& parameters) {
    // The event and its arguments are stored before the error is considered, so a failed launch is
    // recorded like a successful one.
    events.push_back("spawn");
    spawns.push_back({program, parameters});
    if (spawn_error) return fail(*spawn_error);
    return {};
}

Result<void> RecordingProcess::open_file_with_system(const std::string& path) {
    events.push_back("open");
    opened.push_back(path);
    if (open_error) return fail(*open_error);
    return {};
}

void RecordingProcess::exit(int code) {
    events.push_back("exit");
    // The function must not return, so it leaves by exception, and nothing after the caller's exit
    // call runs.
    throw ExitCalled{code};
}

namespace {
std::shared_ptr<const Result<UpdateService>> one_service(const UpdaterConfig& config,
                                                        platform::Process& process) {
    // A failed create is kept in the Result and travels on to the hooks; it is not checked here.
    return std::make_shared<const Result<UpdateService>>(UpdateService::create(config, process));
}
}  // namespace

Result<std::optional<std::string>> check_update(const UpdaterConfig& config, platform::Process& process) {
    auto answer = services::check_update_command(services::update_hooks(one_service(config, process), {}));
    if (!answer) return fail(answer.error());
    // The JSON text null means no update and becomes an empty optional inside a successful Result.
    // Any other answer must be a JSON string, or get throws.
    if (*answer == "null") return std::optional<std::string>();
    return std::optional<std::string>(nlohmann::json::parse(*answer).get<std::string>());
}

Result<bool> install_update(const UpdaterConfig& config, platform::Process& process,
                            const std::function<void()>& exit_cleanup) {
    auto answer = services::install_update_command(
        services::update_hooks(one_service(config, process), exit_cleanup));
    if (!answer) return fail(answer.error());
    return *answer == "true";
}

}  // namespace brivane::updater::test

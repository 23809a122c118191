/*
 * Starts an external fake OCR server program for tests and drives it over loopback HTTP. On POSIX
 * it forks and execs the program, reading its output through a pipe. On Windows it launches the
 * program through Wine's /bin/sh and polls a banner file and a pid file in a private /tmp run
 * folder. The constructor waits for the banner's "ready" line and takes the HTTP port, and the
 * optional HTTPS port, from its "listening" lines; for HTTPS it first makes a throwaway
 * self-signed certificate with openssl. Settings go to the server as form posts to /__control, and
 * recorded requests and counters come back as JSON from /__requests and /__stats. stop(), which
 * the destructor also calls, ends the server.
 */
#include "fake_ocr_server.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "sockets.h"

namespace idr::test {

namespace {

std::string serverProgram() {
  // The FAKE_OCR_SERVER environment variable takes precedence over the path fixed at build time.
  if (const char* path = std::getenv("FAKE_OCR_SERVER")) return path;
#ifdef FAKE_OCR_SERVER
  return FAKE_OCR_SERVER;
#else
  throw std::runtime_error("fake-ocr-server is not built");
#endif
}

// Header names are compared without regard to ASCII case, so a lookup of "content-type" finds
// "Content-Type".
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Every byte except letters, digits and "-_.~" becomes %XX with uppercase hex. For example, ':'
// (0x3A) gives hex[3] and hex[10], which is "%3A", and each byte of a UTF-8 name is encoded on its
// own.
std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Characters outside the base64 alphabet, including the '=' padding, are skipped. Each character
// adds 6 bits, and a byte is emitted whenever 8 or more bits are held. For "TQ==": T=19, then Q=16
// makes buffer 19·64+16=1232 with 12 bits; 4 bits remain, and (1232>>4)&0xFF = 77, which is 'M'.
// Leftover bits at the end are dropped.
std::string base64Decode(const std::string& text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    // The unsigned buffer may shift old bits out of its top; only its low bits are read, so this
    // does no harm.
    buffer = (buffer << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// A small HTTP/1.0 exchange with the control routes, independent of the code under test.
std::pair<int, std::string> controlExchange(int port, const std::string& request) {
  int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM | kSocketCloseOnExec, 0));
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  // A failed connect leaves the reply empty, and the check below then throws.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      long n = sendBytes(fd, request.data() + sent, request.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char buffer[65536];
    // The request is HTTP/1.0, so the whole reply is read until the server closes the connection.
    for (long n; (n = receiveBytes(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
  }
  closeSocket(fd);
  std::size_t end = reply.find("\r\n\r\n");
  if (reply.compare(0, 5, "HTTP/") != 0 || end == std::string::npos)
    throw std::runtime_error("no reply from the fake OCR service");
  // The status code is the number after the first space of the status line; the body is everything
  // after the blank line.
  int status = std::atoi(reply.c_str() + reply.find(' ') + 1);
  return {status, reply.substr(end + 4)};
}

#ifdef _WIN32
// Starts a Unix program through Wine, which runs an ELF file named by its Z: path like a
// Windows one (but hands it no pipes and tells nothing of its end): `script` is for /bin/sh.
void runUnixShell(const std::string& script) {
  // The script is wrapped in double quotes with no escaping, so it must not contain a double quote
  // itself.
  std::string command = "\"Z:\\bin\\sh\" -c \"" + script + "\"";
  std::wstring wide(command.begin(), command.end());  // ASCII: paths, ports and options
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    throw std::runtime_error("cannot start /bin/sh through Wine");
  // Both handles are closed at once and the process is not waited for, so callers poll files for
  // its results.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::string quotedForShell(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen); for example, a'b becomes
  // 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The content of a Unix file, read through Wine's Z: drive; "" while it does not exist.
std::string readUnixFile(const std::string& path) {
  std::string windowsPath = "Z:" + path;
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A missing file reads as "", so a poll keeps waiting until the file appears.
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}
#endif

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) return value;
  return "";
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) return true;
  return false;
}

FakeOcrServer::FakeOcrServer() : FakeOcrServer(Options{}) {
}

#ifdef _WIN32
FakeOcrServer::FakeOcrServer(Options options) {
  std::mt19937_64 random{std::random_device{}()};
  // The process id plus a random 32-bit number keep the run folders of parallel test processes
  // apart.
  runFolder_ = "/tmp/idr-fake-ocr-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(random() & 0xFFFFFFFFu);
  std::string prepare = "mkdir -m 700 -p " + runFolder_;
  // timeout bounds the server's life to 600 s, since this side only sees the process through its
  // pid file.
  std::string command = "timeout 600 " + quotedForShell(serverProgram());
  if (options.https) {
    // The same throwaway certificate as on Linux, made there by openssl; the Windows side reads
    // it through the Z: drive.
    const std::string cert = runFolder_ + "/cert.pem";
    const std::string key = runFolder_ + "/key.pem";
    prepare +=
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
        " -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    command += " --cert " + cert + " --key " + key;
    // The certificate is handed to Windows code as its Z: path with backslashes.
    caFile_ = "Z:" + cert;
    for (char& c : caFile_)
      if (c == '/') c = '\\';
  }
  for (const auto& arg : options.args) command += " " + quotedForShell(arg);
  // The folder (and certificate) first; then the server in the background and its process id.
  runUnixShell(prepare + " && { " + command + " >" + runFolder_ +
               "/banner 2>&1 </dev/null & echo $! >" + runFolder_ + "/pid; }");

  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (banner.find("ready\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    banner = readUnixFile(runFolder_ + "/banner");
  }
  pid_ = std::atoi(readUnixFile(runFolder_ + "/pid").c_str());
  const std::string prefix = "listening http://127.0.0.1:";
  const std::size_t at = banner.find(prefix);
  port_ = at == std::string::npos ? -1 : std::atoi(banner.c_str() + at + prefix.size());
  const std::string tlsPrefix = "listening https://127.0.0.1:";
  const std::size_t tlsAt = banner.find(tlsPrefix);
  tlsPort_ = tlsAt == std::string::npos ? -1 : std::atoi(banner.c_str() + tlsAt + tlsPrefix.size());
  // A constructor that throws gets no destructor call, so stop() must run here to kill the server
  // and remove its folder.
  if (port_ <= 0 || (options.https && tlsPort_ <= 0)) {
    stop();
    throw std::runtime_error("fake-ocr-server did not start: " + banner);
  }
}

FakeOcrServer::~FakeOcrServer() {
  stop();
}

void FakeOcrServer::stop() {
  // Clearing runFolder_ makes a second stop(), such as the one from the destructor, do nothing.
  if (!runFolder_.empty()) {
    runUnixShell((pid_ > 0 ? "kill " + std::to_string(pid_) + "; " : std::string()) + "rm -rf " +
                 runFolder_);
    runFolder_.clear();
    pid_ = -1;
  }
}
#else
FakeOcrServer::FakeOcrServer(Options options) {
  std::vector<std::string> args{serverProgram(), "--exit-on-stdin-eof"};
  if (options.https) {
    workDir_ = std::make_unique<TempDir>();
    std::string cert = workDir_->str() + "/cert.pem";
    std::string key = workDir_->str() + "/key.pem";
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
        " -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // If openssl fails, the constructor throws before any process has been forked.
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("openssl could not make a certificate");
    caFile_ = cert;
    args.insert(args.end(), {"--cert", cert, "--key", key});
  }
  args.insert(args.end(), options.args.begin(), options.args.end());

  std::vector<char*> argv;
  // argv points into the strings held by args, which stay alive until execv replaces the child.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int input[2], output[2];
  // O_CLOEXEC keeps these pipes out of other programs. The copies made by dup2 onto stdin and
  // stdout do not inherit that flag, so the server keeps them.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // The write end of the child's stdin stays open until stop() closes it.
  stdinFd_ = input[1];

  // Wait for "ready"; the lines before it name the ports.
  std::string banner;
  char buffer[512];
  pollfd wait{output[0], POLLIN, 0};
  // Each poll waits up to 10 s for more output, so the limit applies per read, not to the whole
  // start.
  while (banner.find("ready\n") == std::string::npos && ::poll(&wait, 1, 10000) > 0) {
    ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    banner.append(buffer, n);
  }
  ::close(output[0]);
  auto portAfter = [&](const std::string& prefix) {
    std::size_t at = banner.find(prefix);
    // A missing prefix gives -1, which the check below treats as a failed start.
    return at == std::string::npos ? -1 : std::atoi(banner.c_str() + at + prefix.size());
  };
  port_ = portAfter("listening http://127.0.0.1:");
  tlsPort_ = portAfter("listening https://127.0.0.1:");
  // A failed start kills and reaps the child before throwing, since no destructor will run.
  if (port_ <= 0 || (options.https && tlsPort_ <= 0)) {
    stop();
    throw std::runtime_error("fake-ocr-server did not start: " + banner);
  }
}

FakeOcrServer::~FakeOcrServer() {
  stop();
}

void FakeOcrServer::stop() {
  // SIGTERM then waitpid reaps the child, and resetting pid_ keeps a repeated stop() from
  // signalling again.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (stdinFd_ >= 0) {
    ::close(stdinFd_);
    stdinFd_ = -1;
  }
}
#endif

std::string FakeOcrServer::httpUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string FakeOcrServer::httpsUrl() const {
#ifdef _WIN32
  // curl's Schannel side matches the host only against the certificate's DNS names (the
  // throwaway certificate has "localhost" as one), not its IP addresses.
  return "https://localhost:" + std::to_string(tlsPort_);
#else
  return "https://127.0.0.1:" + std::to_string(tlsPort_);
#endif
}

std::string FakeOcrServer::tokenAddress(bool https) const {
  // The token address ends in "?" and the card address in "access_token=", so callers append the
  // query or the token directly.
  return (https ? httpsUrl() : httpUrl()) + "/oauth/2.0/token?";
}

std::string FakeOcrServer::idcardAddress(bool https) const {
  return (https ? httpsUrl() : httpUrl()) + "/rest/2.0/ocr/v1/idcard?access_token=";
}

std::string FakeOcrServer::accessToken() {
  // A fixed token that tests compare against what the server hands out.
  return "24.fake0123456789abcdef0123456789ab.2592000.1700000000.282335-1";
}

std::string FakeOcrServer::identityMarker(const std::string& number, const std::string& utf8Name) {
  // The marker line ends in a newline. The card picture in the session tests carries it after its
  // picture data.
  return "FAKE-ID:" + number + ":" + utf8Name + "\n";
}

void FakeOcrServer::control(const std::string& form) {
  std::string request =
      "POST /__control HTTP/1.0\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(form.size()) + "\r\n\r\n" + form;
  // A refused setting records a nonfatal failure naming the form, rather than throwing, so the
  // test goes on and reports it.
  auto [status, body] = controlExchange(port_, request);
  if (status != 200) {
    ADD_FAILURE() << "fake-ocr-server refused \"" << form << "\": " << body;
  }
}

void FakeOcrServer::setTokenMode(const std::string& mode) {
  control("token=" + mode);
}
void FakeOcrServer::setIdcardMode(const std::string& mode) {
  control("idcard=" + mode);
}
void FakeOcrServer::setDelayMs(int milliseconds) {
  control("delay_ms=" + std::to_string(milliseconds));
}
void FakeOcrServer::setOversizeBytes(std::size_t bytes) {
  control("oversize_bytes=" + std::to_string(bytes));
}
void FakeOcrServer::setDefaultIdentity(const std::string& number, const std::string& utf8Name) {
  // The number and name are percent-encoded, since the form value holds a ':' and UTF-8 bytes.
  control("default_identity=" + percentEncode(number + ":" + utf8Name));
}
void FakeOcrServer::clearDefaultIdentity() {
  control("default_identity=");
}
void FakeOcrServer::setLatencyMs(int milliseconds) {
  control("latency_ms=" + std::to_string(milliseconds));
}
void FakeOcrServer::setQpsLimit(int requestsPerSecond, int windowMs) {
  control("qps_limit=" + std::to_string(requestsPerSecond) +
          "&qps_window_ms=" + std::to_string(windowMs));
}
void FakeOcrServer::setTokenLifetimeSeconds(int seconds) {
  control("token_lifetime_s=" + std::to_string(seconds));
}
void FakeOcrServer::setDailyQuota(int cardCalls) {
  control("daily_quota=" + std::to_string(cardCalls));
}
void FakeOcrServer::setRedirect(const std::string& base, int status) {
  control("redirect_to=" + percentEncode(base) + "&redirect_status=" + std::to_string(status));
}
void FakeOcrServer::setCardReply(const std::string& body) {
  // Switching the card mode to canned and setting its reply body go in one request.
  control("idcard=canned&card_reply=" + percentEncode(body));
}
void FakeOcrServer::setTokenExpiresIn(const std::string& digits) {
  control("token_expires_in=" + digits);
}
void FakeOcrServer::reset() {
  control("reset=1");
}

std::string FakeOcrServer::get(const std::string& path) const {
  auto [status, body] =
      controlExchange(port_, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  // Unlike control(), a failed read throws, because callers cannot go on without the JSON.
  if (status != 200) throw std::runtime_error("GET " + path + " gave " + std::to_string(status));
  return body;
}

std::vector<RecordedRequest> FakeOcrServer::requests() const {
  std::vector<RecordedRequest> result;
  for (const auto& entry : nlohmann::json::parse(get("/__requests"))) {
    RecordedRequest request;
    request.scheme = entry.at("scheme");
    request.method = entry.at("method");
    request.target = entry.at("target");
    request.path = entry.at("path");
    for (const auto& header : entry.at("headers"))
      request.headers.emplace_back(header.at(0), header.at(1));
    // Bodies come base64-encoded because an uploaded picture may contain any bytes.
    request.body = base64Decode(entry.at("body_base64"));
    result.push_back(std::move(request));
  }
  return result;
}

void FakeOcrServer::clearRequests() {
  // The status of the clearing request is not checked; only a missing reply throws.
  controlExchange(port_, "DELETE /__requests HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

ServiceStats FakeOcrServer::stats() const {
  const nlohmann::json entry = nlohmann::json::parse(get("/__stats"));
  ServiceStats stats;
  stats.tokenRequests = entry.at("token_requests");
  stats.cardRequests = entry.at("card_requests");
  stats.qpsRefusals = entry.at("qps_refusals");
  stats.quotaRefusals = entry.at("quota_refusals");
  stats.expiredTokens = entry.at("expired_tokens");
  stats.peakCardRequestsPerSecond = entry.at("peak_card_requests_per_second");
  // One count per second of card requests, in the order the server lists them.
  stats.cardRequestsPerSecond = entry.at("card_requests_per_second").get<std::vector<int>>();
  return stats;
}

void FakeOcrServer::clearStats() {
  controlExchange(port_, "DELETE /__stats HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

}  // namespace idr::test

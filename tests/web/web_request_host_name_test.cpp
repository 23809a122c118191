// A certificate from a trusted authority that names another host is refused: trusting the CA
// file must not also mean trusting any name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>

#include "temp_dir.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

// tools/fake-ocr-server on 127.0.0.1 with a certificate of our own making.
class ServerWithCertificate {
 public:
  // Starts the server through sh: "echo $$" prints the shell's pid, and exec replaces the shell
  // with the server so that pid becomes the server's. The loop reads merged output until "ready",
  // taking the pid from the first line and the TLS port from the "listening https" line. If popen
  // fails, both stay -1.
  ServerWithCertificate(const std::string& cert, const std::string& key) {
    const std::string command = std::string("sh -c 'echo $$; exec ") + FAKE_OCR_SERVER +
                                " --port 0 --tls-port 0 --cert " + cert + " --key " + key +
                                " </dev/null' 2>&1";
    pipe_ = popen(command.c_str(), "r");
    if (!pipe_) return;
    char line[256];
    while (std::fgets(line, sizeof line, pipe_)) {
      const std::string text(line);
      if (pid_ < 0) pid_ = std::atoi(line);
      const std::string https = "listening https://127.0.0.1:";
      if (text.rfind(https, 0) == 0) tlsPort_ = std::atoi(line + https.size());
      if (text.rfind("ready", 0) == 0) break;
    }
  }
  // The server is sent SIGTERM before pclose, because pclose waits for the process to exit.
  ~ServerWithCertificate() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pipe_) pclose(pipe_);
  }
  int tlsPort() const { return tlsPort_; }

 private:
  FILE* pipe_ = nullptr;
  int pid_ = -1;
  int tlsPort_ = -1;
};

// Creates a self-signed P-256 certificate and key in the folder, valid for two days, with the
// given subjectAltName; returns true only when openssl exits with status 0.
bool makeCertificate(const std::string& folder, const std::string& altNames) {
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=idcard-test -addext subjectAltName=" +
      altNames + " -keyout " + folder + "/key.pem -out " + folder + "/cert.pem 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(WebRequestTls, CertificateForAnotherHostIsRefused) {
  const struct {
    const char* altNames;
    bool accepted;
  } cases[] = {
      {"IP:127.0.0.1", true},          // the control: same authority, right name
      {"DNS:ocr.example.com", false},  // trusted, but for another host
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altNames);
    test::TempDir folder;
    ASSERT_TRUE(makeCertificate(folder.str(), c.altNames));
    ServerWithCertificate server(folder.str() + "/cert.pem", folder.str() + "/key.pem");
    ASSERT_GT(server.tlsPort(), 0);

    WebRequestArgs post;
    post.method = HttpMethod::post;
    post.body = "grant_type=client_credentials&client_id=k&client_secret=s";
    // The self-signed certificate is also the CA file, so its authority is trusted and only the
    // name in it decides.
    post.caFile = Text(folder.str() + "/cert.pem");
    const Bytes reply = webExchange(Text("https://127.0.0.1:" + std::to_string(server.tlsPort()) +
                                         "/oauth/2.0/token?"),
                                    post)
                            .body;
    // A token in the reply means the handshake was accepted.
    EXPECT_EQ(reply.view().find("access_token") != std::string_view::npos, c.accepted);
  }
}

}  // namespace
}  // namespace idr::test

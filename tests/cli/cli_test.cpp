#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_ocr_server.h"
#include "person_tree.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010011", "李四"};

fs::path program() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "idcard-renamer";
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with stdout and stderr in files (or stderr on a terminal when `errFd` is
// given).
ProgramRun runProgram(const std::vector<std::string>& args, int errFd = -1) {
  TempDir scratch;
  const fs::path outPath = scratch.path() / "out";
  const fs::path errPath = scratch.path() / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = errFd >= 0 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    const std::string path = program().string();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outPath);
  if (errFd < 0) run.err = readFile(errPath);
  return run;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(program())) << program();
    root = dir.path() / "人员";
    sur = dir.path() / "复制";
  }

  std::vector<std::string> batchArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"batch",        root.string(), "--api-key",     "K",
                                  "--secret-key", "S",           "--service-url", server.httpUrl(),
                                  "--sur-dir",    sur.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  TempDir dir;
  FakeOcrServer server;
  fs::path root;
  fs::path sur;
};

TEST_F(CommandLine, ListPrintsTheRowsTopFirstInUtf8) {
  writeFile(root / "a.jpg", "a");
  writeFile(root / "张三" / kIdName, "b");
  writeFile(root / "张三" / "x.png", "c");

  ProgramRun run = runProgram({"list", root.string()});
  EXPECT_EQ(run.exitCode, 0);
  const std::string r = root.string();
  EXPECT_EQ(run.out, r + "/张三/" + kIdName + "\n" + r + "/a.jpg\n");

  run = runProgram({"list", root.string(), "--suffix", ".png"});
  EXPECT_EQ(run.out, r + "/张三/x.png\n");
}

TEST_F(CommandLine, BatchRenamesATreeOfPersonFoldersAndPrintsTheLog) {
  writePerson(root, kZhang);
  writePerson(root, kLi);

  const ProgramRun run = runProgram(batchArgs());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string zhang = kZhang.result() + " 处理成功\n";
  const std::string li = kLi.result() + " 处理成功\n";
  const std::string summary = "2 persons, 2 succeeded, 0 failed\n";
  EXPECT_TRUE(run.out == zhang + li + summary || run.out == li + zhang + summary) << run.out;
  EXPECT_EQ(run.err, "");  // no progress bar when stderr is no terminal
  for (const Person& person : {kZhang, kLi}) {
    EXPECT_EQ(readFile(root / person.folder / (person.result() + ".jpg")), person.portrait());
    EXPECT_EQ(readFile(sur / (person.result() + ".jpg")), person.portrait());
  }
}

TEST_F(CommandLine, BatchSettingsAndFailuresShowInOutputAndExitCode) {
  writePerson(root, kZhang);
  writeFile(root / "空" / kIdName, jpegPicture(30, 20));  // no card on it
  writeFile(root / "空" / kPortraitName, "x");

  const ProgramRun run = runProgram(batchArgs({"--order", "name-first", "--separator", "_"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("张三_" + kZhang.number + " 处理成功\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find((root / "空" / kIdName).string() + " 处理失败：recognize idcard error\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("2 persons, 1 succeeded, 1 failed\n"));
  EXPECT_TRUE(fs::exists(root / "张三" / ("张三_" + kZhang.number + ".jpg")));
}

TEST_F(CommandLine, DryRunChangesNoFile) {
  writePerson(root, kZhang, 700);
  const std::string card = readFile(root / kZhang.folder / kIdName);
  const ProgramRun run = runProgram(batchArgs({"--dry-run"}));
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with(kZhang.result() + " 试运行：")) << run.out;
  EXPECT_EQ(readFile(root / kZhang.folder / kIdName), card);
  EXPECT_TRUE(fs::exists(root / kZhang.folder / kPortraitName));
  EXPECT_FALSE(fs::exists(sur));
}

TEST_F(CommandLine, ProgressBarGoesToATerminal) {
  writePerson(root, kZhang);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const ProgramRun run = runProgram(batchArgs(), slave);
  close(slave);
  std::string terminal;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) terminal.append(buffer, n);
  close(master);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(terminal.find("] 1/1"), std::string::npos) << terminal;
  EXPECT_EQ(run.out, kZhang.result() + " 处理成功\n1 persons, 1 succeeded, 0 failed\n");
}

TEST_F(CommandLine, RecognizePrintsTheResultAndFailsWithoutACard) {
  writePerson(root, kZhang);
  // Without keys the cloud engine must be asked for by name; it then uses the built-in pair.
  ProgramRun run = runProgram({"recognize", (root / kZhang.folder / kIdName).string(),
                               "--service-url", server.httpUrl(), "--engine", "cloud"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kZhang.result() + "\r\n\r\n\r\n\r\n\r\n\r\n");

  writeFile(root / "blank.jpg", jpegPicture(30, 20));
  run = runProgram({"recognize", (root / "blank.jpg").string(), "--service-url", server.httpUrl(),
                    "--api-key", "K", "--secret-key", "S"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "-\n");
  EXPECT_EQ(run.err, "识别失败：recognize idcard error\n");
  EXPECT_EQ(server.requests().back().path, "/rest/2.0/ocr/v1/idcard");
  EXPECT_EQ(server.requests().at(2).body,
            "grant_type=client_credentials&client_id=K&client_secret=S");
}

TEST_F(CommandLine, UsageErrorsExitWith2) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {"rename"},
      {"list"},
      {"list", "x", "--suffix", ".gif"},
      {"batch", "x", "--api-key", "K"},
      {"batch", "x", "--engine", "cloud"},
      {"batch", "x", "--engine", "quantum"},
      {"batch", "x", "--api-key", "K", "--secret-key", "S", "--order", "sideways"},
      {"recognize", "f", "--api-key", "K"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = runProgram(args);
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(run.err.empty());
  }
}

}  // namespace
}  // namespace idr::test

/*
 * Drives the built idcard-renamer executable end to end as a child process and checks its exit
 * codes, standard output, standard error and the files it leaves behind. runProgram forks, sends
 * stdout and stderr to files in a scratch folder (or stderr to a pseudo-terminal), applies
 * environment edits, execs the program found next to the test binary, and collects a ProgramRun
 * after waiting. The CommandLine fixture gives each test a fresh temporary folder and a
 * FakeOcrServer that the program reaches through --service-url. It also gives a private HOME, so
 * journals, settings and fallback copies land inside the test folder. Tests build person folders,
 * run list, batch, recognize, undo and redo in sequence, and compare output text, file bytes,
 * permissions and the requests the server recorded.
 */
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_ocr_server.h"
#include "person_tree.h"
#include "picture/picture.h"
#include "temp_dir.h"
#include "workflow/card_engines.h"

namespace idr::test {
namespace {

// Persons shared by the tests, built as {folder, number on the card, name}. Two different numbers
// give two distinct results when both are written under the same root.
const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};

// The program under test is looked up as a sibling of the running test binary, resolved through
// /proc/self/exe, so the build must place both in the same folder.
fs::path program() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "idcard-renamer";
}

// exitCode stays -1 when the child did not exit normally, for example when a signal killed it. An
// expected 130 after SIGINT therefore means the program caught the signal and exited with that
// code itself.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Environment settings of one run: "NAME=value" sets, "NAME" unsets.
using Environment = std::vector<std::string>;

// Runs the program with stdout and stderr in files (or stderr on a terminal when `errFd` is
// given); `whileRunning` is called with its process id before it is waited for.
ProgramRun runProgram(const std::vector<std::string>& args, int errFd = -1,
                      const Environment& environment = {},
                      const std::function<void(pid_t)>& whileRunning = {},
                      const fs::path& workingFolder = {}) {
  // The scratch folder lives only for this call. Both capture files are read back before it is
  // removed on return.
  TempDir scratch;
  const fs::path outPath = scratch.path() / "out";
  const fs::path errPath = scratch.path() / "err";
  // Everything up to exec runs in the child, so redirections, chdir and environment edits never
  // touch the test process itself.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // When errFd is given, stderr goes to that descriptor (a pty slave in the progress-bar test)
    // and no err file is created.
    const int err = errFd >= 0 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    // A failed chdir exits with 126, which keeps it apart from the 127 of a failed exec.
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    // Entries are applied in order, so a later entry can override an earlier unset or set of the
    // same name.
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
    // argv[0] is the full program path. const_cast is needed because execv takes char*, and the
    // strings it points into stay alive until execv replaces the process.
    std::vector<char*> argv;
    const std::string path = program().string();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // _exit rather than exit, so the forked copy of the test process runs no atexit handlers or
    // static destructors when exec fails.
    _exit(127);
  }
  // The callback runs in the parent while the child may still be working. The signal tests use it
  // to wait for a server request and then send SIGINT.
  if (whileRunning) whileRunning(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outPath);
  // With stderr on a terminal, err stays empty, and the caller reads the terminal side itself.
  if (errFd < 0) run.err = readFile(errPath);
  return run;
}

// Fixture state is rebuilt for every test: a new TempDir, a new FakeOcrServer and paths under the
// temp folder. root and sur are not created here, so tests can assert that sur never appeared.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails the whole test early when the program was not built next to the test binary.
    ASSERT_TRUE(fs::exists(program())) << program();
    root = dir.path() / "人员";
    sur = dir.path() / "复制";
    home = dir.path() / "home";
    fs::create_directories(home);
  }

  // Builds a full batch command line with keys K and S, the fake server's URL and the copy folder.
  // Extra flags are appended, e.g. batchArgs({"--dry-run"}) ends in "... --sur-dir <sur>
  // --dry-run".
  std::vector<std::string> batchArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"batch",        root.string(), "--api-key",     "K",
                                  "--secret-key", "S",           "--service-url", server.httpUrl(),
                                  "--sur-dir",    sur.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // The user's folders (journals, settings) inside the test's folder, no keys from outside.
  Environment userEnvironment(Environment more = {}) {
    // Entries without '=' are unset in the child. Without this, XDG folders or IDR keys from the
    // developer's own environment would decide where journals go or which keys are used.
    Environment environment{"HOME=" + home.string(), "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                            "IDR_API_KEY", "IDR_SECRET_KEY"};
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
  }
  // Unlike a bare runProgram call, which inherits the test process's environment, run and runIn
  // always apply userEnvironment, so the journal and settings checks can rely on the private HOME.
  ProgramRun run(const std::vector<std::string>& args, Environment more = {}) {
    return runProgram(args, -1, userEnvironment(std::move(more)));
  }
  ProgramRun runIn(const fs::path& workingFolder, const std::vector<std::string>& args) {
    return runProgram(args, -1, userEnvironment(), {}, workingFolder);
  }
  // Follows from HOME plus the unset XDG_DATA_HOME that userEnvironment applies. Runs made through
  // bare runProgram do not write there.
  fs::path journalFolder() const { return home / ".local/share/idcard-renamer/journal"; }

  TempDir dir;
  FakeOcrServer server;
  fs::path root;
  fs::path sur;
  fs::path home;
};

// By default only a.jpg and the card are listed and x.png is not; --suffix .png lists only x.png.
// A file directly under the root sorts before the person folder.
TEST_F(CommandLine, ListPrintsThePicturesInNameOrderInUtf8) {
  writeFile(root / "a.jpg", "a");
  writeFile(root / "张三" / kIdName, "b");
  writeFile(root / "张三" / "x.png", "c");

  ProgramRun run = runProgram({"list", root.string()});
  EXPECT_EQ(run.exitCode, 0);
  const std::string r = root.string();
  EXPECT_EQ(run.out, r + "/a.jpg\n" + r + "/张三/" + kIdName + "\n");

  run = runProgram({"list", root.string(), "--suffix", ".png"});
  EXPECT_EQ(run.out, r + "/张三/x.png\n");
}

// writePerson creates a person folder with a card and a portrait. A successful batch renames the
// portrait to result().jpg in place and also copies it into sur.
TEST_F(CommandLine, BatchRenamesATreeOfPersonFoldersAndPrintsTheLog) {
  writePerson(root, kZhang);
  writePerson(root, kLi);

  const ProgramRun run = this->run(batchArgs());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string zhang = kZhang.result() + " 处理成功\n";
  const std::string li = kLi.result() + " 处理成功\n";
  // Persons in name order, then one summary in the window's words, then where the journal is.
  EXPECT_TRUE(run.out.starts_with(zhang + li + "共 2 人，已改名 2，失败 0，用时 ")) << run.out;
  EXPECT_NE(run.out.find(" 秒；副本在 " + sur.string() + "；撤销：idcard-renamer undo\n运行记录：" +
                         journalFolder().string() + "/"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("-run.journal\n")) << run.out;
  // stderr is a file here, so any progress bar output would show up in err.
  EXPECT_EQ(run.err, "");  // no progress bar when stderr is no terminal
  for (const Person& person : {kZhang, kLi}) {
    EXPECT_EQ(readFile(root / person.folder / (person.result() + ".jpg")), person.portrait());
    EXPECT_EQ(readFile(sur / (person.result() + ".jpg")), person.portrait());
  }
}

// The blank picture carries no identity, so that person fails. Any failure makes the exit code 1
// even though the other person is renamed.
TEST_F(CommandLine, BatchSettingsAndFailuresShowInOutputAndExitCode) {
  writePerson(root, kZhang);
  writeFile(root / "空" / kIdName, jpegPicture(30, 20));  // no card on it
  writeFile(root / "空" / kPortraitName, "x");

  // name-first with separator "_" yields "<name>_<number>", as the next check and the renamed file
  // show.
  const ProgramRun run = this->run(batchArgs({"--order", "name-first", "--separator", "_"}));
  EXPECT_EQ(run.exitCode, 1);
  // The failure line names the folder relative to the listed root, not the full card path.
  EXPECT_NE(run.out.find("张三_" + kZhang.number + " 处理成功\n"), std::string::npos) << run.out;
  // The folder under the listed one, not the card's path; nothing read, nothing before it.
  EXPECT_NE(run.out.find("\n处理失败：照片不是可识别的身份证正面（代码 216633）（文件夹：空）\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n共 2 人，已改名 1，失败 1，用时 "), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(root / "张三" / ("张三_" + kZhang.number + ".jpg")));
}

// The server holds each card request for 600000 ms, so the program is certainly still waiting when
// SIGINT arrives. With --jobs 1 only one person is in flight, and the summary reports both persons
// as not processed.
TEST_F(CommandLine, CtrlCEndsARunWaitingForTheServiceWithExitCode130) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  server.control("idcard=slow&delay_ms=600000");
  const ProgramRun run =
      runProgram(batchArgs({"--qps", "10", "--jobs", "1"}), -1, {}, [&](pid_t pid) {
        while (server.stats().cardRequests == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGINT);
      });
  EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
  EXPECT_NE(run.out.find("\n运行已停止：共 2 人，已改名 0，失败 0，未处理 2，用时 "),
            std::string::npos)
      << run.out;
  // Neither portrait was renamed, so an interrupted run leaves the person folders as they were.
  for (const Person& person : {kZhang, kLi})
    EXPECT_EQ(readFile(root / person.folder / kPortraitName), person.portrait());
}

// With the token refused, the run stops after the first person, counted as failed, and the other
// person is reported as not processed. The single token request shows the refusal is not retried
// per person.
TEST_F(CommandLine, RefusedKeysEndTheRunWithExitCode1) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  server.setTokenMode("bad-key");
  const ProgramRun run = runProgram(batchArgs());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("\n密钥不可用，运行已停止：共 2 人，已改名 0，失败 1，未处理 1，用时 "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(server.stats().tokenRequests, 1);
}

// The card written with 700 is the wide kind that --shrink-cards would rewrite. A dry run must
// leave it byte for byte anyway.
TEST_F(CommandLine, DryRunChangesNoFile) {
  writePerson(root, kZhang, 700);
  const std::string card = readFile(root / kZhang.folder / kIdName);
  const ProgramRun run = this->run(batchArgs({"--dry-run"}));
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with(kZhang.result() + " 试运行：")) << run.out;
  EXPECT_TRUE(
      run.out.ends_with("\n预览：共 1 人，可改名 1，无法改名 0，用时 0 秒；没有改动任何文件\n"))
      << run.out;
  EXPECT_EQ(readFile(root / kZhang.folder / kIdName), card);
  EXPECT_TRUE(fs::exists(root / kZhang.folder / kPortraitName));
  EXPECT_FALSE(fs::exists(sur));
  // No journal folder is created at all, since there is nothing to undo.
  EXPECT_FALSE(fs::exists(journalFolder()));  // nothing changed, nothing to undo
}

TEST_F(CommandLine, ProgressBarGoesToATerminal) {
  writePerson(root, kZhang);
  int master = -1, slave = -1;
  // The slave side of a pseudo-terminal is passed as the child's stderr, so the program sees a
  // terminal on stderr while stdout still goes to a file.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const ProgramRun run = runProgram(batchArgs(), slave, userEnvironment());
  // The parent's slave descriptor is closed after the child has exited. Once no slave is open,
  // read on the master stops returning data and the loop below ends.
  close(slave);
  std::string terminal;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) terminal.append(buffer, n);
  close(master);
  EXPECT_EQ(run.exitCode, 0);
  // A fragment of the progress bar; the rest of the bar's drawing is not pinned.
  EXPECT_NE(terminal.find("] 1 / 1 人"), std::string::npos) << terminal;
  EXPECT_TRUE(run.out.starts_with(kZhang.result() + " 处理成功\n共 1 人，已改名 1，失败 0，用时 "))
      << run.out;
}

// Three recognize runs share the server's request log: the first two use --engine cloud without
// keys, the third passes K and S.
TEST_F(CommandLine, RecognizePrintsTheResultAndFailsWithoutACard) {
  writePerson(root, kZhang);
  // Without keys the cloud engine must be asked for by name; it then uses the built-in pair.
  ProgramRun run = runProgram({"recognize", (root / kZhang.folder / kIdName).string(),
                               "--service-url", server.httpUrl(), "--engine", "cloud"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The result is followed by six CRLF pairs on stdout; the exact bytes are pinned.
  EXPECT_EQ(run.out, kZhang.result() + "\r\n\r\n\r\n\r\n\r\n\r\n");

  // A wide photo is recognised as it is and left byte for byte.
  writeFile(root / "wide.jpg",
            jpegPicture(900, 560, FakeOcrServer::identityMarker(kLi.number, "李四")));
  const std::string wide = readFile(root / "wide.jpg");
  run = runProgram({"recognize", (root / "wide.jpg").string(), "--engine", "cloud", "--service-url",
                    server.httpUrl()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The wide photo is only read: recognize does not rewrite the source file, unlike batch with
  // --shrink-cards.
  EXPECT_EQ(readFile(root / "wide.jpg"), wide);

  writeFile(root / "blank.jpg", jpegPicture(30, 20));
  run = runProgram({"recognize", (root / "blank.jpg").string(), "--service-url", server.httpUrl(),
                    "--api-key", "K", "--secret-key", "S"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");  // a script reading the result gets none, not a lone "-"
  EXPECT_EQ(run.err, "识别失败：照片不是可识别的身份证正面（代码 216633）\n");
  // The last request reached the card endpoint, so the failure came from recognition and not from
  // the token step.
  EXPECT_EQ(server.requests().back().path, "/rest/2.0/ocr/v1/idcard");
  // Index 4 is expected to hold this third run's token request. The body carries the keys given on
  // the command line, K and S, rather than the built-in pair used by the earlier runs.
  EXPECT_EQ(server.requests().at(4).body,
            "grant_type=client_credentials&client_id=K&client_secret=S");
}

// Each case is a usage mistake: missing or unknown commands, half a key pair, an unknown engine or
// order, a missing file or journal. Each must exit with 2 and explain itself on stderr.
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
      {"recognize", "no-such-file.jpg"},
      {"undo", "no-such-journal"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = runProgram(args);
    // The first argument labels a failing case; the empty argument list prints nothing.
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(run.err.empty());
  }
}

// Help and usage errors speak the clerk's language, CLI11's own errors included, and the usage
// line names the program.
TEST_F(CommandLine, HelpAndUsageErrorsAreInChinese) {
  ProgramRun run = runProgram({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.find("用法：idcard-renamer [选项] 命令\n") != std::string::npos) << run.out;
  // The top-level help must contain the translated section headings and a command row for batch.
  for (const char* heading : {"\n选项：\n", "\n命令：\n", "  batch  "}) {
    EXPECT_NE(run.out.find(heading), std::string::npos) << heading << "\n" << run.out;
  }
  for (const char* command : {"list", "batch", "recognize", "undo"}) {
    run = runProgram({command, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(std::string("用法：idcard-renamer ") + command + " [选项]"),
              std::string::npos)
        << run.out;
    // CLI11's own words, which a clerk would meet in an untranslated help.
    for (const char* english : {"Usage", "Options", "OPTIONS", "REQUIRED", "TEXT", "INT",
                                "Positionals", "Subcommands", "Print this help"}) {
      EXPECT_EQ(run.out.find(english), std::string::npos) << command << ": " << english;
    }
  }

  // Batch usage errors end with this pointer to batch's own help; top-level errors point at the
  // general --help instead.
  const std::string batchHint = "（说明：idcard-renamer batch --help）\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{},
       "idcard-renamer：请给出一个命令：list、batch、recognize、undo 或 redo（说明：idcard-renamer "
       "--help）\n"},
      {{"rename"},
       "idcard-renamer：请给出一个命令：list、batch、recognize、undo 或 redo（说明：idcard-renamer "
       "--help）\n"},
      {{"batch"}, "idcard-renamer：缺少 文件夹" + batchHint},
      {{"list", "x", "y"}, "idcard-renamer：多余的参数：y（说明：idcard-renamer list --help）\n"},
      {{"batch", "x", "--suffix", ".gif"},
       "idcard-renamer：--suffix：值 .gif 不在可选的值之中：.jpg、.png、.bmp" + batchHint},
      {{"batch", "x", "--qps", "abc"}, "idcard-renamer：--qps：值 abc 不是整数" + batchHint},
      {{"batch", "x", "--qps", "5000"},
       "idcard-renamer：--qps：值 5000 不在 0 到 1000 之间" + batchHint},
      {{"batch", "x", "--force"}, "idcard-renamer：--force 需要同时给出 --roster" + batchHint},
      {{"batch", "x", "--api-key", "K"},
       "idcard-renamer：--api-key 需要同时给出 --secret-key" + batchHint},
      {{"batch", "x", "--separator"}, "idcard-renamer：--separator 后面缺少值" + batchHint},
      {{"batch", "x", "--ca-file", "no-such.pem"},
       "idcard-renamer：--ca-file：文件不存在：no-such.pem" + batchHint},
  };
  // Every usage error leaves stdout empty and puts exactly one line on stderr, compared byte for
  // byte.
  for (const auto& c : cases) {
    run = runProgram(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// Journals keep UTC; the list of runs shows the clock of the machine's time zone.
TEST_F(CommandLine, TheListOfRunsShowsLocalTime) {
  writePerson(root, kZhang);
  // One successful batch leaves one journal for undo --list to show.
  ASSERT_EQ(run(batchArgs()).exitCode, 0);
  // Taken after the batch has finished, so the journal's time lies at or shortly before this
  // instant.
  const std::time_t before = std::time(nullptr);
  // POSIX TZ syntax inverts the sign: "XYZ-8" names a zone eight hours ahead of UTC.
  const ProgramRun listed = run({"undo", "--list"}, {"TZ=XYZ-8"});  // eight hours east of UTC
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::tm shown{};
  char rest[64] = {};
  // Expects "YYYY-MM-DD hh:mm:ss" followed by two spaces and a word. Seven successful conversions
  // confirm the line starts that way.
  ASSERT_EQ(std::sscanf(listed.out.c_str(), "%4d-%2d-%2d %2d:%2d:%2d  %63s", &shown.tm_year,
                        &shown.tm_mon, &shown.tm_mday, &shown.tm_hour, &shown.tm_min, &shown.tm_sec,
                        rest),
            7)
      << listed.out;
  EXPECT_EQ(std::string(rest), "运行");
  // std::tm counts years from 1900 and months from 0, while the listing shows calendar values.
  shown.tm_year -= 1900;
  shown.tm_mon -= 1;
  // timegm reads the shown fields as UTC. If the listing is in UTC+8, subtracting eight hours
  // gives the real instant. For example, a listing of 20:00:05 becomes 12:00:05 UTC and must lie
  // within 120 s of before.
  const std::time_t asIfUtc = timegm(&shown);
  constexpr std::time_t kEightHours = std::time_t{8} * 3600;
  EXPECT_LE(std::abs(static_cast<long long>(asIfUtc - kEightHours - before)), 120) << listed.out;
}

// --engine takes each engine's name in any case: the parse gets as far as the missing file.
TEST_F(CommandLine, EveryEngineIsNamedByItsName) {
  // Every registered engine name, upper-cased, must pass option parsing. Reaching the missing-file
  // error proves the name was accepted.
  for (const CardEngineEntry& entry : cardEngines()) {
    std::string name(entry.name);
    // The lambda takes unsigned char, so toupper never receives a negative char value.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
    const ProgramRun run = runProgram({"recognize", "no-such-file.jpg", "--engine", name});
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(run.err, "idcard-renamer：文件不存在：no-such-file.jpg\n") << name;
  }
  // The numbers behind the names are no names.
  const ProgramRun number = runProgram({"recognize", "no-such-file.jpg", "--engine", "1"});
  EXPECT_EQ(number.exitCode, 2);
  EXPECT_EQ(number.err,
            "idcard-renamer：--engine：值 1 不在可选的值之中：cloud、offline"
            "（说明：idcard-renamer recognize --help）\n");
}

// Folder problems are usage errors (exit 2) found before any work. The invalid byte 0xFF is shown
// as "?" in the message.
TEST_F(CommandLine, AFolderThatIsNotThereOrNotAFolderIsAUsageError) {
  writeFile(dir.path() / "file.jpg", "x");
  const std::string missing = (dir.path() / "没有").string();
  const std::string file = (dir.path() / "file.jpg").string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"list", missing}, "idcard-renamer：文件夹不存在：" + missing + "\n"},
      {{"list", file}, "idcard-renamer：不是文件夹：" + file + "\n"},
      {{"batch", missing, "--api-key", "K", "--secret-key", "S"},
       "idcard-renamer：文件夹不存在：" + missing + "\n"},
      {{"batch", file, "--api-key", "K", "--secret-key", "S"},
       "idcard-renamer：不是文件夹：" + file + "\n"},
      {{"list", dir.str() + "/A\xFF"},
       "idcard-renamer：文件夹名 不是有效的 UTF-8 文字：" + dir.str() + "/A?\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = this->run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
  // The check happens before any key is used, so the server sees no request in any case.
  EXPECT_TRUE(server.requests().empty());
}

// A tree without a single card file is an error on stderr with exit 1, and no summary is printed.
TEST_F(CommandLine, ARunThatFindsNoCardSaysSo) {
  writeFile(root / "张三" / "notes.txt", "no pictures");
  ProgramRun run = this->run(batchArgs());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "idcard-renamer：在 " + root.string() + " 下没有找到身份证照片（" + kIdName + "）\n");

  // A portrait without its card is a person the run could not do.
  writeFile(root / "张三" / kPortraitName, "face");
  run = this->run(batchArgs());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with(
      "处理失败：文件夹中有人像图，但没有身份证照片（文件夹：张三）\n共 1 人，已改名 0，失败 1，"))
      << run.out;
  // Neither run reaches the service, since there is no card to send.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CommandLine, VersionIsPrinted) {
  const ProgramRun run = runProgram({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("idcard-renamer ")) << run.out;
}

// Card and portrait are found despite upper- or mixed-case extensions and the .jpeg spelling. Each
// portrait is renamed with the .jpg extension, keeping its own bytes.
TEST_F(CommandLine, CardsAndPortraitsMatchIgnoringCaseAndJpegSpelling) {
  writeFile(root / "甲" / "身份证正面.JPG",
            jpegPicture(40, 30, "FAKE-ID:" + kZhang.number + ":张三\n"));
  writeFile(root / "甲" / "人脸.Jpeg", jpegPicture(16, 16, "face 1"));
  writeFile(root / "乙" / "身份证正面.jpeg",
            jpegPicture(40, 30, "FAKE-ID:" + kLi.number + ":李四\n"));
  writeFile(root / "乙" / "人脸.jpg", jpegPicture(16, 16, "face 2"));

  const ProgramRun run = this->run(batchArgs());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(readFile(root / "甲" / (kZhang.result() + ".jpg")), jpegPicture(16, 16, "face 1"));
  EXPECT_EQ(readFile(root / "乙" / (kLi.result() + ".jpg")), jpegPicture(16, 16, "face 2"));
}

// Names with characters outside GBK must survive in file names unchanged. The second person's
// folder name differs from the name on the card.
TEST_F(CommandLine, NamesOutsideGbkRoundTrip) {
  const Person wang{"王䶮", "110105198001010032", "王䶮"};
  const Person zoe{"Zoë😀", "110105198001010059", "佐伊"};
  writePerson(root, wang);
  writePerson(root, zoe);
  const ProgramRun run = this->run(batchArgs());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(wang.result() + " 处理成功\n"), std::string::npos) << run.out;
  // result() in the default order is "<number>-<name>", matching this spelled-out file name.
  EXPECT_EQ(readFile(root / "王䶮" / (wang.number + "-王䶮.jpg")), wang.portrait());
  EXPECT_EQ(readFile(sur / (wang.number + "-王䶮.jpg")), wang.portrait());
  EXPECT_EQ(readFile(root / "Zoë😀" / (zoe.result() + ".jpg")), zoe.portrait());
}

TEST_F(CommandLine, AFolderNameThatIsNotUtf8IsAnHonestFailureNotAnotherFolder) {
  // "A\xFF" used to become "A?" and so the run processed the folder "A?" twice.
  const Person other{"A\xFF", kLi.number, kLi.name};
  writePerson(root, other);
  writePerson(root, {"A?", kZhang.number, kZhang.name});
  const std::string card = readFile(root / "A\xFF" / kIdName);

  const ProgramRun run = this->run(batchArgs());
  // The skipped folder makes the exit code 1 even though the only listed person succeeds.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "idcard-renamer：" + root.string() +
                         "/A\\xFF 未列出：名称含有无法识别的文字编码，无法处理\n");
  EXPECT_TRUE(run.out.starts_with(kZhang.result() + " 处理成功\n共 1 人，已改名 1，失败 0，用时 "))
      << run.out;
  EXPECT_EQ(readFile(root / "A?" / (kZhang.result() + ".jpg")), kZhang.portrait());
  // The unreadable folder is left completely untouched, card and portrait alike.
  EXPECT_EQ(readFile(root / "A\xFF" / kIdName), card);
  EXPECT_EQ(readFile(root / "A\xFF" / kPortraitName), other.portrait());
}

TEST_F(CommandLine, ControlCharactersAreShownEscaped) {
  // The folder name contains an ESC byte starting a terminal control sequence. The listing must
  // print it as the visible text \x1B so a terminal would not act on it.
  writeFile(root / "a\x1B[2Jb" / kIdName, "x");
  const ProgramRun run = this->run({"list", root.string()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, root.string() + "/a\\x1B[2Jb/" + kIdName + "\n");
}

TEST_F(CommandLine, KeysComeFromTheEnvironmentOrAPrivateSettingsFileAndAreNeverShown) {
  writePerson(root, kZhang);
  const std::vector<std::string> args{"batch",     root.string(), "--service-url", server.httpUrl(),
                                      "--sur-dir", sur.string(),  "--dry-run"};
  // Start of the token request's form body; the expected keys are appended to it below.
  const std::string form = "grant_type=client_credentials&client_id=";

  // Keys from the environment alone are enough. Even a dry run asks the server for a token, and
  // the first request carries those keys.
  ProgramRun run = this->run(args, {"IDR_API_KEY=EnvKey", "IDR_SECRET_KEY=EnvSecret"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(server.requests().at(0).body, form + "EnvKey&client_secret=EnvSecret");

  const fs::path settings = home / ".config/idcard-renamer/settings";
  // Settings lines may use spaces around '=', and lines starting with '#' are ignored.
  writeFile(settings, "# keys\napi_key = FileKey\nsecret_key=FileSecret\n");
  // Owner-only permissions make the file acceptable as a key source.
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
  server.clearRequests();
  run = this->run(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(server.requests().at(0).body, form + "FileKey&client_secret=FileSecret");

  // A settings file others may read is refused, with a reason, and nothing is sent.
  fs::permissions(settings, fs::perms::group_read, fs::perm_options::add);
  server.clearRequests();
  run = this->run(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("设置文件 " + settings.string() + " 其他用户也能读取，其中的密钥不予使用"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(server.requests().empty());

  // Checks the refused run and a run with environment keys while the group-readable file still
  // exists. Neither may print any key or the access token on stdout or stderr.
  for (const ProgramRun& r :
       {run, this->run(args, {"IDR_API_KEY=EnvKey", "IDR_SECRET_KEY=EnvSecret"})}) {
    for (const std::string& secret :
         {std::string("FileKey"), std::string("FileSecret"), std::string("EnvKey"),
          std::string("EnvSecret"), FakeOcrServer::accessToken()}) {
      EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    }
  }
}

// Half a key pair is a mistake to be told, never a quiet run with the offline engine or with
// another place's keys.
TEST_F(CommandLine, OneKeyWithoutTheOtherIsAUsageError) {
  writePerson(root, kZhang);
  const std::string card = (root / kZhang.folder / kIdName).string();
  const std::vector<std::string> batch{"batch",          root.string(), "--service-url",
                                       server.httpUrl(), "--sur-dir",   sur.string()};
  std::vector<std::string> emptyApiKey = batch;
  emptyApiKey.insert(emptyApiKey.end(), {"--api-key", "", "--secret-key", "S"});
  const std::vector<std::string> recognize{"recognize", card, "--service-url", server.httpUrl()};
  struct Case {
    std::vector<std::string> args;
    Environment environment;
    const char* error;
  } cases[] = {
      {emptyApiKey, {}, "idcard-renamer：--api-key 和 --secret-key 要一起给出\n"},
      {batch,
       {"IDR_API_KEY=EnvKey"},
       "idcard-renamer：设置了 IDR_API_KEY 却没有设置 IDR_SECRET_KEY：两个都要设置\n"},
      {batch, {"IDR_SECRET_KEY=EnvSecret"}, "设置了 IDR_SECRET_KEY 却没有设置 IDR_API_KEY"},
      {recognize, {"IDR_API_KEY=EnvKey"}, "设置了 IDR_API_KEY 却没有设置 IDR_SECRET_KEY"},
  };
  for (const Case& c : cases) {
    // Labels failures with the command and expected text, since the same loop covers batch and
    // recognize.
    SCOPED_TRACE(c.args[0] + " " + c.error);
    const ProgramRun run = this->run(c.args, c.environment);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(readFile(root / kZhang.folder / kPortraitName), kZhang.portrait());
    EXPECT_FALSE(fs::exists(sur));
  }
}

// The card written with 700 is wide enough for --shrink-cards. The "空" card is wide too but
// carries no identity.
TEST_F(CommandLine, FailedRunsLeaveEveryCardByteForByte) {
  writePerson(root, kZhang, 700);
  writeFile(root / "空" / kIdName, jpegPicture(700, 440));  // no identity on it
  writeFile(root / "空" / kPortraitName, "x");
  const std::string zhangCard = readFile(root / kZhang.folder / kIdName);
  const std::string blankCard = readFile(root / "空" / kIdName);
  // Shared check after each failing run: both cards and the first portrait keep their original
  // bytes.
  auto cardsUnchanged = [&] {
    EXPECT_EQ(readFile(root / kZhang.folder / kIdName), zhangCard);
    EXPECT_EQ(readFile(root / "空" / kIdName), blankCard);
    EXPECT_EQ(readFile(root / kZhang.folder / kPortraitName), kZhang.portrait());
  };

  // Keys the service refuses.
  server.setTokenMode("bad-key");
  ProgramRun run = this->run(batchArgs({"--shrink-cards"}));
  EXPECT_EQ(run.exitCode, 1) << run.out;
  cardsUnchanged();
  // Restores normal token behaviour for the next two runs.
  server.reset();

  // No service at all (a port nobody listens on).
  std::vector<std::string> args = batchArgs({"--shrink-cards"});
  // Swaps only the service URL element for port 1, so the connection is refused while every other
  // argument stays the same.
  std::replace(args.begin(), args.end(), server.httpUrl(), std::string("http://127.0.0.1:1"));
  run = this->run(args);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  cardsUnchanged();

  // The card without an identity fails; its picture stays as it was even with --shrink-cards.
  run = this->run(batchArgs({"--shrink-cards"}));
  EXPECT_EQ(run.exitCode, 1) << run.out;
  // Shrinking happens only after a person succeeds, so the failed person's card and portrait keep
  // their bytes.
  EXPECT_EQ(readFile(root / "空" / kIdName), blankCard);
  EXPECT_EQ(readFile(root / "空" / kPortraitName), "x");
}

TEST_F(CommandLine, ShrinkCardsRewritesOnlyAfterSuccessAndUndoRestoresEverything) {
  writePerson(root, kZhang, 700);
  writePerson(root, kLi);  // narrow: never rewritten
  // An existing copy in sur is overwritten by the run. Undo must bring this older content back,
  // not just delete the new copy.
  writeFile(sur / (kLi.result() + ".jpg"), "an older copy");
  const std::string wideCard = readFile(root / kZhang.folder / kIdName);
  const std::string narrowCard = readFile(root / kLi.folder / kIdName);

  ProgramRun run = this->run(batchArgs({"--shrink-cards"}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string shrunk = readFile(root / kZhang.folder / kIdName);
  EXPECT_NE(shrunk, wideCard);
  // The wide card is rewritten at kDownscaledWidth, while the narrow card keeps its bytes.
  EXPECT_EQ(pictureWidth(Bytes(shrunk)), kDownscaledWidth);
  EXPECT_EQ(readFile(root / kLi.folder / kIdName), narrowCard);
  EXPECT_EQ(readFile(sur / (kLi.result() + ".jpg")), kLi.portrait());

  // Undo reverts the shrink, both renames and both copies, restoring the replaced copy's older
  // content.
  run = this->run({"undo"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(readFile(root / kZhang.folder / kIdName), wideCard);
  for (const Person& person : {kZhang, kLi}) {
    EXPECT_EQ(readFile(root / person.folder / kPortraitName), person.portrait());
    EXPECT_FALSE(fs::exists(root / person.folder / (person.result() + ".jpg")));
  }
  EXPECT_FALSE(fs::exists(sur / (kZhang.result() + ".jpg")));
  EXPECT_EQ(readFile(sur / (kLi.result() + ".jpg")), "an older copy");
  EXPECT_NE(run.out.find("-undo.journal\n"), std::string::npos) << run.out;

  // A second plain undo finds nothing left to undo: it never redoes.
  run = this->run({"undo"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("没有可撤销的运行"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(root / kZhang.folder / kIdName), wideCard);

  // The undo is journalled too: redo does the run's changes again, and undo then undoes them.
  for (const char* redo : {"redo", "--redo"}) {
    run = redo == std::string("redo") ? this->run({"redo"}) : this->run({"undo", "--redo"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\n已重做 "), std::string::npos) << run.out;
    // Five changes: for kZhang the card shrink, the portrait rename and the new copy; for kLi the
    // portrait rename and the replaced copy.
    EXPECT_NE(run.out.find("：重做了 5 项更改，0 项保持原样\n"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(root / kZhang.folder / kIdName), shrunk);
    EXPECT_EQ(readFile(root / kZhang.folder / (kZhang.result() + ".jpg")), kZhang.portrait());
    EXPECT_EQ(readFile(sur / (kLi.result() + ".jpg")), kLi.portrait());
    run = this->run({"undo"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\n已撤销 "), std::string::npos) << run.out;
    EXPECT_EQ(readFile(root / kZhang.folder / kIdName), wideCard);
  }
  run = this->run({"undo", "--list"});
  // The undo list also records the redo runs.
  EXPECT_NE(run.out.find("redo"), std::string::npos) << run.out;
}

// Returns permission and special bits only (masked with 07777). lstat reports on a symlink itself
// rather than its target.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets a file's modification time to `days` days ago.
void age(const fs::path& path, int days) {
  // Sets both access and modification time to the same instant, counted in whole days back from
  // now.
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 60 * 60;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(CommandLine, IdDataAtRestIsForTheUserAloneAndOldJournalsGo) {
  ::umask(022);  // the usual one: folders made without care are listed by everyone
  writePerson(root, kZhang, 700);
  sur = dir.path() / "新建" / "sur";
  // Journal names and a matching ".kept" folder of saved originals. The journal file's age, not
  // the date in its name, is what gets changed below.
  const std::string old = "2026-01-01T00:00:00.000Z-1-0-run";
  const std::string recent = "2026-12-11T00:00:00.000Z-1-0-undo";
  for (const std::string& name : {old, recent}) {
    writeFile(journalFolder() / (name + ".journal"), "# idcard-renamer journal 1\n");
    writeFile(journalFolder() / (name + ".kept") / "1-人脸.jpg", "a portrait");
  }
  // With --keep-days 30, a journal 31 days old is past the limit and one 29 days old is not.
  age(journalFolder() / (old + ".journal"), 31);
  age(journalFolder() / (recent + ".journal"), 29);

  // A dry run changes nothing, old journals included.
  ProgramRun run = this->run(batchArgs({"--keep-days", "30", "--dry-run"}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(journalFolder() / (old + ".journal")));

  run = this->run(batchArgs({"--keep-days", "30", "--shrink-cards"}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Pruning reports a single removed journal and deletes its .kept folder along with it, while the
  // newer one stays complete.
  EXPECT_TRUE(run.out.starts_with("已删除超过保存期限的运行记录 1 份（连同保存的原图）\n"))
      << run.out;
  EXPECT_FALSE(fs::exists(journalFolder() / (old + ".journal")));
  EXPECT_FALSE(fs::exists(journalFolder() / (old + ".kept")));
  EXPECT_TRUE(fs::exists(journalFolder() / (recent + ".journal")));
  EXPECT_TRUE(fs::exists(journalFolder() / (recent + ".kept") / "1-人脸.jpg"));

  // The copies, and every folder the run made for them, the journals and the kept originals.
  EXPECT_EQ(modeOf(sur), 0700u);
  EXPECT_EQ(modeOf(dir.path() / "新建"), 0700u);
  EXPECT_EQ(modeOf(journalFolder().parent_path()), 0700u);
  EXPECT_EQ(modeOf(journalFolder()), 0700u);
  int keepFolders = 0;
  for (const auto& entry : fs::directory_iterator(journalFolder())) {
    // Skips plain files and the pre-made recent folder, so only .kept folders made by this run are
    // counted.
    if (!entry.is_directory() || entry.path().filename() == recent + ".kept") continue;
    ++keepFolders;
    EXPECT_EQ(modeOf(entry.path()), 0700u) << entry.path();
  }
  EXPECT_EQ(keepFolders, 1);  // the shrunk card's original

  // A negative keep period is a usage error.
  run = this->run(batchArgs({"--keep-days", "-1"}));
  EXPECT_EQ(run.exitCode, 2);
}

TEST_F(CommandLine, ARunHoldingTheKeysCannotLeaveACoreDump) {
  writePerson(root, kZhang);
  // The slow server keeps the program alive, holding its keys, long enough to read its resource
  // limits from /proc.
  server.control("idcard=slow&delay_ms=600000");
  std::string limits;
  const ProgramRun run =
      runProgram(batchArgs({"--jobs", "1"}), -1, userEnvironment(), [&](pid_t pid) {
        while (server.stats().cardRequests == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Read while the program is blocked on the card request, so the limits are those of the
        // running process after setup.
        limits = readFile("/proc/" + std::to_string(pid) + "/limits");
        kill(pid, SIGINT);
      });
  EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
  // "Max core file size  <soft>  <hard>  bytes": both 0, so no core can be written.
  const std::size_t line = limits.find("Max core file size");
  ASSERT_NE(line, std::string::npos) << limits;
  // Skips the label and reads the next two whitespace-separated fields, the soft and the hard
  // limit.
  std::istringstream fields(limits.substr(line + std::string("Max core file size").size()));
  std::string soft, hard;
  fields >> soft >> hard;
  EXPECT_EQ(soft, "0") << limits;
  EXPECT_EQ(hard, "0") << limits;
}

TEST_F(CommandLine, UndoLeavesAFileChangedSinceTheRunAndSaysWhy) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  ProgramRun run = this->run(batchArgs());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const fs::path changed = root / kLi.folder / (kLi.result() + ".jpg");
  // One renamed portrait is edited after the run and one copy is deleted, so undo meets both kinds
  // of drift.
  writeFile(changed, "edited after the run");
  fs::remove(sur / (kZhang.result() + ".jpg"));

  run = this->run({"undo"});
  // A partly undone run exits with 1 and prints a reason for each file it left.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(changed.string() + " 未撤销：文件在运行之后被改动过\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find((sur / (kZhang.result() + ".jpg")).string() + " 未撤销：文件已不存在\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(readFile(changed), "edited after the run");
  EXPECT_FALSE(fs::exists(root / kLi.folder / kPortraitName));
  // What was unchanged is undone.
  EXPECT_EQ(readFile(root / kZhang.folder / kPortraitName), kZhang.portrait());
  EXPECT_FALSE(fs::exists(sur / (kLi.result() + ".jpg")));
  // Two changes undone (kZhang's rename and kLi's copy), two left (the edited file and the missing
  // copy).
  EXPECT_NE(run.out.find("：撤销了 2 项更改，2 项保持原样\n"), std::string::npos) << run.out;

  // Without any journal there is nothing to undo.
  fs::remove_all(journalFolder());
  run = this->run({"undo"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "idcard-renamer：没有可撤销的运行（" + journalFolder().string() +
                         " 中没有还没撤销的运行）\n");
}

TEST_F(CommandLine, ARunOverARelativeFolderIsUndoneFromAnyFolderAndNeverABackup) {
  writePerson(root, kZhang);
  // The batch is started from the test folder with relative root and copy folder names.
  ProgramRun run = runIn(dir.path(), {"batch", "人员", "--sur-dir", "复制", "--api-key", "K",
                                      "--secret-key", "S", "--service-url", server.httpUrl()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // A backup of the same tree, relative names and all, in the folder undo is started from.
  const fs::path backup = dir.path() / "备份";
  fs::create_directories(backup);
  // A copy of the renamed tree and copies, laid out under the same relative names inside the
  // folder undo is started from.
  fs::copy(root, backup / "人员", fs::copy_options::recursive);
  fs::copy(sur, backup / "复制", fs::copy_options::recursive);

  run = runIn(backup, {"undo", "--list"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The list shows the run's absolute person folder, so the journal does not depend on the working
  // folder.
  EXPECT_NE(run.out.find("  运行  2 项更改  " + (root / kZhang.folder).string()), std::string::npos)
      << run.out;
  run = runIn(backup, {"undo"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(readFile(root / kZhang.folder / kPortraitName), kZhang.portrait());
  EXPECT_FALSE(fs::exists(sur / (kZhang.result() + ".jpg")));
  // The backup keeps the renamed portrait and its copy, because undo acts on the absolute paths of
  // the original run.
  EXPECT_EQ(readFile(backup / "人员" / kZhang.folder / (kZhang.result() + ".jpg")),
            kZhang.portrait());
  EXPECT_EQ(readFile(backup / "复制" / (kZhang.result() + ".jpg")), kZhang.portrait());
  run = runIn(backup, {"undo", "--list"});
  EXPECT_NE(run.out.find("（已撤销）"), std::string::npos) << run.out;
}

TEST_F(CommandLine, CopiesGoToTheDataFolderWhenTheProgramsFolderIsNotWritable) {
  // The program as installed in a system folder: its folder cannot be written.
  if (geteuid() == 0) GTEST_SKIP() << "every folder is writable for root";
  const fs::path installed = dir.path() / "bin";
  fs::create_directories(installed);
  fs::copy_file(program(), installed / "idcard-renamer");
  // The install folder becomes read and execute only, so the program cannot create a copy folder
  // next to itself.
  fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_exec);
  writePerson(root, kZhang);

  // Forked by hand because runProgram always executes the program next to the test binary, not
  // this installed copy.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((dir.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    // No --sur-dir is passed, so the copies' location comes from HOME with XDG_DATA_HOME unset.
    // The test's stderr is inherited.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    const std::string path = (installed / "idcard-renamer").string();
    const std::string folder = root.string(), url = server.httpUrl();
    execl(path.c_str(), path.c_str(), "batch", folder.c_str(), "--api-key", "K", "--secret-key",
          "S", "--service-url", url.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write permission is restored before any assertion, so the TempDir can still remove the folder
  // if the test fails.
  fs::permissions(installed, fs::perms::owner_all);
  const std::string out = readFile(dir.path() / "out");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const fs::path copies = home / ".local/share/idcard-renamer/sur";
  EXPECT_EQ(readFile(copies / (kZhang.result() + ".jpg")), kZhang.portrait());
  EXPECT_NE(out.find("；副本在 " + copies.string() + "；"), std::string::npos) << out;
  // No copy folder appears inside the install folder.
  EXPECT_FALSE(fs::exists(installed / "sur"));
}

TEST_F(CommandLine, BatchWritesARosterOfEveryPersonForItsOwnerAndSaysWhere) {
  writePerson(root, kZhang);
  writeFile(root / "空" / kIdName, jpegPicture(30, 20));  // no card on it
  writeFile(root / "空" / kPortraitName, jpegPicture(16, 16));
  const fs::path roster = dir.path() / "名册.csv";

  const ProgramRun run = this->run(batchArgs({"--roster", roster.string()}));
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;  // one person failed
  // The roster holds both persons, even though one failed, and its path is the last line of
  // output.
  EXPECT_TRUE(run.out.ends_with("名册已保存：" + roster.string() + "（2 人）\n")) << run.out;
  struct stat info {};
  ASSERT_EQ(::stat(roster.c_str(), &info), 0);
  // The roster file must be readable by its owner only.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Rows in the run's order, the order of the log.
  const std::string zhang =
      "张三,张三,女,汉,\t1949-12-31,北京市东城区景山前街4号,\t11010519491231002X,"
      "11010519491231002X-张三.jpg,成功,\r\n";
  // A failed person keeps only its folder, the result and the reason; the other fields are empty.
  const std::string empty = "空,,,,,,,,失败,照片不是可识别的身份证正面（代码 216633）\r\n";
  EXPECT_EQ(readFile(roster),
            "\xEF\xBB\xBF序号,文件夹,姓名,性别,民族,出生,住址,公民身份号码,新文件名,结果,原因\r\n"
            "1," +
                zhang + "2," + empty);
}

TEST_F(CommandLine, ADryRunWritesThePreviewsRosterAndChangesNothingElse) {
  writePerson(root, kZhang);
  const fs::path roster = dir.path() / "名册.xlsx";
  const ProgramRun run = this->run(batchArgs({"--dry-run", "--roster", roster.string()}));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // A .xlsx roster is written in its own binary format; only its first bytes are checked.
  EXPECT_TRUE(readFile(roster).starts_with("PK\x03\x04"));
  EXPECT_TRUE(fs::exists(root / kZhang.folder / kPortraitName));
  EXPECT_FALSE(fs::exists(sur));
  EXPECT_FALSE(fs::exists(journalFolder()));
}

// The same persons are renamed with a roster and without: a run reads the same fields either
// way, so the checks of a name see the same reading. The offline engine is the one that could
// read less; it runs here when the build fetched its models.
TEST_F(CommandLine, ARosterChangesNothingOfWhatARunRenames) {
  // Models are looked up relative to the program's install prefix. The test is skipped when the
  // offline model file is absent.
  const fs::path models = program().parent_path().parent_path() / "share/idcard-renamer/models";
  if (!fs::exists(models / "rec-480.onnx")) GTEST_SKIP() << "no offline models in " << models;
  // ctest names the fixtures folder; the build may have been configured with relative paths,
  // so __FILE__ alone need not lead back to the sources.
  const char* fixtures = std::getenv("IDR_FIXTURES");
  // IDR_FIXTURES points two levels below the source root; without it the path falls back to three
  // levels above this source file.
  const fs::path source = fixtures != nullptr
                              ? fs::path(fixtures).parent_path().parent_path()
                              : fs::path(__FILE__).parent_path().parent_path().parent_path();
  // Generates 24 person folders with the synthetic card script, using a fixed seed so both runs
  // see the same pictures.
  const std::string make = "/usr/bin/python3 '" +
                           (source / "tools/synthetic-cards/make-cards.py").string() + "' '" +
                           root.string() + "' --persons --count 24 --seed 3 --level hard";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;

  // The lines of the persons, without the summary's time.
  const auto personLines = [](const std::string& out) {
    // Cuts the output at the dry run's summary, whose elapsed time differs between runs. If the
    // summary is missing, the whole output is kept.
    return out.substr(0, out.find("预览：共 "));
  };
  const std::vector<std::string> args = {"batch",     root.string(), "--engine",  "offline",
                                         "--dry-run", "--sur-dir",   sur.string()};
  const ProgramRun without = run(args);
  std::vector<std::string> withRoster = args;
  withRoster.insert(withRoster.end(), {"--roster", (dir.path() / "名册.csv").string()});
  const ProgramRun with = run(withRoster);
  // A non-empty prefix proves the offline run produced person lines at all, so the comparison is
  // not between two empty strings.
  ASSERT_FALSE(personLines(without.out).empty()) << without.out << without.err;
  EXPECT_EQ(personLines(with.out), personLines(without.out));
  EXPECT_EQ(with.exitCode, without.exitCode);
}

// A roster that cannot be written is known before a single card goes to the service.
TEST_F(CommandLine, ARosterThatWouldBeRefusedStopsTheRunBeforeItStarts) {
  writePerson(root, kZhang);
  const fs::path existing = dir.path() / "old.csv";
  writeFile(existing, "last week's roster");
  fs::create_directories(dir.path() / "folder.csv");
  const struct {
    std::vector<std::string> more;
    std::string message;
  } cases[] = {
      {{"--roster", existing.string()},
       "idcard-renamer：名册 " + existing.string() + " 已存在；加 --force 才会替换它\n"},
      {{"--roster", (dir.path() / "r.xls").string()},
       "idcard-renamer：名册的文件名要以 .xlsx 或 .csv 结尾：" + (dir.path() / "r.xls").string() +
           "\n"},
      {{"--roster", (dir.path() / "folder.csv").string(), "--force"},
       "idcard-renamer：名册 " + (dir.path() / "folder.csv").string() + " 不是文件\n"},
      {{"--roster", (dir.path() / "没有" / "r.csv").string()},
       "idcard-renamer：名册所在的文件夹不存在或不能写入：" + (dir.path() / "没有").string() +
           "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more[1]);
    // batchArgs adds the keys, so the only problem in each case is the roster.
    const ProgramRun run = this->run(batchArgs(c.more));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_TRUE(server.requests().empty());
  // The refusals leave the old roster's bytes unchanged and the person's portrait still under its
  // old name.
  EXPECT_EQ(readFile(existing), "last week's roster");
  EXPECT_TRUE(fs::exists(root / kZhang.folder / kPortraitName));
  EXPECT_EQ(this->run(batchArgs({"--force"})).exitCode, 2);  // --force alone means nothing

  const ProgramRun forced = this->run(batchArgs({"--roster", existing.string(), "--force"}));
  EXPECT_EQ(forced.exitCode, 0) << forced.out << forced.err;
  // With --force the existing file is replaced, and the new content starts with the CSV header.
  EXPECT_TRUE(readFile(existing).starts_with("\xEF\xBB\xBF序号,")) << readFile(existing);
}

}  // namespace
}  // namespace idr::test

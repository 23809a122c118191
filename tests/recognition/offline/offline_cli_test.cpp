// The command line with the offline engine: a batch run without keys renames a folder of
// synthetic persons on this machine alone.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "person_tree.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program without any key in its environment, and with data and settings folders of
// its own: the journals stay out of the user's, and no settings file of the user's brings keys.
ProgramRun runProgram(const std::vector<std::string>& args) {
  TempDir scratch;
  const fs::path outPath = scratch.path() / "out";
  const fs::path errPath = scratch.path() / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("IDR_API_KEY");
    unsetenv("IDR_SECRET_KEY");
    setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string program = IDR_PROGRAM;
    argv.push_back(program.data());
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

struct Row {
  std::string folder, number, name, sex, ethnicity, birth, address;
};

// The persons the build made (tests/recognition/offline/CMakeLists.txt): 张伟, 李娜, and 王䶮,
// whose 䶮 the recogniser cannot read.
std::vector<Row> persons() {
  std::ifstream in(std::string(IDR_TEST_CARDS) + "/persons/truth.tsv");
  std::vector<Row> rows;
  std::string line, file, skipped;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Row row;
    std::getline(fields, file, '\t');
    std::getline(fields, row.number, '\t');  // the level
    std::getline(fields, row.number, '\t');
    std::getline(fields, row.name, '\t');
    std::getline(fields, skipped, '\t');  // the kind
    std::getline(fields, skipped, '\t');  // upside down
    std::getline(fields, row.sex, '\t');
    std::getline(fields, row.ethnicity, '\t');
    std::getline(fields, row.birth, '\t');
    std::getline(fields, row.address, '\t');
    row.folder = fs::path(file).parent_path().string();
    rows.push_back(row);
  }
  return rows;
}

class OfflineCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(IDR_TEST_CARDS) + "/persons", root, fs::copy_options::recursive);
    fs::remove(root / "truth.tsv");
  }

  TempDir dir;
  fs::path root = dir.path() / "人员";
  fs::path sur = dir.path() / "复制";
};

TEST_F(OfflineCommandLine, BatchWithoutKeysRenamesOffline) {
  const auto rows = persons();
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> cards, portraits;
  for (const Row& row : rows) {
    cards.push_back(readFile(root / row.folder / kIdName));
    portraits.push_back(readFile(root / row.folder / kPortraitName));
  }

  const ProgramRun run = runProgram({"batch", root.string(), "--sur-dir", sur.string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // one person needs a look
  EXPECT_NE(run.out.find("共 3 人，已改名 2，失败 1"), std::string::npos) << run.out;

  for (std::size_t i = 0; i < 2; ++i) {
    const std::string result = rows[i].number + "-" + rows[i].name;
    EXPECT_NE(run.out.find(result + " 处理成功\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(root / rows[i].folder / kPortraitName));
    EXPECT_EQ(readFile(root / rows[i].folder / (result + ".jpg")), portraits[i]);
    EXPECT_EQ(readFile(sur / (result + ".jpg")), portraits[i]);
  }
  // 王䶮: refused with what was read, the portrait keeps its name.
  EXPECT_NE(run.out.find(rows[2].number + " 处理失败：姓名需人工确认："), std::string::npos)
      << run.out;
  EXPECT_EQ(readFile(root / rows[2].folder / kPortraitName), portraits[2]);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(root / rows[2].folder)) files += entry.exists();
  EXPECT_EQ(files, 2);
  // Nothing leaves the machine, so the card pictures are not downscaled either.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(readFile(root / rows[i].folder / kIdName), cards[i]) << rows[i].folder;
  }
}

// A run without a roster spares the engine 民族 and 住址; with one, the roster shows them.
TEST_F(OfflineCommandLine, ARosterRunFillsEveryFieldOfTheRoster) {
  const fs::path roster = dir.path() / "名册.csv";
  const ProgramRun run =
      runProgram({"batch", root.string(), "--sur-dir", sur.string(), "--roster", roster.string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // 王䶮 needs a look
  const std::string table = readFile(roster);
  const auto rows = persons();
  for (std::size_t i = 0; i < 2; ++i) {
    const Row& row = rows[i];
    EXPECT_NE(table.find(row.name + "," + row.sex + "," + row.ethnicity + ",\t" + row.birth + "," +
                         row.address + ",\t" + row.number + ","),
              std::string::npos)
        << table;
  }
}

TEST_F(OfflineCommandLine, MissingModelsStopTheRunBeforeAnyChange) {
  const fs::path nowhere = dir.path() / "no-models";
  const ProgramRun run =
      runProgram({"batch", root.string(), "--sur-dir", sur.string(), "--models", nowhere.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("离线识别模型缺失（已查找：" + (nowhere / "ppocr_keys_v1.txt").string() +
                         "）；请运行 scripts/fetch-models\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_FALSE(fs::exists(sur));
  for (const Row& row : persons()) EXPECT_TRUE(fs::exists(root / row.folder / kPortraitName));
}

TEST_F(OfflineCommandLine, RecognizeReadsOneCardOffline) {
  const Row first = persons().front();
  const ProgramRun run = runProgram({"recognize", (root / first.folder / kIdName).string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, first.number + "-" + first.name + "\n");
}

}  // namespace
}  // namespace idr::test

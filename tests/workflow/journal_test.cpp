#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "person_tree.h"
#include "temp_dir.h"
#include "workflow/run_journal.h"

namespace idr::test {
namespace {

TEST(RunJournal, LinesHoldAnyNameAndALineCutShortByACrashIsNotOnRecord) {
  TempDir dir;
  const Text data = textPath(dir.path());
  RunJournal journal(data, RunJournal::Kind::run);
  EXPECT_FALSE(journal.used());  // nothing recorded, nothing written
  EXPECT_TRUE(lastJournal(data).empty());

  // A folder name may hold tabs, line ends and "%", and any script.
  const Text folder = gbk("/p/a\tb\nc%41 王䶮😀/");
  ASSERT_TRUE(journal.record({"2026-12-12T16:00:00Z", JournalAction::rename, folder, gbk("人脸.jpg"),
                              gbk("1-王䶮.jpg"), {}, std::string(64, 'a'), {}}));
  ASSERT_TRUE(journal.record({{}, JournalAction::write, folder, {}, gbk("1-王䶮.jpg"),
                              gbk("/sur/1-王䶮.jpg"), std::string(64, 'b'), gbk("/kept/1")}));
  EXPECT_EQ(lastJournal(data), journal.path());

  std::optional<std::vector<JournalEntry>> entries = readJournal(journal.path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].folder, folder);
  EXPECT_EQ((*entries)[0].time, "2026-12-12T16:00:00Z");
  EXPECT_EQ((*entries)[0].newName, gbk("1-王䶮.jpg"));
  EXPECT_EQ((*entries)[1].action, JournalAction::write);
  EXPECT_EQ((*entries)[1].kept, gbk("/kept/1"));
  EXPECT_EQ((*entries)[1].time.size(), 20u);  // filled in when recorded

  const fs::path file = utf8(journal.path());
  writeFile(file, readFile(file) + "2026-12-12T16:00:01Z\trename\t/p/\tx");  // no line end
  entries = readJournal(journal.path());
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 2u);

  writeFile(file, readFile(file) + "\ngarbage\n");
  EXPECT_FALSE(readJournal(journal.path()));
  writeFile(dir.path() / "not-a-journal", "hello\n");
  EXPECT_FALSE(readJournal(textPath(dir.path() / "not-a-journal")));
}

}  // namespace
}  // namespace idr::test

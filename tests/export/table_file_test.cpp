/*
 * Tests tableFormatOf, which picks CSV or XLSX from a path's suffix, and writeTableFile, which
 * writes a Table to disk in that format. After each write the file must have mode 0600, whether it
 * is new or replaces a 0644 file. The folder must hold only that file. A CSV must contain exactly
 * what csvBytes gives. Failures must come back as cannotWrite with a non-empty reason, and an
 * existing folder must never be replaced. modeOf and entries read back the permission bits and the
 * folder listing for these checks.
 */
#include "export/table_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export/csv_table.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

Table smallTable() {
  Table table;
  table.title = "t";
  table.columns = {{textFromUtf8("姓名"), ColumnKind::text}};
  table.rows = {{textFromUtf8("张三")}};
  return table;
}

// Masks with 07777 so the file-type bits of st_mode drop out and only the permission bits are
// compared with 0600.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Sorted so the comparison does not depend on the order directory_iterator returns entries in.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TableFile, TheFormatFollowsTheSuffix) {
  // Suffix matching ignores case: ".CSV" and ".Xlsx" are recognised too.
  EXPECT_EQ(tableFormatOf("a/b.csv"), TableFormat::csv);
  EXPECT_EQ(tableFormatOf("b.CSV"), TableFormat::csv);
  EXPECT_EQ(tableFormatOf(textFromUtf8("名册.Xlsx")), TableFormat::xlsx);
  // None of these yields a format: a name that is only the suffix (".csv"), csv as a non-final
  // suffix, the bare word "csv", and an unsupported suffix.
  for (const char* other : {"b.xls", "b.csv.txt", "b", ".csv", ".xlsx", "", "csv"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(tableFormatOf(other));
  }
}

// Identity data: the file is its owner's alone, new or replacing one that others could read,
// and nothing else is left in the folder (no temporary, no scratch folder).
TEST(TableFile, EitherFormatIsWrittenWholeForTheOwnerAlone) {
  for (const TableFormat format : {TableFormat::csv, TableFormat::xlsx}) {
    TempDir dir;
    const std::string name = format == TableFormat::csv ? "名册.csv" : "名册.xlsx";
    const fs::path path = dir.path() / name;
    ASSERT_TRUE(writeTableFile(gbk(path.string()), smallTable(), format).ok());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});

    // Replaces the file with other content and wider permissions, so the second write must both
    // restore 0600 and put the table's content back.
    writeFile(path, "an older roster");
    fs::permissions(path, fs::perms(0644));
    ASSERT_TRUE(writeTableFile(gbk(path.string()), smallTable(), format).ok());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
    if (format == TableFormat::csv) {
      EXPECT_EQ(readFile(path), csvBytes(smallTable()).str());
    } else {
      // Only the leading signature of the archive is checked here; the XLSX content is checked by
      // the reader tests.
      EXPECT_TRUE(readFile(path).starts_with("PK\x03\x04"));
    }
  }
}

TEST(TableFile, AFolderThatIsNotThereIsAFailureWithAReason) {
  TempDir dir;
  for (const TableFormat format : {TableFormat::csv, TableFormat::xlsx}) {
    // The parent folder does not exist, so both formats must fail with cannotWrite rather than
    // creating it.
    const fs::path path = dir.path() / "missing" / "r.file";
    const TableWrite write = writeTableFile(gbk(path.string()), smallTable(), format);
    EXPECT_EQ(write.failure, TableWriteFailure::cannotWrite);
    EXPECT_FALSE(write.reason.empty());
  }
  // A folder in the way is not replaced.
  fs::create_directories(dir.path() / "r.csv");
  // A folder at the target path must make the write fail and still be a folder afterwards.
  EXPECT_FALSE(
      writeTableFile(gbk((dir.path() / "r.csv").string()), smallTable(), TableFormat::csv).ok());
  EXPECT_TRUE(fs::is_directory(dir.path() / "r.csv"));
}

}  // namespace
}  // namespace idr::test

// A roster of 10,000 persons written to a file: the goal is under 1 s for XLSX and under 0.1 s
// for CSV on 2 cores. Rows are built as a run would report them (cloud readings with every field,
// one person in twenty failed), then converted and written: what the user waits for at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "export/csv_table.h"
#include "text/encodings.h"
#include "workflow/roster.h"

namespace {

using idr::Text;
using idr::textFromUtf8;

constexpr int kPersons = 10000;

idr::Roster tenThousand() {
  const char* const kSurnames[] = {"张", "王", "李", "赵", "欧阳", "司马", "刘", "陈"};
  const char* const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军"};
  idr::Roster roster;
  roster.runFolder = textFromUtf8("/home/office/2024年秋季新生");
  for (int i = 0; i < kPersons; ++i) {
    idr::RosterPerson person;
    const std::string serial = std::to_string(1000 + i % 9000);
    person.folder = roster.runFolder + textFromUtf8("/一年级" + std::to_string(i % 12 + 1) +
                                                    "班/学生" + std::to_string(i));
    person.name = textFromUtf8(std::string(kSurnames[i % 8]) + kGiven[i % 10] + kGiven[i % 7]);
    person.sex = textFromUtf8(i % 2 ? "男" : "女");
    person.ethnicity = textFromUtf8(i % 17 ? "汉" : "回");
    person.birthDate = Text("2010-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10));
    person.address = textFromUtf8("北京市东城区景山前街" + std::to_string(i % 300) + "号院" +
                                  std::to_string(i % 20) + "单元");
    person.number = Text("1101052010010" + serial + "X");
    if (i % 20 == 7) {
      person.result = idr::RosterResult::failed;
      person.reason = textFromUtf8("身份证照片模糊");
    } else {
      person.result = idr::RosterResult::succeeded;
      person.newFileName = person.number + "-" + person.name + ".jpg";
    }
    roster.persons.push_back(person);
  }
  return roster;
}

std::filesystem::path benchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "roster-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void writeRoster(benchmark::State& state, idr::TableFormat format, const char* name) {
  const idr::Roster roster = tenThousand();
  const std::filesystem::path folder = benchFolder();
  const Text path(folder.string() + "/" + name);
  for (auto _ : state) {
    if (!idr::writeRosterFile(path, roster, format).ok()) state.SkipWithError("not written");
  }
  state.SetItemsProcessed(state.iterations() * kPersons);
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(folder.string() + "/" + name));
  std::filesystem::remove_all(folder);
}

void BM_RosterXlsx10000(benchmark::State& state) {
  writeRoster(state, idr::TableFormat::xlsx, "roster.xlsx");
}
BENCHMARK(BM_RosterXlsx10000)->Unit(benchmark::kMillisecond);

void BM_RosterCsv10000(benchmark::State& state) {
  writeRoster(state, idr::TableFormat::csv, "roster.csv");
}
BENCHMARK(BM_RosterCsv10000)->Unit(benchmark::kMillisecond);

// The CSV without the disk: the table's conversion to UTF-8 and the quoting alone.
void BM_RosterCsvBytes10000(benchmark::State& state) {
  const idr::Table table = idr::rosterTable(tenThousand());
  for (auto _ : state) benchmark::DoNotOptimize(idr::csvBytes(table));
}
BENCHMARK(BM_RosterCsvBytes10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

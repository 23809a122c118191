// Accuracy and speed of the offline engine on synthetic cards made by
// tools/synthetic-cards/make-cards.py: exact-match rates of number and name per level, wrong
// results that would have renamed a portrait, cards per second over N threads, peak memory and
// model load time.
//
// usage: offline_accuracy CARDS_FOLDER [MODEL_FOLDER] [--threads N] [--opencv-threads N]
// [--verbose]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <sys/resource.h>

#include "platform/files.h"
#include "recognition/offline/offline_card_reader.h"
#include "text/encodings.h"

namespace {

struct Truth {
  std::string file, level, number, name, kind;
};

struct Outcome {
  bool numberRight = false, nameRight = false, renamed = false, wrongRename = false;
  std::string detail;
};

std::vector<Truth> readTruth(const std::string& folder) {
  std::ifstream in(folder + "/truth.tsv");
  std::vector<Truth> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Truth t;
    std::getline(fields, t.file, '\t');
    std::getline(fields, t.level, '\t');
    std::getline(fields, t.number, '\t');
    std::getline(fields, t.name, '\t');
    std::getline(fields, t.kind, '\t');
    rows.push_back(t);
  }
  return rows;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

std::string utf8(const idr::Text& text) {
  return idr::textToUtf8(text).str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string cards, models;
  int threads = 2;
  int opencvThreads = 1;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--opencv-threads" && i + 1 < argc) {
      opencvThreads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (cards.empty()) {
      cards = arg;
    } else {
      models = arg;
    }
  }
  if (cards.empty()) {
    std::cerr << "usage: offline_accuracy CARDS_FOLDER [MODEL_FOLDER] [--threads N] "
                 "[--opencv-threads N] [--verbose]\n";
    return 2;
  }
  // By default parallelism comes from the reader threads, one card each, as in a batch run;
  // --opencv-threads lets OpenCV split each recognition instead.
  cv::setNumThreads(opencvThreads);

  const auto loadStart = std::chrono::steady_clock::now();
  const auto engine = idr::makeOfflineCardReader(idr::textFromUtf8(models));
  const double loadSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  if (!engine.ok()) {
    std::cerr << utf8(engine.reason) << "\n";
    return 1;
  }

  const auto truth = readTruth(cards);
  std::vector<idr::Bytes> pictures;
  for (const auto& t : truth)
    pictures.push_back(idr::readWholeFile(idr::textFromUtf8(cards + "/" + t.file)));
  std::vector<Outcome> outcomes(truth.size());
  std::atomic<std::size_t> next{0};
  idr::StopFlag stop;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processCpuSeconds();
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < truth.size();) {
        const auto reading = engine.reader->read(pictures[i], stop);
        Outcome& o = outcomes[i];
        const std::string number = utf8(reading.number);
        const std::string name = utf8(reading.name);
        o.numberRight = number == truth[i].number;
        o.nameRight = reading.ok() && name == truth[i].name;
        o.renamed = reading.ok();
        o.wrongRename = reading.ok() && !(o.numberRight && o.nameRight);
        o.detail = reading.ok() ? number + " " + name : utf8(reading.reason);
        if (verbose && threads == 1) {
          std::fprintf(stderr, "CARD %s %s %s -> %s\n", truth[i].file.c_str(),
                       truth[i].kind.c_str(), truth[i].name.c_str(), o.detail.c_str());
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = (processCpuSeconds() - cpuStart) * 1000 / truth.size();

  std::map<std::string, std::array<int, 5>> perLevel;  // cards, numbers, names, renamed, wrong
  for (std::size_t i = 0; i < truth.size(); ++i) {
    auto& row = perLevel[truth[i].level];
    row[0]++;
    row[1] += outcomes[i].numberRight;
    row[2] += outcomes[i].nameRight;
    row[3] += outcomes[i].renamed;
    row[4] += outcomes[i].wrongRename;
    if (verbose && (!outcomes[i].nameRight || !outcomes[i].numberRight)) {
      std::printf("%-14s %-8s %s %s -> %s\n", truth[i].file.c_str(), truth[i].kind.c_str(),
                  truth[i].number.c_str(), truth[i].name.c_str(), outcomes[i].detail.c_str());
    }
  }
  std::printf("| level | cards | number exact | name exact | renamed | wrong renames |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const char* level : {"clean", "mild", "hard"}) {
    const auto it = perLevel.find(level);
    if (it == perLevel.end()) continue;
    const auto& r = it->second;
    std::printf("| %s | %d | %d (%.0f%%) | %d (%.0f%%) | %d | %d |\n", level, r[0], r[1],
                100.0 * r[1] / r[0], r[2], 100.0 * r[2] / r[0], r[3], r[4]);
  }
  std::printf(
      "\n%zu cards in %.2f s on %d threads: %.1f cards/s; %.0f ms of CPU per card; model load "
      "%.2f s; peak memory %ld MB\n",
      truth.size(), seconds, threads, truth.size() / seconds, cpuMs, loadSeconds,
      peakMemoryKb() / 1024);
  return 0;
}

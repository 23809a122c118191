// Accuracy and speed of the offline engine on synthetic cards made by
// tools/synthetic-cards/make-cards.py or make-varied-cards.py: exact-match rates of number and
// name per level (names counted among those whose characters the recogniser knows), the other
// fields filled right and wrong, results that would have renamed a portrait wrongly (traps
// included: pictures that must rename nothing), cards per second over N threads, peak memory and
// model load time. Each reading passes the same checks as in a batch run.
//
// usage: offline_accuracy CARDS_FOLDER [MODEL_FOLDER] [--threads N] [--opencv-threads N]
// [--for-renaming] [--verbose]
// --for-renaming reads as a batch run without a roster does: without 民族 and 住址.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <sys/resource.h>

#include "card_truth.h"
#include "platform/files.h"
#include "recognition/card_checks.h"
#include "recognition/offline/offline_card_reader.h"
#include "text/encodings.h"
#include "workflow/card_recognition.h"

namespace {

using Truth = idr::synthetic::CardTruth;

// Per field: filled and right, filled and wrong (an empty field is neither).
struct FieldScore {
  int right = 0, wrong = 0;
  void add(const std::string& read, const std::string& truth) {
    if (read.empty()) return;
    (read == truth ? right : wrong)++;
  }
};

struct Outcome {
  bool numberRight = false, nameRight = false, renamed = false, wrongRename = false;
  std::string ethnicity, birth, address;
  std::string detail;
  double cpuMs = 0;  // of the reading thread
};

struct LevelScore {
  int cards = 0, numbers = 0, knownNames = 0, names = 0, renamed = 0, wrong = 0;
  double cpuMs = 0;
  FieldScore ethnicity, birth, address;
};

// The calling thread's CPU time: one card's cost, whatever the other threads do.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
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

std::string fieldOf(const idr::CardReading& reading, const char* label) {
  for (const auto& field : reading.fields) {
    if (utf8(idr::cardFieldLabel(field.kind)) == label) return utf8(field.words);
  }
  return {};
}

// "19491231" as the roster shows it.
std::string dashedDate(const std::string& digits) {
  if (digits.size() != 8) return digits;
  return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

// The recogniser's characters, one a line.
std::set<std::string> characterList(const std::string& modelFolder) {
  std::ifstream in(modelFolder + "/ppocr_keys_v1.txt");
  std::set<std::string> characters;
  for (std::string line; std::getline(in, line);) characters.insert(line);
  return characters;
}

bool knowsEvery(const std::set<std::string>& characters, const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (!characters.count(name.substr(i, length))) return false;
    i += length;
  }
  return !name.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::string cards, models;
  int threads = 2;
  int opencvThreads = 1;
  bool verbose = false;
  idr::CardFields fields = idr::CardFields::all;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--opencv-threads" && i + 1 < argc) {
      opencvThreads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--for-renaming") {
      fields = idr::CardFields::forRenaming;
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
                 "[--opencv-threads N] [--for-renaming] [--verbose]\n";
    return 2;
  }
  // By default parallelism comes from the reader threads, one card each, as in a batch run;
  // --opencv-threads lets OpenCV split each recognition instead.
  cv::setNumThreads(opencvThreads);

  const auto loadStart = std::chrono::steady_clock::now();
  const auto engine = idr::makeOfflineCardReader(idr::textFromUtf8(models), fields);
  const double loadSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  if (!engine.ok()) {
    std::cerr << utf8(engine.problem.words) << "\n";
    return 1;
  }

  const auto truth = idr::synthetic::readCardTruth(cards);
  std::vector<idr::Bytes> pictures;
  pictures.reserve(truth.size());
  for (const auto& t : truth)
    pictures.push_back(idr::readWholeFile(idr::textFromUtf8(cards + "/" + t.file)));
  std::vector<Outcome> outcomes(truth.size());
  std::atomic<std::size_t> next{0};
  idr::StopFlag stop;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processCpuSeconds();
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < truth.size();) {
        const double cardStart = threadCpuMs();
        auto reading = engine.reader->read(pictures[i], stop);
        idr::checkCardReading(reading);
        Outcome& o = outcomes[i];
        o.cpuMs = threadCpuMs() - cardStart;
        o.ethnicity = fieldOf(reading, "民族");
        o.birth = dashedDate(fieldOf(reading, "出生"));
        o.address = fieldOf(reading, "住址");
        const std::string number = utf8(reading.number);
        const std::string name = utf8(reading.name);
        o.numberRight = number == truth[i].number;
        o.nameRight = reading.ok() && name == truth[i].name;
        o.renamed = reading.ok();
        o.wrongRename = reading.ok() && !(o.numberRight && o.nameRight);
        o.detail = reading.ok() ? number + " " + name : utf8(idr::failureReason(reading));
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

  const auto known = characterList(utf8(engine.modelFolder));
  std::map<std::string, LevelScore> perLevel;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Outcome& o = outcomes[i];
    auto& row = perLevel[truth[i].level];
    row.cards++;
    row.numbers += o.numberRight;
    if (knowsEvery(known, truth[i].name)) {
      row.knownNames++;
      row.names += o.nameRight;
    }
    row.renamed += o.renamed;
    row.wrong += o.wrongRename;
    row.cpuMs += o.cpuMs;
    if (verbose && (!o.nameRight || !o.numberRight || o.wrongRename)) {
      std::printf("%-14s %-8s %s %s -> %s\n", truth[i].file.c_str(), truth[i].kind.c_str(),
                  truth[i].number.c_str(), truth[i].name.c_str(), o.detail.c_str());
    }
    if (truth[i].number.empty()) continue;  // a trap: its fields are no person's
    row.ethnicity.add(o.ethnicity, truth[i].ethnicity);
    row.birth.add(o.birth, truth[i].birth);
    row.address.add(o.address, truth[i].address);
    if (verbose && !o.ethnicity.empty() && o.ethnicity != truth[i].ethnicity)
      std::printf("%-14s 民族 %s -> %s\n", truth[i].file.c_str(), truth[i].ethnicity.c_str(),
                  o.ethnicity.c_str());
    if (verbose && !o.address.empty() && o.address != truth[i].address)
      std::printf("%-14s 住址 %s -> %s\n", truth[i].file.c_str(), truth[i].address.c_str(),
                  o.address.c_str());
  }
  const auto share = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
  std::printf(
      "| level | cards | number exact | name exact (of names the recogniser can read) | "
      "renamed | wrong renames | 民族 right / wrong | 出生 right / wrong | 住址 right / wrong | "
      "CPU ms per card |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  // The levels in the order the truth file first names them.
  std::vector<std::string> levels;
  for (const auto& t : truth) {
    if (std::find(levels.begin(), levels.end(), t.level) == levels.end()) levels.push_back(t.level);
  }
  for (const std::string& levelName : levels) {
    const char* level = levelName.c_str();
    const auto it = perLevel.find(levelName);
    const auto& r = it->second;
    std::printf(
        "| %s | %d | %d (%.0f%%) | %d of %d (%.0f%%) | %d | %d | %d / %d | %d / %d | %d / %d | "
        "%.0f |\n",
        level, r.cards, r.numbers, share(r.numbers, r.cards), r.names, r.knownNames,
        share(r.names, r.knownNames), r.renamed, r.wrong, r.ethnicity.right, r.ethnicity.wrong,
        r.birth.right, r.birth.wrong, r.address.right, r.address.wrong, r.cpuMs / r.cards);
  }
  std::printf(
      "\n%zu cards in %.2f s on %d threads: %.1f cards/s; %.0f ms of CPU per card; model load "
      "%.2f s; peak memory %ld MB\n",
      truth.size(), seconds, threads, truth.size() / seconds, cpuMs, loadSeconds,
      peakMemoryKb() / 1024);
  return 0;
}

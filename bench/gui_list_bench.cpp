// 100,000 picture paths inserted at the top of the window's picture list, the way a listing of a
// large tree fills it. Goal: under 1 s for the whole list, window shown and repainted at the end.
// And how long the window goes without handling its events during a long listing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include "app/main_window.h"
#include "app/picture_list_model.h"
#include "workflow/workflows.h"

namespace {

constexpr int kRows = 100000;

std::vector<idr::Text> makePaths() {
  std::vector<idr::Text> paths;
  paths.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    paths.emplace_back("/home/user/pictures/person-" + std::to_string(i) + "/id-front.jpg");
  }
  return paths;
}

// The model alone: the constant-time insert at the top.
void BM_ModelTopInserts(benchmark::State& state) {
  const std::vector<idr::Text> paths = makePaths();
  for (auto _ : state) {
    idr::PictureListModel model;
    for (const idr::Text& path : paths) model.insertPath(0, path);
    benchmark::DoNotOptimize(model.count());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ModelTopInserts)->Unit(benchmark::kMillisecond);

// Into the shown window's list, on the window's thread as a listing does it, up to the repaint of
// the full list.
void BM_WindowTopInserts(benchmark::State& state) {
  const std::vector<idr::Text> paths = makePaths();
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<idr::MainWindow>();
    window->show();
    QApplication::processEvents();
    idr::PictureListModel& list = window->pictureList();
    state.ResumeTiming();

    for (const idr::Text& path : paths) list.insertPath(0, path);
    window->findChild<QTreeView*>(QStringLiteral("pictureList"))->repaint();
    QApplication::processEvents();
    benchmark::DoNotOptimize(list.count());

    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WindowTopInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Largest time during a listing in which the window handled no events (so could not redraw or
// take a click): a timer asks every 5 ms and the gaps between its calls are measured. The listing
// walks one folder with 60,000 pictures and 2,000 folders of 10. Goal: at most 100 ms.
class EventGaps {
 public:
  EventGaps() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { largest_ = std::max(largest_, clock_.restart()); });
    clock_.start();
    timer_.start();
  }
  qint64 largest() const { return largest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 largest_ = 0;
};

std::filesystem::path makeTree() {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / "idr-gui-list-bench";
  if (fs::exists(root / "done")) return root;
  fs::remove_all(root);
  fs::create_directories(root / "big");
  for (int i = 0; i < 60000; ++i) std::ofstream(root / "big" / (std::to_string(i) + ".jpg"));
  for (int f = 0; f < 2000; ++f) {
    const fs::path folder = root / ("person-" + std::to_string(f));
    fs::create_directories(folder);
    for (int i = 0; i < 10; ++i) std::ofstream(folder / (std::to_string(i) + ".jpg"));
  }
  std::ofstream done(root / "done");  // the tree is whole: later runs take it as it is
  return root;
}

void BM_ListingEventGap(benchmark::State& state) {
  const std::filesystem::path root = makeTree();
  qint64 largestGap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<idr::MainWindow>();
    window->show();
    QApplication::processEvents();
    EventGaps gaps;
    state.ResumeTiming();

    window->listFolders({QString::fromStdString(root.string())}, QString());
    QApplication::processEvents();

    state.PauseTiming();
    largestGap = std::max(largestGap, gaps.largest());
    window.reset();
    state.ResumeTiming();
  }
  state.counters["largest_event_gap_ms"] = static_cast<double>(largestGap);
}
BENCHMARK(BM_ListingEventGap)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// 100,000 picture paths inserted at the top of the window's picture list, the way a listing of a
// large tree fills it. Goal: under 1 s for the whole list, window shown and repainted at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/picture_list_model.h"
#include "workflow/controls.h"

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

// Through the controls interface into the shown window, on the window's thread as a listing
// does it (the window handles its events along the way), up to the repaint of the full list.
void BM_WindowTopInserts(benchmark::State& state) {
  const std::vector<idr::Text> paths = makePaths();
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<idr::MainWindow>();
    window->show();
    QApplication::processEvents();
    idr::Controls& controls = window->controls();
    state.ResumeTiming();

    for (const idr::Text& path : paths) controls.insertPicture(0, path);
    window->findChild<QTreeView*>(QStringLiteral("pictureList"))->repaint();
    QApplication::processEvents();
    benchmark::DoNotOptimize(controls.pictureCount());

    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WindowTopInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include <QApplication>
#include <gtest/gtest.h>

// The window needs an application object; tests run without a display (on Windows, and under
// Wine, on the system's own platform, the one the program uses).
int main(int argc, char** argv) {
#ifndef _WIN32
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

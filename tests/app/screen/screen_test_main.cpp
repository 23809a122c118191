#include <QApplication>
#include <gtest/gtest.h>

// Runs on a real (virtual) X display: xvfb-run starts one of the size under test (under Wine,
// which shows the Windows program's windows there).
int main(int argc, char** argv) {
#ifndef _WIN32
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

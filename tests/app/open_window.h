#pragma once

// The window as the program builds it, with a keyring of its own, against the stand-in service:
// the fixture of the window tests that run, preview and undo. A test class adds its services
// (an offline engine, a settings file) in `addServices`.

#include <memory>
#include <string>

#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/text_conversion.h"
#include "fake_key_store.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "window_test_helpers.h"

namespace idr::test {

class OpenWindow : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { window.reset(); }

  virtual void addServices(WindowServices&) {}

  void open() {
    window.reset();
    RunOptions options;
    options.service.baseUrl = server.httpUrl();
    options.copyFolder = fromQString(utf8(sur));
    options.dataFolder = fromQString(utf8(work.path() / "data"));  // journals of the runs
    WindowServices services;
    services.keyStore = &keyStore;
    addServices(services);
    window = std::make_unique<MainWindow>(options, services);
    window->setFolderChooser([this](QWidget*, const QString& start) {
      dialogStarts << start;
      return utf8(tree.path());
    });
    window->setMessageShower([this](QWidget*, const QString& message) { messages << message; });
    window->setQuestionAsker([this](QWidget*, const QString& question) {
      questions << question;
      return answerYes;
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);  // the keyring answers
  }

  template <class Widget = QWidget>
  Widget* at(const char* identifier) {
    return control<Widget>(*window, identifier);
  }
  void addPerson(const std::string& folder, const std::string& number, const std::string& name) {
    writeIdCardPhoto(tree.path() / u8Path(folder) / u8Path("身份证正面.jpg"), number, name);
    writeFile(tree.path() / u8Path(folder) / u8Path("人脸.jpg"),
              jpegPicture(16, 16, "portrait of " + folder));
  }
  bool waitForRunEnd() {
    return QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs);
  }
  // The listing runs on a worker: its rows and its log line come after the click.
  bool waitForListing() {
    return QTest::qWaitFor([&] { return !window->listingUnderWay(); }, kWaitMs);
  }
  void listTree() {
    QTest::mouseClick(at<QPushButton>("openFolderButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForListing());
  }

  FakeOcrServer server;
  FakeKeyStore keyStore;
  TempDir tree;
  TempDir work;
  fs::path sur = work.path() / "sur";
  QStringList dialogStarts;  // where the folder dialog opened, each time
  QStringList messages;
  QStringList questions;  // asked before something is done; answered with `answerYes`
  bool answerYes = true;
  std::unique_ptr<MainWindow> window;
};

}  // namespace idr::test

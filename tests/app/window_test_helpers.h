#pragma once

#include <filesystem>
#include <string>

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/main_window.h"
// readFile and writeFile, defined there once (inline) for every test program.
#include "person_tree.h"

class QMimeData;

namespace idr::test {

// The control with that identifier, failing the test when the window has none.
template <class Widget = QWidget>
Widget* control(MainWindow& window, const char* identifier) {
  auto* found = window.findChild<Widget*>(QString::fromLatin1(identifier));
  if (found == nullptr) ADD_FAILURE() << "no control " << identifier;
  return found;
}

// What the user reads on a control: caption, text or selected item.
QString shownText(QWidget* widget);

namespace fs = std::filesystem;

// Long enough for a run against the stand-in service on a busy machine.
constexpr int kWaitMs = 15000;

// A small photo (narrow enough to be sent as it is) that the fake service reads as this person.
void writeIdCardPhoto(const fs::path& path, const std::string& number, const std::string& name);
QString utf8(const fs::path& path);

// Delivers a drag and drop of `data` onto the window as the desktop would; true when the window
// took the drag.
bool dropOnto(QWidget& window, QMimeData* data);
// Drops one local file.
bool dropFile(QWidget& window, const fs::path& file);

}  // namespace idr::test

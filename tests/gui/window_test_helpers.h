#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include "app/main_window.h"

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

}  // namespace idr::test

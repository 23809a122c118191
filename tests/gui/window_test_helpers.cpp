/*
 * Reads what a control shows to the user, so tests can compare captions, typed text and combo box
 * selections without handling each widget kind themselves.
 */
#include <gtest/gtest.h>

#include "window_test_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace idr::test {

// Tries the kinds in order and uses the first cast that succeeds; any other widget gives an empty
// string.
QString shownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return text->toPlainText();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return {};
}

}  // namespace idr::test

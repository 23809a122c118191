/*
 * Shared helpers for the window tests: reading what a control displays, writing a photo the fake
 * recognition service identifies, converting paths to QString and simulating a desktop drag and
 * drop. dropFile builds the MIME data and passes it to dropOnto, which sends both events
 * synchronously.
 */
#include "window_test_helpers.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include "fake_ocr_server.h"

namespace idr::test {

// Widgets of any other type give an empty string.
QString shownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return text->toPlainText();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return {};
}

void writeIdCardPhoto(const fs::path& path, const std::string& number, const std::string& name) {
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(Qt::lightGray);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  // The fake service's marker is appended after the complete JPEG bytes, so the file still opens
  // as a picture.
  writeFile(path, data.toStdString() + FakeOcrServer::identityMarker(number, name));
}

QString utf8(const fs::path& path) {
  // Through char8_t: on Windows path.string() is in the ANSI code page, not UTF-8.
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                           static_cast<qsizetype>(text.size()));
}

// The point lies inside the window. The drop is sent only after the enter event is accepted, as a
// desktop would do.
bool dropOnto(QWidget& window, QMimeData* data) {
  const QPointF at(700, 200);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

bool dropFile(QWidget& window, const fs::path& file) {
  // The MIME data stays on the stack, since both events are handled before dropOnto returns.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(utf8(file))});
  return dropOnto(window, &data);
}

}  // namespace idr::test

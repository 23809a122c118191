#include "app/qt_controls.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>

#include "app/log_view.h"
#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

namespace {

// A listing runs on the window's thread and asks it to handle its events once per folder, and
// inserts rows between. Handling events at most this often keeps the window redrawn well within
// 100 ms, while a tree of many small folders does not spend its time relaying out and repainting
// a list that grows by a few rows per folder.
constexpr qint64 kEventIntervalMs = 40;

}  // namespace

QtControls::QtControls(const ControlWidgets& widgets, QObject* context)
    : widgets_(widgets), caller_(context) {
  sinceEventsProcessed_.start();
}

QLineEdit* QtControls::lineEdit(EditBox box) const {
  switch (box) {
    case EditBox::apiKey:
      return widgets_.apiKeyEdit;
    case EditBox::secretKey:
      return widgets_.secretKeyEdit;
    case EditBox::separator:
      return widgets_.separatorEdit;
    case EditBox::idKeyword:
      return widgets_.idKeywordEdit;
    case EditBox::portraitKeyword:
      return widgets_.portraitKeywordEdit;
    case EditBox::result:
    case EditBox::log:
      return nullptr;
  }
  return nullptr;
}

QPlainTextEdit* QtControls::textEdit(EditBox box) const {
  if (box == EditBox::result) return widgets_.resultEdit;
  return nullptr;
}

namespace {

// The runs write their own log lines; a failure is known by the words the runs put in it.
LogLineKind kindOfLogLine(const Text& line) {
  if (line.contains(captions::logFailedPrefix())) return LogLineKind::failed;
  if (line.contains(captions::logDryRunPrefix())) return LogLineKind::note;
  return LogLineKind::succeeded;
}

void appendToLog(LogView& log, const Text& text) {
  for (const Text& line : text.split("\r\n")) log.appendLine(toQString(line), kindOfLogLine(line));
}

}  // namespace

Text QtControls::editText(EditBox box) {
  return caller_.call([this, box] {
    if (box == EditBox::log) return fromEditorText(widgets_.log->plainText());
    if (QPlainTextEdit* edit = textEdit(box)) return fromEditorText(edit->toPlainText());
    return fromQString(lineEdit(box)->text());
  });
}

void QtControls::setEditText(EditBox box, const Text& text) {
  caller_.call([this, box, &text] {
    if (box == EditBox::log) {
      widgets_.log->clear();
      appendToLog(*widgets_.log, text);
      return;
    }
    if (QPlainTextEdit* edit = textEdit(box)) {
      edit->setPlainText(toEditorText(text));
    } else {
      lineEdit(box)->setText(toQString(text));
    }
  });
}

void QtControls::appendEditText(EditBox box, const Text& text) {
  caller_.call([this, box, &text] {
    if (box == EditBox::log) {
      appendToLog(*widgets_.log, text);
      return;
    }
    if (QPlainTextEdit* edit = textEdit(box)) {
      // Appending to the text as it is (not as a new paragraph) keeps a partial line partial.
      QTextCursor cursor = edit->textCursor();
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(toEditorText(text));
      edit->setTextCursor(cursor);
      edit->ensureCursorVisible();
    } else {
      QLineEdit* line = lineEdit(box);
      line->setText(line->text() + toQString(text));
      line->end(false);
    }
  });
}

void QtControls::setLabelCaption(Label, const Text& caption) {
  caller_.call([this, &caption] { widgets_.statusLabel->setText(toQString(caption)); });
}

void QtControls::setLabelVisible(Label, bool visible) {
  caller_.call([this, visible] { widgets_.statusLabel->setVisible(visible); });
}

int QtControls::suffixIndex() {
  return caller_.call([this] { return widgets_.suffixCombo->currentIndex(); });
}

bool QtControls::isRadioSelected(Radio radio) {
  return caller_.call([this, radio] {
    return (radio == Radio::idFirst ? widgets_.idFirstRadio : widgets_.nameFirstRadio)->isChecked();
  });
}

int QtControls::pictureCount() {
  return caller_.call([this] { return widgets_.pictureList->count(); });
}

void QtControls::insertPicture(int position, const Text& path) {
  caller_.call([this, position, &path] { widgets_.pictureList->insertPath(position, path); });
  // A single folder with very many pictures is listed without a break of its own.
  processPendingEvents();
}

Text QtControls::pictureAt(int index) {
  return caller_.call([this, index] { return widgets_.pictureList->pathAt(index); });
}

void QtControls::setPreviewPicture(const Bytes& picture) {
  caller_.call([this, &picture] { widgets_.previewPicture->setPicture(picture); });
}

Bytes QtControls::previewPicture() {
  return caller_.call([this] { return widgets_.previewPicture->picture(); });
}

void QtControls::setClipboardText(const Text& text) {
  caller_.call([&text] { QGuiApplication::clipboard()->setText(toQString(text)); });
}

void QtControls::showProgress(const BatchProgress& progress) {
  caller_.call([this, &progress] {
    if (widgets_.showProgress) widgets_.showProgress(progress);
  });
}

void QtControls::showPersonReport(const PersonReport& report) {
  caller_.call([this, &report] {
    if (widgets_.showPersonReport) widgets_.showPersonReport(report);
  });
}

void QtControls::processPendingEvents() {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  if (caller_.isShutDown()) return;
  if (sinceEventsProcessed_.elapsed() < kEventIntervalMs) return;
  QCoreApplication::processEvents();
  sinceEventsProcessed_.restart();
}

}  // namespace idr

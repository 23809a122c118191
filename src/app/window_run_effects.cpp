#include "app/window_run_effects.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "app/log_view.h"
#include "app/picture_preview.h"
#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

namespace {

// Appending to the text as it is (not as a new paragraph) keeps a partial line partial.
void appendToBox(QPlainTextEdit& box, const Text& text) {
  QTextCursor cursor = box.textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(toEditorText(text));
  box.setTextCursor(cursor);
}

// The result's first line holds number and name; the field lines after it are mostly empty.
void showFirstLine(QPlainTextEdit& box) {
  QTextCursor cursor = box.textCursor();
  cursor.movePosition(QTextCursor::Start);
  box.setTextCursor(cursor);
  box.verticalScrollBar()->setValue(0);
}

LogLineKind kindOf(PersonOutcome outcome) {
  switch (outcome) {
    case PersonOutcome::renamed:
      return LogLineKind::succeeded;
    case PersonOutcome::planned:
      return LogLineKind::note;
    case PersonOutcome::failed:
      return LogLineKind::failed;
  }
  return LogLineKind::note;
}

}  // namespace

WindowRunEffects::WindowRunEffects(RunWidgets widgets,
                                   std::function<void(const BatchProgress&)> showProgress,
                                   std::function<void(const PersonReport&)> showPerson)
    : widgets_(widgets),
      showProgress_(std::move(showProgress)),
      showPerson_(std::move(showPerson)) {
}

void WindowRunEffects::pictureOpened(const Bytes& picture) {
  widgets_.preview->setPicture(picture);
}

void WindowRunEffects::readingStarted() {
  widgets_.status->setVisible(true);
  widgets_.status->setText(toQString(captions::statusRecognising()));
}

void WindowRunEffects::resultReady(const ResultPieces& pieces) {
  QPlainTextEdit& box = *widgets_.result;
  // With no order selected the old result stays and the field lines follow it.
  if (pieces.numberAndName) {
    box.clear();
    appendToBox(box, (*pieces.numberAndName)[0]);
    appendToBox(box, (*pieces.numberAndName)[1]);
  }
  for (const Text& line : pieces.lines) appendToBox(box, line);
  showFirstLine(box);
}

void WindowRunEffects::recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) {
  if (outcome.recognised()) {
    if (copy == ResultCopy::toClipboard)
      QGuiApplication::clipboard()->setText(toQString(outcome.resultText));
    widgets_.status->setVisible(false);
  } else {
    // The reason stays in view instead of a hidden label.
    widgets_.status->setText(toQString(captions::statusFailedPrefix() + outcome.failure));
  }
}

void WindowRunEffects::logLine(const Text& line) {
  flushLog();
  heldLine_ = toQString(line);
}

void WindowRunEffects::flushLog() {
  if (!heldLine_) return;
  widgets_.log->appendLine(*heldLine_, LogLineKind::note);
  heldLine_.reset();
}

void WindowRunEffects::progress(const BatchProgress& progress) {
  flushLog();
  if (showProgress_) showProgress_(progress);
}

void WindowRunEffects::personReported(const PersonReport& report) {
  if (heldLine_) {
    QString line = *heldLine_;
    heldLine_.reset();
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(toQString(report.card)).absolutePath());
    // A failure says where to look, unless its line names the card already.
    if (report.outcome == PersonOutcome::failed && !line.contains(folder))
      line = toQString(captions::logInFolder()).arg(line, folder);
    widgets_.log->appendLine(line, kindOf(report.outcome));
  }
  if (showPerson_) showPerson_(report);
}

}  // namespace idr

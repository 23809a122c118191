/*
 * Keeps the window's controls as plain members behind one mutex, so the workflow can drive them
 * and tests can read back what the window would show. Each getter and setter takes the lock for
 * one read or write. appendEditText is the one exception: it also notifies an observer after
 * releasing the lock. All labels share one caption and one visibility flag, because every method
 * ignores its Label argument.
 */
#include "headless_controls.h"

#include "workflow/captions.h"
#include "workflow/run_defaults.h"

namespace idr {

// Fills the three edit boxes and the status caption with the same defaults the real window starts
// with.
HeadlessControls::HeadlessControls() {
  edits_[EditBox::idKeyword] = captions::defaultIdKeyword();
  edits_[EditBox::portraitKeyword] = captions::defaultPortraitKeyword();
  edits_[EditBox::separator] = defaults::kSeparator;
  statusCaption_ = captions::statusWaiting();
}

Text HeadlessControls::editText(EditBox box) {
  std::lock_guard guard(lock_);
  // operator[] yields an empty Text for a box that was never written.
  return edits_[box];
}

void HeadlessControls::setEditText(EditBox box, const Text& text) {
  std::lock_guard guard(lock_);
  edits_[box] = text;
}

void HeadlessControls::appendEditText(EditBox box, const Text& text) {
  // The observer is copied under the lock and called only after it is released. This lets the
  // observer call back into these controls without deadlocking on the non-recursive mutex.
  std::function<void(EditBox, const Text&)> observer;
  {
    std::lock_guard guard(lock_);
    edits_[box] += text;
    observer = appendObserver_;
  }
  if (observer) observer(box, text);
}

void HeadlessControls::setLabelCaption(Label, const Text& caption) {
  std::lock_guard guard(lock_);
  statusCaption_ = caption;
}

void HeadlessControls::setLabelVisible(Label, bool visible) {
  std::lock_guard guard(lock_);
  statusVisible_ = visible;
}

int HeadlessControls::suffixIndex() {
  std::lock_guard guard(lock_);
  return suffixIndex_;
}

bool HeadlessControls::isRadioSelected(Radio radio) {
  std::lock_guard guard(lock_);
  // Any radio other than idFirst reports nameFirst_.
  return radio == Radio::idFirst ? idFirst_ : nameFirst_;
}

int HeadlessControls::pictureCount() {
  std::lock_guard guard(lock_);
  return static_cast<int>(pictures_.size());
}

void HeadlessControls::insertPicture(int position, const Text& path) {
  std::lock_guard guard(lock_);
  // Out-of-range positions are clamped rather than refused: with two rows, -1 goes to the top and
  // 5 to the bottom.
  if (position <= 0) {
    pictures_.push_front(path);
  } else if (position >= static_cast<int>(pictures_.size())) {
    pictures_.push_back(path);
  } else {
    pictures_.insert(pictures_.begin() + position, path);
  }
}

Text HeadlessControls::pictureAt(int index) {
  std::lock_guard guard(lock_);
  // An out-of-range index gives an empty Text instead of throwing.
  if (index < 0 || index >= static_cast<int>(pictures_.size())) return {};
  return pictures_[static_cast<std::size_t>(index)];
}

void HeadlessControls::setPreviewPicture(const Bytes& picture) {
  std::lock_guard guard(lock_);
  preview_ = picture;
}

Bytes HeadlessControls::previewPicture() {
  std::lock_guard guard(lock_);
  return preview_;
}

void HeadlessControls::setClipboardText(const Text& text) {
  std::lock_guard guard(lock_);
  clipboard_ = text;
  // Recorded apart from the text, so that copying an empty text still counts as set.
  clipboardSet_ = true;
}

void HeadlessControls::selectSuffix(int index) {
  std::lock_guard guard(lock_);
  // Only 0 to 2 are kept; anything else, such as 3, becomes -1 (nothing selected).
  suffixIndex_ = (index >= 0 && index <= 2) ? index : -1;
}

void HeadlessControls::selectRadio(Radio radio) {
  std::lock_guard guard(lock_);
  idFirst_ = radio == Radio::idFirst;
  nameFirst_ = radio == Radio::nameFirst;
}

void HeadlessControls::clearRadios() {
  std::lock_guard guard(lock_);
  idFirst_ = nameFirst_ = false;
}

Text HeadlessControls::labelCaption(Label) {
  std::lock_guard guard(lock_);
  return statusCaption_;
}

bool HeadlessControls::isLabelVisible(Label) {
  std::lock_guard guard(lock_);
  return statusVisible_;
}

Text HeadlessControls::clipboardText() {
  std::lock_guard guard(lock_);
  return clipboard_;
}

bool HeadlessControls::clipboardWasSet() {
  std::lock_guard guard(lock_);
  return clipboardSet_;
}

void HeadlessControls::setAppendObserver(std::function<void(EditBox, const Text&)> observer) {
  std::lock_guard guard(lock_);
  appendObserver_ = std::move(observer);
}

}  // namespace idr

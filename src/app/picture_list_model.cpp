/*
 * Keeps the picture paths in a deque and exposes them as a single-column Qt list. Inserts are
 * wrapped in begin/endInsertRows so views shift their rows. In-place edits emit dataChanged for
 * just the changed row, and clear resets the whole model.
 */
#include "app/picture_list_model.h"

#include <algorithm>

#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

PictureListModel::PictureListModel(QObject* parent) : QAbstractListModel(parent) {
}

void PictureListModel::insertPath(int position, const Text& path) {
  // Out-of-range positions are pulled into range: with 3 rows, position 7 becomes 3 (an append)
  // and position -2 becomes 0.
  const int row = std::clamp(position, 0, count());
  beginInsertRows(QModelIndex(), row, row);
  if (row == 0) {
    rows_.push_front(path);
  } else {
    rows_.insert(rows_.begin() + row, path);
  }
  endInsertRows();
}

void PictureListModel::insertTop(const std::vector<Text>& rows) {
  if (rows.empty()) return;
  // Inserting 2 rows announces rows 0 to 1, and the existing rows move down by 2.
  beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.begin(), rows.begin(), rows.end());
  endInsertRows();
}

void PictureListModel::setPathAt(int index, const Text& path) {
  if (index < 0 || index >= count()) return;
  rows_[static_cast<std::size_t>(index)] = path;
  const QModelIndex changed = this->index(index, 0);
  emit dataChanged(changed, changed);
}

Text PictureListModel::pathAt(int index) const {
  if (index < 0 || index >= count()) return {};
  return rows_[static_cast<std::size_t>(index)];
}

void PictureListModel::renamePath(const Text& from, const Text& to) {
  // Every row equal to `from` is renamed, each with its own change signal; if no row matches,
  // nothing changes.
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row] != from) continue;
    rows_[row] = to;
    const QModelIndex changed = index(static_cast<int>(row), 0);
    emit dataChanged(changed, changed);
  }
}

void PictureListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int PictureListModel::rowCount(const QModelIndex& parent) const {
  // A list has no children, so any valid parent has zero rows.
  return parent.isValid() ? 0 : count();
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0 || index.row() >= count()) return {};
  // The tooltip repeats the full path, which may not fit in a narrow column.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    return toQString(rows_[static_cast<std::size_t>(index.row())]);
  }
  return {};
}

QVariant PictureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section != 0) return {};
  if (role == Qt::DisplayRole) return toQString(captions::pictureListHeader());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

}  // namespace idr

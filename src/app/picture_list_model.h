#pragma once

#include <deque>
#include <vector>

#include <QAbstractListModel>

#include "text/text.h"

namespace idr {

// The rows of the picture list: one full picture path per row, titled "图片地址". The listing
// puts every new path at the top, so the rows live in a deque where that costs constant time.
class PictureListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit PictureListModel(QObject* parent = nullptr);

  int count() const { return static_cast<int>(rows_.size()); }
  // 0 is the top; a position beyond the end appends, a negative one inserts at the top.
  void insertPath(int position, const Text& path);
  // Puts `rows` (top row first) above the rows there are.
  void insertTop(const std::vector<Text>& rows);
  // Row `index` shows `path` from now on (a file a run renamed).
  void setPathAt(int index, const Text& path);
  // Empty outside the list.
  Text pathAt(int index) const;
  std::vector<Text> paths() const { return {rows_.begin(), rows_.end()}; }
  // Every row that shows `from` shows `to` from now on (a file a run renamed).
  void renamePath(const Text& from, const Text& to);
  void clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::deque<Text> rows_;
};

}  // namespace idr

#include "app/window_placement.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

namespace idr {

void fitOntoScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  // Zero until the window manager has framed the window; the window is fitted again then.
  const QSize frame = window.frameGeometry().size() - window.geometry().size();
  const QSize outer = kOpeningOuterSize.boundedTo(room.size());
  const QSize client = (outer - frame).expandedTo(window.minimumSize());
  window.resize(client);
  const QSize framed = client + frame;
  window.move(room.x() + std::max(0, (room.width() - framed.width()) / 2),
              room.y() + std::max(0, (room.height() - framed.height()) / 2));
}

}  // namespace idr

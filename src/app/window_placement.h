#pragma once

#include <QSize>

class QWidget;

namespace idr {

// The size the window opens at, frame included, on a screen large enough.
inline constexpr QSize kOpeningOuterSize(1640, 860);

// Gives `window` its opening size, shrunk to what the screen it is on has room for (frame
// included) and centred there. Call once the window manager has framed the window.
void fitOntoScreen(QWidget& window);

}  // namespace idr

#pragma once

class QCoreApplication;

namespace idr {

// Loads Qt's own Chinese texts (buttons of the standard dialogs, context menus of edit boxes)
// into `app`, so they match the window; false when Qt's translations are not installed.
bool installQtChineseTranslations(QCoreApplication& app);

}  // namespace idr

#pragma once

#include <QString>

#include "text/text.h"

namespace idr {

// The workflows speak GB 18030 texts; Qt speaks UTF-16.
QString toQString(const Text& text);
Text fromQString(const QString& text);

// Multi-line edit boxes hold their line breaks as "\n"; the workflows write and read CR LF, as
// a Windows edit box reports them. A lone CR or LF is a line break too when shown.
QString toEditorText(const Text& text);
Text fromEditorText(const QString& text);

}  // namespace idr

/*
 * Converts between the workflows' Text and Qt's QString by way of UTF-8 bytes, and maps line
 * breaks between the edit boxes' LF and the workflows' CR LF.
 */
#include "app/text_conversion.h"

#include "text/encodings.h"

namespace idr {

QString toQString(const Text& text) {
  const Bytes utf8 = textToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Text fromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return utf8ToText(Bytes(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString toEditorText(const Text& text) {
  QString shown = toQString(text);
  // CR LF is replaced first so it becomes one LF, not two: "a\r\nb" gives "a\nb".
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

Text fromEditorText(const QString& text) {
  QString withCrLf = text;
  withCrLf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return fromQString(withCrLf);
}

}  // namespace idr

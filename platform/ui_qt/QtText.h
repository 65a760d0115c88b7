#pragma once
// Text between the framework (bytes, normally UTF-8) and Qt. A text that is not valid UTF-8 is
// read as Latin-1, so an odd byte in a resource or an instrument reply still shows as a letter.
#include <QString>

#include "platform/os/CString.h"

namespace plat {

QString ToQString(const CString& text);
CString FromQString(const QString& text);

// Multi-line edits keep "\r\n" line ends; Qt shows "\n".
QString ToQtLines(const CString& text);
CString FromQtLines(const QString& text);

}  // namespace plat

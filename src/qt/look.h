// How the core's fonts and colours look in Qt, and its single-byte texts.
//
//   qtFont      "MS Sans Serif" -> a proportional sans face, "Lucida Console"
//               -> a fixed-pitch face; the model's height is the character
//               height in pixels (QFont::setPixelSize), bold as given.
//   qtColour    an RGB colour as it is; a system colour from the palette
//               (ButtonFace -> QPalette::Button, WindowText -> WindowText).
//   fromLatin1 / latin1   the core's single-byte texts <-> QString.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "qt/core.h"

namespace qs::qt {

QFont qtFont(const Font& font);
QColor qtColour(Colour colour);

inline QString fromLatin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
// Characters beyond Latin-1 become '?': the core's texts are single bytes.
inline std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace qs::qt

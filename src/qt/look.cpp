#include "qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>

namespace qs::qt {
namespace {

// The design's faces are Windows fonts. Stand-ins, nearest in width first;
// the first one installed is taken. DejaVu Sans, the one face every Debian
// desktop has, runs about 12 % wider than MS Sans Serif, so it is narrowed
// to keep captions inside the design's boxes ("Port COM1 at baudrate 9600"
// in its 213 pixels, the register names apart).
struct Face {
    const char* family;
    int stretch;
};
constexpr Face kSansFaces[] = {{"MS Sans Serif", 100},
                               {"Microsoft Sans Serif", 100},
                               {"Tahoma", 100},
                               {"Arial", 100},
                               {"Liberation Sans", 100},
                               {"Nimbus Sans", 100},
                               {"DejaVu Sans", QFont::SemiCondensed}};
constexpr Face kMonoFaces[] = {
    {"Lucida Console", 100}, {"DejaVu Sans Mono", 100}, {"Liberation Mono", 100}, {"Noto Mono", 100}};

bool isFixedPitchName(const std::string& name) {
    return name == "Lucida Console" || name == "Courier New" || name == "Courier" || name == "Fixedsys" ||
           name == "Terminal";
}

template <std::size_t N>
QFont firstInstalled(const Face (&faces)[N], QFont::StyleHint hint) {
    const QStringList installed = QFontDatabase::families();
    QFont f;
    f.setStyleHint(hint);
    for (const Face& face : faces) {
        if (installed.contains(QLatin1String(face.family), Qt::CaseInsensitive)) {
            f.setFamily(QLatin1String(face.family));
            f.setStretch(face.stretch);
            return f;
        }
    }
    f.setFamily(
        QFontDatabase::systemFont(hint == QFont::TypeWriter ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont)
            .family());
    return f;
}

const QFont& sansBase() {
    static const QFont f = firstInstalled(kSansFaces, QFont::SansSerif);
    return f;
}

const QFont& monoBase() {
    static const QFont f = [] {
        QFont m = firstInstalled(kMonoFaces, QFont::TypeWriter);
        m.setFixedPitch(true);
        return m;
    }();
    return f;
}

}  // namespace

QFont qtFont(const Font& font) {
    QFont f = isFixedPitchName(font.name) ? monoBase() : sansBase();
    f.setPixelSize(font.pixelHeight > 0 ? font.pixelHeight : 11);
    f.setBold(font.bold);
    return f;
}

QColor qtColour(Colour colour) {
    switch (colour.system) {
        case Colour::System::ButtonFace:
            return QApplication::palette().color(QPalette::Button);
        case Colour::System::WindowText:
            return QApplication::palette().color(QPalette::WindowText);
        case Colour::System::None:
            break;
    }
    return QColor(colour.r, colour.g, colour.b);
}

}  // namespace qs::qt

#include "qt/font_warm_up.h"

#ifdef QUILLSTAR_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace qs::qt {

FontWarmUp::FontWarmUp() {
#ifdef QUILLSTAR_FONTCONFIG
    // FcInit keeps what it read as the configuration every later caller,
    // Qt's font database among them, uses.
    reader_ = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp() { wait(); }

void FontWarmUp::wait() {
    if (reader_.joinable()) reader_.join();
}

}  // namespace qs::qt

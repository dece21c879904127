#include "console/picture.h"

std::string render_picture(const ScreenModel &, const TermCaps &, int, int) { return {}; }

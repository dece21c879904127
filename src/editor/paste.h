// A paste from the terminal (bracketed paste): one action, whatever its
// length.
#pragma once

#include "console/paste.h"

// On a text row the text types as typed characters do, as far as the row
// has room (a tab or a line break a blank, other control characters
// nothing, the rest dropped). On a string row of the tab view a web tab is
// read and its columns open at the cursor's column; text that is no tab, a
// paste longer than the terminal backend keeps, and a tab that would make
// the song too long are refused with a message, the song unchanged. The
// staff view takes no tab: it says so. An empty paste (or one whose text
// is gone) does nothing.
void paste_text(const Pasted &pasted);

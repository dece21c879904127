// The key guide's table. Keep it in step with the README's key table.
#include "editor/keyguide.h"

const KeyGuideEntry KEY_GUIDE[] = {
    {"arrows", "move the cursor; Up/Down scroll at the ends"},
    {"0-9", "type a fret (1 or 2 waits for a second digit)"},
    {"Delete, Backspace", "clear a fret; on an empty cell delete the column"},
    {"Backspace", "also takes out a measure bar"},
    {"S", "insert an empty column"},
    {"Alt+M", "measure bar"},
    {"Space / 3", "staff view: add the natural / the sharp of the cursor row"},
    {"Alt+F, Alt+D", "File and Display menus"},
    {"Alt+T, Alt+P", "Tools and Preferences menus"},
    {"F5", "play from the cursor or loop the selection; [ ] tempo; a key stops"},
    {"Alt+Q", "quit"},
    {nullptr, nullptr},
};

// The selection's state.
#include "editor/selection.h"

Selection selection;

void clear_selection() { selection = Selection{}; }

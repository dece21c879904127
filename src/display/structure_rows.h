// The song's structure over its tab lines, on a page taller than 25 rows:
// a row over each line for the ending brackets ("┌1.──", "┌2."), section
// names, signs and jumps at their bars, and a row for the chord names over
// their columns. Each row is there only when the song has what it shows and
// the page still shows two lines with it; at 25 rows the page is as it
// always was.
#pragma once

// Rows over each tab line (0 to 2) as the last Print_Tab found them.
int structure_rows();
// Works them out from the song and the window as they are now; Print_Tab
// asks it first. True when they changed: the lines stand elsewhere.
bool update_structure_rows();
// Draws the rows over each tab line shown.
void draw_structure_rows();

// The editor's page, the tab and staff views, measure bars and the typing
// of lyric and 7th-line text.
#pragma once

// Page and tab view.
void Setup_Page();
void Print_Tab();
void cursor(short numb); // 0 hides the text cursor, anything else shows it
void Print_File_Name();  // fil_name on row 22, in the colours of its cells

// Measure bars.
void PutMeasure(short dis, short x, short y);
void CalMeasure(short x, short y);
void RecordMeasure();

// Text rows.
void InputLyric(short numb, short dis);
void Input_7th(short numb);

// Staff view.
void Print_Staff();
void Print_Note(short note, short line, short sharp, short col);
short Find_Sharp(short num);
void setcar();

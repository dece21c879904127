// The title picture shown at start-up: a 256-colour PCX file "title".
#pragma once

#include <cstdint>
#include <cstdio>

struct PCXHEAD {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t bits_per_pixel;
    int16_t xmin, ymin, xmax, ymax;
    int16_t hres, vres;
    uint8_t palette[48];
    uint8_t reserved;
    uint8_t colour_planes;
    int16_t bytes_per_line;
    int16_t palette_type;
    uint8_t filler[58];
};

// Shows "title" until a key is pressed; a missing or unsuitable file only
// writes a message at the text cursor.
void Get_Title();
// Everything Get_Title does once the file is open: checks, palette, drawing
// and the key. Closes `file` in every case. Lets a picture held in memory
// (fmemopen) go through the same reader.
void Show_PCX(FILE *file);
void Unpack_PCX_File();
void Read_PCX_Line(unsigned short vidoffset);

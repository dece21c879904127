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

// What reading one picture needs, from the open file to the row size; kept
// by Show_PCX for the length of one showing.
struct PcxReading {
    FILE *fp; // positioned at the image data
    PCXHEAD header;
    unsigned char palette[768];  // as read; Unpack_PCX_File scales it
    unsigned short depth, bytes; // rows, and bytes per row as stored
};

// Graphics mode, the palette, every row that fits, then the key and text
// mode again.
void Unpack_PCX_File(PcxReading &r);
// Decodes one row from r.fp into the framebuffer from `vidoffset` on.
void Read_PCX_Line(PcxReading &r, unsigned short vidoffset);

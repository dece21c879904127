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

void Get_Title();
void Unpack_PCX_File();
void Read_PCX_Line(unsigned short vidoffset);

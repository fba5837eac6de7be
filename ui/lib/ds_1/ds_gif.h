// GIF images between the shell and the client: decoding GIF87a and GIF89a
// into 8-bit colour indexes with a colour table, and encoding 8-bit images
// as GIF87a. Every read and write is bounded by the lengths given; failures
// return 0 and report nothing (the caller reports a corrupt image).
#pragma once

#include <cstdint>

// Checks the signature and the logical screen, walks to the first image and
// gives its size and the number of colours (the local table's when it has
// one, else the global table's, else 0). Result 1, or 0 for bad data.
int DsGifInfo(const unsigned char* data, long length, int* colour_count, int* width, int* height);

// Decodes the first image into PIXELS (one colour index per pixel, row
// after row, at most PIXEL_LENGTH bytes) and its colour table into COLOURS
// (0x00RRGGBB, at most COLOUR_CAPACITY entries); TRANSPARENT gets the
// transparent index or -1. OWNER is the memory id that holds the decoder's
// working memory. Result 1, or 0 for bad data or too small a capacity.
int DsDecodeGif(const unsigned char* data, long length, int owner, uint32_t* colours,
                int colour_capacity, unsigned char* pixels, long pixel_length, int* transparent);

// Writes a GIF87a of WIDTH x HEIGHT pixels with a 256-entry colour table
// filled by repeating COLOURS (COLOUR_COUNT entries, at least 1). On success
// *OUT_LENGTH becomes the bytes written; on failure it is left unchanged.
int DsEncodeGif8(const unsigned char* pixels, int colour_count, const uint32_t* colours, int width,
                 int height, unsigned char* out, long* out_length);

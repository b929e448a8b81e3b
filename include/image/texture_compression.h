#pragma once
// Texture fields: one power-of-two image as a self-checking byte block.
//
// A field is the image's 8-byte CImage::THeader, whose checksum word holds
// the CRC-32 of every byte behind it (little-endian) and whose flag bits 5..0
// name the codec, followed by the pixels in that codec. Images whose sides
// are not powers of two are stored resampled to the next powers of two.
//
// Every compress call traces its steps into "compression.log" in the working
// directory (created afresh by the first call of the process). Failures leave
// a readable text in one process-wide error string that successes never
// clear. The shared state allows one caller at a time.

#include "container/array.h"
#include "image/image.h"
#include "string/str_class.h"

namespace TextureCompression {

enum Codec : unsigned char {
    CodecRaw = 0,      // the image's bytes, bottom row first
    CodecColorMap = 1, // the image's colour-map form (square, side of at least 64)
    CodecBZ2 = 2,      // a bzip2 stream of the raw bytes
    CodecPNG = 3,      // an 8-bit PNG stream whose first row is the bottom row
    CodecBest = 62     // compress only: try 0 to 3 and keep the shortest field
};

// Makes the field of image in field and returns its length, or 0 (field then
// unchanged) when the codec cannot store the image or is unknown, or when
// the image (after resampling to power-of-two sides) is larger than
// decompress accepts.
unsigned int compress(const CImage& image, CArray<unsigned char>& field, Codec codec);

// A new image owned by the caller, or null on failure.
CImage* decompress(const unsigned char* data, unsigned int length);
CImage* decompress(const CArray<unsigned char>& field);
// Restores into image; false on failure, the image then holding the header's
// geometry (or its former one when that was refused) and undefined pixels.
// A header whose image exceeds the size limit of image/image_limits.h fails
// before anything is allocated; a colour-map payload fails unless it restores
// every pixel and ends where its code ends.
bool decompress(const unsigned char* data, unsigned int length, CImage& image);
bool decompress(const CArray<unsigned char>& field, CImage& image);

// The content type named by the field's flags; Color for fewer than 8 bytes.
CImage::ContentType extractContentType(const CArray<unsigned char>& field);

// The text of the last failure.
CString& getError();
CString& errorStr();

} // namespace TextureCompression

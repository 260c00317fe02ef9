// SPDX-License-Identifier: MIT
// Writing and reading 32×32 monochrome cursor and icon files.
#include "cursor_file.h"

namespace framegen {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

unsigned get16(std::span<const std::uint8_t> in, std::size_t at) {
    return in[at] | (in[at + 1] << 8);
}

unsigned get32(std::span<const std::uint8_t> in, std::size_t at) {
    return get16(in, at) | (get16(in, at + 2) << 16);
}

bool and_bit(Ink ink) {
    return ink == Ink::Transparent || ink == Ink::Inverted;
}
bool xor_bit(Ink ink) {
    return ink == Ink::White || ink == Ink::Inverted;
}

// One 1-bit plane, bottom row first as in any device-independent bitmap, leftmost pixel in the
// most significant bit.
void put_plane(std::vector<std::uint8_t>& out, const Canvas& picture, bool (*bit)(Ink)) {
    for (int y = kSize - 1; y >= 0; --y) {
        for (int byte = 0; byte < kSize / 8; ++byte) {
            std::uint8_t value = 0;
            for (int i = 0; i < 8; ++i) {
                if (bit(picture.at(byte * 8 + i, y))) {
                    value |= static_cast<std::uint8_t>(0x80 >> i);
                }
            }
            out.push_back(value);
        }
    }
}

std::vector<std::uint8_t> encode(const Canvas& picture, unsigned type, unsigned entry_word1,
                                 unsigned entry_word2, std::uint8_t colour_count) {
    std::vector<std::uint8_t> out;
    out.reserve(kImageFileSize);
    put16(out, 0);     // reserved
    put16(out, type);  // 1 icon, 2 cursor
    put16(out, 1);     // one image
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(colour_count);
    out.push_back(0);
    put16(out, entry_word1);  // cursor: hot spot x; icon: planes
    put16(out, entry_word2);  // cursor: hot spot y; icon: bits per pixel
    put32(out, kImageFileSize - 22);
    put32(out, 22);

    put32(out, 40);         // bitmap header size
    put32(out, kSize);      // width
    put32(out, kSize * 2);  // height of both masks together
    put16(out, 1);          // planes
    put16(out, 1);          // bits per pixel
    put32(out, 0);          // no compression
    put32(out, 2 * kSize * kSize / 8);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);

    put32(out, 0x00000000);  // colour 0: black
    put32(out, 0x00FFFFFF);  // colour 1: white

    put_plane(out, picture, xor_bit);
    put_plane(out, picture, and_bit);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode_cursor(const Canvas& picture, HotSpot hot) {
    return encode(picture, 2, static_cast<unsigned>(hot.x), static_cast<unsigned>(hot.y), 0);
}

std::vector<std::uint8_t> encode_icon(const Canvas& picture) {
    return encode(picture, 1, 1, 1, 2);
}

namespace {

// The picture of a file of the given type (2 cursor, 1 icon) as encode() writes it.
std::optional<Canvas> decode_picture(std::span<const std::uint8_t> bytes, unsigned type) {
    if (bytes.size() != kImageFileSize || get16(bytes, 0) != 0 || get16(bytes, 2) != type ||
        get16(bytes, 4) != 1 || bytes[6] != kSize || bytes[7] != kSize || get32(bytes, 18) != 22 ||
        get32(bytes, 22) != 40) {
        return std::nullopt;
    }
    Canvas picture;
    for (int y = 0; y < kSize; ++y) {
        const std::size_t row = static_cast<std::size_t>(kSize - 1 - y) * 4;
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            const bool x_on = bytes[kXorMaskOffset + row + x / 8] & bit;
            const bool a_on = bytes[kAndMaskOffset + row + x / 8] & bit;
            const Ink ink =
                a_on ? (x_on ? Ink::Inverted : Ink::Transparent) : (x_on ? Ink::White : Ink::Black);
            picture.put(x, y, ink);
        }
    }
    return picture;
}

}  // namespace

std::optional<DecodedCursor> decode_cursor(std::span<const std::uint8_t> bytes) {
    std::optional<Canvas> picture = decode_picture(bytes, 2);
    if (!picture) {
        return std::nullopt;
    }
    return DecodedCursor{*picture,
                         {static_cast<int>(get16(bytes, 10)), static_cast<int>(get16(bytes, 12))}};
}

std::optional<Canvas> decode_icon(std::span<const std::uint8_t> bytes) {
    return decode_picture(bytes, 1);
}

}  // namespace framegen

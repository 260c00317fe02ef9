// SPDX-License-Identifier: MIT
// The program's files as tests see them: the frame pictures it ships under res/frames/ and the
// settings file it keeps. Everything here is read and written byte by byte, without the help of
// the platform or the program, so that it can be held against both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavirune::test {

// A whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
// Makes the file hold exactly these bytes.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// ---------------------------------------------------------------------------------------
// Frame pictures: res/frames/<id>.cur, a cursor file of one 32x32 monochrome picture whose
// masks are stored bottom row first.

constexpr size_t kFrameFileSize = 326;
constexpr size_t kFrameHotSpotX = 10;
constexpr size_t kFrameHotSpotY = 12;
constexpr size_t kFrameXorMask = 70;
constexpr size_t kFrameAndMask = 198;

std::string FrameFilePath(int id);
// The frame file as it is stored.
std::vector<uint8_t> ReadFrameFile(int id);

// A frame picture turned top row first, as a screen shows it.
struct FramePicture {
    int hot_x = 0;
    int hot_y = 0;
    std::array<uint8_t, 128> and_mask{};
    std::array<uint8_t, 128> xor_mask{};

    bool and_bit(int x, int y) const { return (and_mask[y * 4 + x / 8] >> (7 - x % 8)) & 1; }
    bool xor_bit(int x, int y) const { return (xor_mask[y * 4 + x / 8] >> (7 - x % 8)) & 1; }
};

// The frame's hot spot and masks. A file that is missing or of another size fails the calling
// test and gives an empty picture.
FramePicture ReadFramePicture(int id);

// ---------------------------------------------------------------------------------------
// The settings file: TAVIRUNE.DAT in the Windows directory, one little-endian 16-bit word for
// each of the seven standard cursors, the catalogue row of its animation.

std::string SettingsPath(const std::string& dir);
// The words as the file holds them, two bytes each, low byte first.
std::vector<uint8_t> SettingsBytes(const std::vector<int>& words);
// Writes the words as dir's settings file: seven of them, or any other number for a file of
// the wrong length.
void WriteSettings(const std::string& dir, const std::vector<int>& words);
// dir's settings file byte for byte, or nothing when there is none.
std::optional<std::vector<uint8_t>> ReadSettings(const std::string& dir);
// The seven words of dir's settings file, read as signed, or nothing unless the file is there
// and exactly fourteen bytes long.
std::optional<std::vector<int>> ReadSettingsWords(const std::string& dir);

}  // namespace tavirune::test

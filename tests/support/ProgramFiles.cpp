// SPDX-License-Identifier: MIT
// The program's frame pictures and settings file, read and written byte by byte.
#include "tests/support/ProgramFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tavirune::test {

// Reads and writes whole files as bytes, and builds on that to decode frame pictures and to encode
// or decode the settings words. Offsets and byte order are spelled out here, independent of the
// code under test. An unreadable file gives an empty vector, which the frame reader then rejects
// by its size.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string FrameFilePath(int id) {
    return std::string(TAVIRUNE_SOURCE_DIR) + "/res/frames/" + std::to_string(id) + ".cur";
}

std::vector<uint8_t> ReadFrameFile(int id) {
    return ReadBytes(FrameFilePath(id));
}

FramePicture ReadFramePicture(int id) {
    const std::vector<uint8_t> bytes = ReadFrameFile(id);
    FramePicture f;
    EXPECT_EQ(bytes.size(), kFrameFileSize) << FrameFilePath(id);
    // EXPECT does not stop the function, so this return keeps the fixed offsets below inside the
    // data.
    if (bytes.size() != kFrameFileSize)
        return f;
    f.hot_x = bytes[kFrameHotSpotX] | (bytes[kFrameHotSpotX + 1] << 8);
    f.hot_y = bytes[kFrameHotSpotY] | (bytes[kFrameHotSpotY + 1] << 8);
    for (int row = 0; row < 32; ++row) {
        // Turns the picture the right way up: row 0 comes from offset 70 + 31 * 4 = 194 and row 31
        // from offset 70.
        std::memcpy(&f.xor_mask[row * 4], &bytes[kFrameXorMask + (31 - row) * 4], 4);
        std::memcpy(&f.and_mask[row * 4], &bytes[kFrameAndMask + (31 - row) * 4], 4);
    }
    return f;
}

std::string SettingsPath(const std::string& dir) {
    return dir + "/TAVIRUNE.DAT";
}

std::vector<uint8_t> SettingsBytes(const std::vector<int>& words) {
    std::vector<uint8_t> bytes;
    for (int w : words) {
        // Negative words work too: -1 is stored as FF FF.
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    return bytes;
}

void WriteSettings(const std::string& dir, const std::vector<int>& words) {
    WriteBytes(SettingsPath(dir), SettingsBytes(words));
}

std::optional<std::vector<uint8_t>> ReadSettings(const std::string& dir) {
    std::ifstream in(SettingsPath(dir), std::ios::binary);
    // Tells a missing file from an empty one, which gives an empty vector.
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::vector<int>> ReadSettingsWords(const std::string& dir) {
    std::optional<std::vector<uint8_t>> bytes = ReadSettings(dir);
    if (!bytes || bytes->size() != 14)
        return std::nullopt;
    std::vector<int> words;
    // The cast to int16_t restores the sign, so FF FF reads as -1 and not 65535.
    for (size_t i = 0; i < 14; i += 2)
        words.push_back(static_cast<int16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    return words;
}

}  // namespace tavirune::test

// Pictures of the tests: whole windows and screens kept as RGB PNG files
// (pixels 0xRRGGBB, rows top first), read back to compare.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

bool TestWritePng(const std::string& path, const std::vector<uint32_t>& px, int width, int height);
// False when the file is missing or not a PNG.
bool TestReadPng(const std::string& path, std::vector<uint32_t>* px, int* width, int* height);

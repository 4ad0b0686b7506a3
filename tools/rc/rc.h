// The resource compiler as a function: the rc tool and its fuzz target call
// it.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Compiles a resource source into the bytes of a module. name is the
// source's name for messages; image and data files the source names are
// read from dir (empty, or ending in "/"). Answers false with *error set to
// "NAME:LINE: message" when the source is wrong.
bool RcCompile(const std::vector<uint8_t>& source, const std::string& name, const std::string& dir,
               std::vector<uint8_t>* module, std::string* error);

#pragma once

// Test sources are compiled to CP932, so a plain literal holds CP932 bytes;
// this gives the UTF-8 bytes of a u8 literal for texts that are UTF-8.

#include <string>

std::string utf8(const char8_t* text);

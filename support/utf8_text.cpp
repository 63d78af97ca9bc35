/*
 * Copies the u8 literal's bytes, up to its terminating zero, into a string.
 */
#include "support/utf8_text.h"

std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

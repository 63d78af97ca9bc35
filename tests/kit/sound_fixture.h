#pragma once

#include <string>

// A quiet tone of the given length as an MP3 made by lame, in the test's
// temporary folder; empty when it could not be made.
std::string MakeMp3(const std::string& name, double seconds);

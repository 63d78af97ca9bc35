#pragma once

#include <optional>
#include <string>

#include "support/x_server.h"

// The picture of an SDL information box with the caption "message" and the
// text, shown by a small program of the tests in an X server of its own:
// what the client's box with that text must look like. When there is none,
// failure says why.
std::optional<Image> referenceBox(const std::string& utf8, std::string& failure);

// Presses Enter in the box, as a user who reads it and confirms.
bool dismissBox(XServer& x, WindowId box);

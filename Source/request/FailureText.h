#pragma once

#include <string>

namespace Tarvik {

// The text that X_BrantelPrice, X_BrantelImpliedVol and X_BrantelCalibrate
// show for a failure (in the cell, and as Python's ValueError): the core's
// "Err: <message> @ <file> : Line <n>" and line end become "Err: <message>",
// since the place in the sources says nothing to the user; a kit's
// "<file>(<line>) [<function>]: <message>" becomes its message. Any other text
// is kept, less a line end. X_Brantel shows the core's text whole.
std::string failureText(const char* what);

}  // namespace Tarvik

// The program's version as the About box shows it; the tools and the desktop's metadata
// print the same text.
#pragma once

#define TARNWICK_VERSION "2.0.04"

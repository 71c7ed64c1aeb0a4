// Shortening a path to fit a width on a canvas.
#pragma once
#include <string>

#include "classlib/Graphics.h"

// The path as it is when it fits maxWidth in the canvas's font; else with its leading folders
// replaced by "..." ("C:\...\css\main.css"), dropping folders from the front until it fits, down to
// "...\main.css" and at last the bare file name.
std::string MinimizeName(const std::string& fileName, TCanvas& canvas, int maxWidth);

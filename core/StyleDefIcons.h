// The picture shown beside a style definition (Windows only).
#pragma once
#include <windows.h>

#include <string>

// The shared bitmap of the definition's icon keyword (the default picture when it has none). The
// bitmap belongs to the cache: the caller never deletes it. False when the file does not exist or
// the picture cannot be loaded. Draw it transparent: its bottom-left pixel is the background.
bool GetStyleDefinitionIcon(const std::string& FileName, HBITMAP& Bitmap);
// The same for an installed definition given by its name.
HBITMAP GetStyleDefinitionIcon(const std::string& Name);

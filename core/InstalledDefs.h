// The installed style definitions: the ".def" files in the definitions folder (setting CSSDefDir),
// definition names and file names, and the picture shown beside each definition.
#pragma once
#include <string>

class TStrings;

// The file name without folder and extension.
std::string StyleDefinitionName(const std::string& FileName);
// The definitions folder + Name + ".def".
void StyleDefinitionFileName(const std::string& Name, std::string& FileName);
std::string StyleDefinitionFileName(const std::string& Name);
// The routines below that look into the folder need Windows (InstalledDefs_w32.cpp).
// Items is replaced by the names of the installed definitions (sorted; found once per run). True when
// there is at least one.
bool GetStyleDefinitionList(TStrings& Items);
bool StyleDefinitionsExist();
// The bitmap resource of an icon keyword of a definition's [definition] section.
void IconResourceName(const std::string& Icon, std::string& ResName);
std::string IconResourceName(const std::string& Icon);
// Frees the cached list, icon keywords and pictures (Windows only) (done at the end of the run; tests call it to
// start from a clean cache).
void FreeStyleDefinitionCaches();

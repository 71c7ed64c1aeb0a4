// Media queries of the preview engine: an "@media" head is judged for the screen the preview is, of
// the view's size, in the light scheme, with a fine pointer that hovers, at 96 dots per inch. A
// query the engine cannot read, or a feature it does not know, does not match (as browsers treat
// them), without error.
#pragma once
#include <string_view>

namespace preview {

struct TMediaEnvironment {
  int Width = 1024, Height = 768;  // the view, in pixels
};

// A media query list ("screen and (min-width: 769px), print"): true when one of its queries
// matches. An empty list matches.
bool MediaQueryListMatches(std::string_view queries, const TMediaEnvironment& env);

}  // namespace preview

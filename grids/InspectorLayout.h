// The inspector grid's geometry without windows: where the divider may stand, how it follows a
// resize, and what lies under a point of a row.
#pragma once

// The divider is held between minColumn and clientWidth - minColumn. A client narrower than two
// minimum columns leaves the divider at minColumn: the caption column keeps its minimum first.
int ClampDivider(int pos, int clientWidth, int minColumn);

// With automatic width the divider keeps its share of the width. A saved width of 0 (a grid in a
// hidden pane) has no share to keep: the divider stays where it is.
int ScaleDivider(int divider, int savedDivider, int savedWidth, int newWidth);

// Hit kinds of a client point: what a click there means.
enum TgxInspectorHitKind {
  ihNone = 0,      // inside, below the last row
  ihDivider = 1,   // within 2 pixels of the divider
  ihIndent = 2,
  ihButton = 3,    // the expand button of a node with children
  ihCaption = 4,   // the caption, or anywhere on a category row
  ihValue = 5,
  ihOutside = 6,
};

// One row as the hit test sees it. Indent area: (level + 1) * indent (+ 2 in the standard style);
// the expand button is its last indent pixels.
struct TgxInspectorRowGeometry {
  int Level = 0;
  bool HasChildren = false;
  bool IsCategory = false;
};

// x is the client x of a point on a row, dividerPos the divider; standardStyle adds the 2 pixels.
TgxInspectorHitKind HitTestRow(int x, const TgxInspectorRowGeometry& row, int indent, int dividerPos,
                               bool standardStyle);

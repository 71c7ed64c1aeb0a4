// Value types of the bar library: item visibility, alignment and looks, docking sides, manager
// styles and menu animations. Windowless, so the bar and item models build and test natively.
#pragma once
#include <cstdint>

enum TgxBarItemVisible : uint8_t { ivNever, ivInCustomizing, ivAlways };
enum class TgxBarItemAlign { iaLeft, iaCenter, iaRight, iaClient };
enum class TgxBarButtonStyle { bsDefault, bsChecked, bsDropDown };
enum class TgxBarPaintStyle { psStandard, psCaption, psCaptionInMenu, psCaptionGlyph };
// dsNone means floating.
enum TgxBarDockingStyle : uint8_t { dsNone, dsLeft, dsTop, dsRight, dsBottom };
using TgxBarDockingStyles = unsigned;  // bit (1 << style) per style
constexpr TgxBarDockingStyles DockingSet(TgxBarDockingStyle s) { return 1u << s; }
constexpr bool InDockingSet(TgxBarDockingStyles set, TgxBarDockingStyle s) { return (set >> s) & 1u; }
constexpr TgxBarDockingStyles dsAllStyles = 0x1F;
enum class TgxBarBorderStyle { bbsNone, bbsSingle };
enum class TgxBarManagerStyle { bmsStandard, bmsEnhanced, bmsFlat };
enum class TgxBarMenuAnimations { maNone, maRandom, maUnfold, maSlide };

// Per-link overrides of the item's look.
enum TgxBarUserDefine : uint8_t { udCaption = 1, udGlyph = 2, udPaintStyle = 4, udWidth = 8 };
using TgxBarUserDefines = uint8_t;

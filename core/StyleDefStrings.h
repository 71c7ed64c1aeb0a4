// String-table ids of the style-definition texts (resources/strings/core-styledefs.txt).
#pragma once

// Names the integer ids of the style-definition message texts in one unnamed int enum, so that
// checks of fonts, lengths, colors, value counts, action entries and value patterns can refer to
// each text by name.
enum : int {
  sdsFontNeedsFamily = 65232,
  sdsSystemFontsUnsupported = 65233,
  sdsSystemFontAlone = 65234,
  sdsNoSuchProperty = 65251,
  sdsEmptyValue = 65252,
  sdsBadLengthUnit = 65253,
  sdsLengthNeedsUnit = 65254,
  sdsInvalidValue = 65255,
  sdsNoSystemColors = 65256,
  sdsOnlyStandardColors = 65257,
  sdsNoRgbColors = 65258,
  sdsNoSubValues = 65259,
  sdsTooManyValues = 65260,
  sdsQuoteFontNames = 65261,
  sdsQuoteFontName = 65262,
  sdsFontNeedsSize = 65263,
  sdsActionFont = 65273,
  sdsActionColor = 65274,
  sdsActionURL = 65275,
  sdsActionLength = 65276,
  sdsActionPercentage = 65277,
  sdsVersionRefused = 65295,
  sdsBadValuePattern = 65296,
  // Each value is set explicitly and need not follow the others: this id is below all the rest.
  sdsValuePatternTooLarge = 61000,
};

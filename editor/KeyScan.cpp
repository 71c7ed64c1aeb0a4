// Character to key code without a keyboard layout to ask: the US layout. The Windows build asks
// the system instead (KeyScan_w32.cpp).
#include "editor/CodeTemplates.h"

#ifndef _WIN32
// Lower-case letters give the letter's key code, and capitals add 256 for Shift, so 'A' gives
// 65+256 = 321. Digits are their own codes, and the shifted characters of the digit row give the
// digit plus 256, so '!' gives 305. Punctuation gives a fixed key code, plus 256 for its shifted
// partner. Any other character gives -1.
int SMCharKeyCode(char ch) {
  const int shift = 256;
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c + shift;
  if (c >= '0' && c <= '9') return c;
  switch (c) {
    // Backspace, tab, return, escape and space are their own key codes.
    case 8: case 9: case 13: case 27: case ' ': return c;
    case ')': return '0' + shift;
    case '!': return '1' + shift;
    case '@': return '2' + shift;
    case '#': return '3' + shift;
    case '$': return '4' + shift;
    case '%': return '5' + shift;
    case '^': return '6' + shift;
    case '&': return '7' + shift;
    case '*': return '8' + shift;
    case '(': return '9' + shift;
    case ';': return 0xBA;
    case ':': return 0xBA + shift;
    case '=': return 0xBB;
    case '+': return 0xBB + shift;
    case ',': return 0xBC;
    case '<': return 0xBC + shift;
    case '-': return 0xBD;
    case '_': return 0xBD + shift;
    case '.': return 0xBE;
    case '>': return 0xBE + shift;
    case '/': return 0xBF;
    case '?': return 0xBF + shift;
    case '`': return 0xC0;
    case '~': return 0xC0 + shift;
    case '[': return 0xDB;
    case '{': return 0xDB + shift;
    case '\\': return 0xDC;
    case '|': return 0xDC + shift;
    case ']': return 0xDD;
    case '}': return 0xDD + shift;
    case '\'': return 0xDE;
    case '"': return 0xDE + shift;
    default: return -1;
  }
}
#endif

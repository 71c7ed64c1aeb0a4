// Character to key code through the keyboard layout of the user.
#include <windows.h>

#include "editor/CodeTemplates.h"

int SMCharKeyCode(char ch) {
  SHORT r = VkKeyScanA(ch);
  if (r == -1) return -1;
  int vk = r & 0xFF, shift = (r >> 8) & 0xFF;
  return vk + (shift & 1 ? 256 : 0) + (shift & 2 ? 512 : 0) + (shift & 4 ? 2048 : 0);
}

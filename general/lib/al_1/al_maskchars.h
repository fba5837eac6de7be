// The runtime's settings of number masks: the four-digit setting (when it
// is positive the letter C of a mask stands for "9999", otherwise for
// "999") and the decimal, thousands and overflow characters that the mask
// letters D and T and an overflow use (0 means none: D and T then stay
// as written and the overflow character is '!'). Process-wide; the
// program sets them from the user's company settings.
#pragma once

extern int company_four_digits;

struct NumberMaskCharacters {
  char decimal;
  char thousands;
  char overflow;
};
extern NumberMaskCharacters number_mask_characters;

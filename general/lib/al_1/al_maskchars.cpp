// The runtime's number-mask settings (see al_maskchars.h).
#include "al_maskchars.h"

int company_four_digits = 0;
NumberMaskCharacters number_mask_characters = {0, 0, 0};

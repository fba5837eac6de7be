// The select registry's wait, for the platform's file.
#pragma once

#include "al_selct.h"

AlSelectRegistry* sel_registry_mut();
// Copies a registered set into its result set.
void sel_copy_set(AlSocketSet* to, const AlSocketSet* from);

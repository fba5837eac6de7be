// The vocabulary tables themselves, for the lookups and their tests.
#pragma once

#include "ds_vocab.h"

namespace ds_vocab {

extern const DsNameRow kMessageTypes[43];
extern const DsNameRow kObjectTypes[66];
extern const DsAttributeRow kAttributeTypes[368];
extern const DsNameRow kEventTypes[38];
extern const DsEventMaskRow kEventMasks[38];
extern const DsNameRow kSignals[11];
extern const DsNameRow kGraphicPartTypes[13];

// The check of one table: 1 when row i holds id i for every row, else a
// report "Internal error\n" under CHECK_NAME and 0.
int check_rows(const DsNameRow* rows, int count, const char* check_name);
int check_rows(const DsAttributeRow* rows, int count, const char* check_name);
int check_rows(const DsEventMaskRow* rows, int count, const char* check_name);

}  // namespace ds_vocab

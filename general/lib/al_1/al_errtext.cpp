#include "al_errtext.h"

#include <cerrno>

AlErrorKeeper::AlErrorKeeper() : errno_(errno), last_error_(al_get_last_error()) {}

AlErrorKeeper::~AlErrorKeeper() { restore(); }

void AlErrorKeeper::restore() const {
  al_set_last_error(last_error_);
  errno = errno_;
}

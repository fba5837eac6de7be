// The target operations before the remote commands and the file transfer
// exist: nothing reaches the target.
#include "qap_target.h"

namespace qap::target {

int file_exists(QapData*, const std::string&) { return -1; }
bool create_empty(QapData*, const std::string&) { return false; }
bool remove(QapData*, const std::string&) { return false; }
bool upload_ascii(QapData*, const std::string&, const std::string&, const std::string&, int) {
  return false;
}
bool download_ascii(QapData*, const std::string&, const std::string&) { return false; }

}  // namespace qap::target

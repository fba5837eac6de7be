// File identity keys from the device (as the volume serial number) and the
// inode (as the file index, low and high 32 bits).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "al_system.h"

namespace {

struct Identity {
  uint32_t serial;
  uint32_t index_low;
  uint32_t index_high;
};

bool file_identity(const char* file_name, Identity* id) {
  int fd = open(file_name, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  int rc = fstat(fd, &st);
  close(fd);
  if (rc != 0) return false;
  uint64_t inode = static_cast<uint64_t>(st.st_ino);
  id->serial = static_cast<uint32_t>(st.st_dev);
  id->index_low = static_cast<uint32_t>(inode);
  id->index_high = static_cast<uint32_t>(inode >> 32);
  return true;
}

}  // namespace

int32_t file_key32(const char* file_name) {
  Identity id;
  if (!file_identity(file_name, &id)) return -1;
  uint32_t serial = id.serial & 0xFF;
  uint32_t index = (id.index_low ^ id.index_high) & 0xFFFF;
  return static_cast<int32_t>(((serial + 256) << 16) | index);
}

int64_t file_key64(const char* file_name, int version) {
  Identity id;
  if (!file_identity(file_name, &id)) return -1;
  uint64_t high = (id.index_high ^ id.serial) & 0xFFFFFF;
  uint64_t key = (static_cast<uint64_t>(version & 0xFF) << 56) | (high << 32) | id.index_low;
  return static_cast<int64_t>(key);
}

// Tree data and command lists from the server: random steps of merging and
// commands never read past the data, and after each step the model's own
// shape agrees with the mirror of the native tree that only saw the sink's
// calls, and every item the model holds is reachable there.
//
// Input: steps of a kind byte, a 16-bit length and that many bytes. An even
// kind merges the bytes as tree data; an odd kind applies them as 32-bit
// values of a command list (mode 1 when bit 1 of the kind is set).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ts_tree_mirror.h"
#include "ts_treedata.h"

namespace {
std::size_t reachable(const TsTreeMirror& mirror) {
  std::size_t n = 0;
  std::vector<const TsTreeMirror::Node*> stack(mirror.top.begin(), mirror.top.end());
  while (!stack.empty()) {
    const TsTreeMirror::Node* node = stack.back();
    stack.pop_back();
    ++n;
    stack.insert(stack.end(), node->children.begin(), node->children.end());
  }
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TsTreeModel model;
  TsTreeMirror mirror;
  std::size_t pos = 0;
  while (size - pos >= 3) {
    const std::uint8_t kind = data[pos];
    std::size_t length = static_cast<std::size_t>(data[pos + 1] << 8 | data[pos + 2]);
    pos += 3;
    if (length > size - pos) length = size - pos;
    if (kind % 2 == 0) {
      // An exact-size copy, so that a read past the end is caught.
      std::vector<unsigned char> blob(data + pos, data + pos + length);
      model.merge(blob.empty() ? nullptr : blob.data(), blob.size(), &mirror);
    } else {
      std::vector<std::int32_t> values(length / 4);
      if (!values.empty()) std::memcpy(values.data(), data + pos, values.size() * 4);
      model.applyCommands(values.data(), values.size(), (kind & 2) ? 1 : 0, &mirror);
    }
    pos += length;
    if (mirror.shape() != tsTreeModelShape(model)) __builtin_trap();
    if (reachable(mirror) != model.size()) __builtin_trap();
    if (model.pendingRefresh && model.find(model.pendingRefresh->id) != model.pendingRefresh)
      __builtin_trap();
  }
  return 0;
}

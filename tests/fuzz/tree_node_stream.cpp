// The tree list's stored "Data" over any bytes: a damaged or short stream is the reader's error and
// leaves the tree empty; a tree that was read is written back as a stream that reads to the same tree
// (an empty tree stores nothing).
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "grids/TreeNodeStream.h"
#include "tests/grids/TreeTestModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TestTree tree;
  try {
    ReadTreeListData(tree, bytes);
  } catch (const Exception&) {
    FUZZ_CHECK(tree.Count() == 0);
    return 0;
  }
  const std::string written = WriteTreeListData(tree);
  if (written.empty()) {  // an empty tree stores no data at all
    FUZZ_CHECK(tree.Count() == 0);
    return 0;
  }
  TestTree again;
  ReadTreeListData(again, written);
  FUZZ_CHECK(WriteTreeListData(again) == written);
  return 0;
}

// Every kernel of the image kernel lists, by name, with the parts of its name.
#pragma once

#include <string>
#include <vector>

namespace zt {

// Which signature a kernel has.
enum class KernelSig {
  Row,        // twelve words, with the accepted region
  RowNoClip,  // eight words: ..., width, xLast, yLast
  RowNN,      // six words
  RowNNClip,  // ten words
  Whole,      // sixteen words, a whole destination region
};

struct KernelEntry {
  std::string name;  // q4_ownpi_<stem>_<kind>_<type>_<layout>
  KernelSig sig;
  std::string stem, kind, type, layout;
  void (*fn)();  // cast back by sig and type
};

const std::vector<KernelEntry>& kernelRegistry();
const KernelEntry* findKernel(const std::string& name);

}  // namespace zt

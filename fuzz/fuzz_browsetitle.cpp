// The browser's title file reader: any bytes, as a title file of its own, as
// the title lump of an archive and as a whole archive, give a title and a
// caption of at most 38 characters; the archive read ends and never reads
// past the lump.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "browser/browselist.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string title, caption;
  parsebrowsetitle(std::span<const uint8_t>(data, size), title, caption);
  if (title.size() > BROWSETITLEMAX || caption.size() > BROWSETITLEMAX) std::abort();

  const std::string& dir = scratchfolder();
  std::vector<uint8_t> bytes(data, data + size);
  // The bytes as a whole archive (a damaged one, mostly).
  writewholefile(dir + "game.rpg", bytes);
  std::string t2, c2;
  readgametitle(dir + "game.rpg", false, t2, c2);
  if (t2.size() > BROWSETITLEMAX || c2.size() > BROWSETITLEMAX) std::abort();
  // The bytes as the title lump of an archive: the same texts as the file.
  std::vector<uint8_t> arch = {'b', 'r', 'o', 'w', 's', 'e', '.', 't', 'x', 't', 0};
  uint8_t sz[4];
  encodelumpsize(static_cast<uint32_t>(size), sz);
  arch.insert(arch.end(), sz, sz + 4);
  arch.insert(arch.end(), bytes.begin(), bytes.end());
  writewholefile(dir + "lump.rpg", arch);
  if (!readgametitle(dir + "lump.rpg", false, t2, c2)) std::abort();
  if (t2 != title || c2 != caption) std::abort();
  return 0;
}

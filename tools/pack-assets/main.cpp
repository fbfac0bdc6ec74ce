// pack-assets OUT FOLDER...
// Packs the files of the folders (later ones win on equal paths) into the asset bundle blob OUT.
// Leaves OUT untouched when nothing changed, so the executable is not relinked.
#include <iostream>
#include <thread>

#include "packer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: pack-assets OUT FOLDER...\n";
    return 2;
  }
  std::vector<std::filesystem::path> folders(argv + 2, argv + argc);
  try {
    auto stats = halovarde::pack::PackFolders(folders, argv[1], std::thread::hardware_concurrency());
    std::cout << "asset bundle: " << stats.entries << " entries, " << stats.compressed_now
              << " compressed" << (stats.written ? "" : ", unchanged") << "\n";
  } catch (const std::exception& e) {
    std::cerr << "pack-assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

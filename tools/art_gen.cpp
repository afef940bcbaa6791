// vx_art_gen --out DIR [--sources ROOT]
//                          draws every picture of the game into DIR (DIR/CarTextures/1.png ...),
//                          with every "UI/..." path the game's sources under ROOT name
// vx_art_gen --sheet FILE  writes one contact sheet of the 88 cars with their labels
// vx_art_gen --list        prints every resource path it draws
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tools/art.h"

namespace {

namespace fs = std::filesystem;

// Both car sizes have the same 3 to 2 shape (240 by 160 and 420 by 280), so DrawCar fills them in
// the same proportions. Sheet also relies on the smaller size fitting its cells.
constexpr int kCarW = 240;
constexpr int kCarH = 160;
constexpr int kModelW = 420;
constexpr int kModelH = 280;

// Saves under a temporary name in the target's own folder and then renames, so a failed or
// broken-off write never leaves half a PNG under the final name. The rename replaces an older
// picture of that name.
bool Write(cairo_surface_t* s, const fs::path& file) {
  std::error_code ec;
  // The error is not looked at here, because a folder that could not be made shows up at once as a
  // failed PNG write below.
  fs::create_directories(file.parent_path(), ec);
  const fs::path tmp = file.string() + ".tmp";
  if (cairo_surface_write_to_png(s, tmp.string().c_str()) != CAIRO_STATUS_SUCCESS) {
    std::cerr << "vx_art_gen: cannot write " << file << "\n";
    return false;
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    std::cerr << "vx_art_gen: cannot write " << file << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

// Runs draw on a fresh canvas measured in pixels from the top left. A new ARGB surface starts
// fully transparent, so what draw leaves untouched stays see-through in the PNG. The surface is
// released whether or not the write succeeds.
bool Picture(const fs::path& file, int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  draw(cr);
  cairo_destroy(cr);
  const bool ok = Write(s, file);
  cairo_surface_destroy(s);
  return ok;
}

// Puts the catalogue first and adds a path from the sources only if the catalogue lacks it, so a
// listed size beats a guessed one. "UI/IconWheel" stays 150 by 150, where the word "wheel" would
// have made Guess say 820 by 820.
std::vector<art::Entry> AllUi(const std::string& sources) {
  std::vector<art::Entry> all = art::UiCatalog();
  std::set<std::string> known;
  for (const auto& e : all) known.insert(e.path);
  for (const auto& e : art::SourcePaths(sources)) {
    if (known.insert(e.path).second) all.push_back(e);
  }
  return all;
}

// A picture that fails is counted and the run goes on, so one bad file does not hold back the
// rest. One failure is enough for exit code 1.
int Out(const fs::path& dir, const std::string& sources) {
  int failures = 0;
  for (int level = 0; level < 88; ++level) {
    // Levels count from 0 in DrawCar but from 1 in file names: level 0 becomes 1.png and level 87
    // becomes 88.png.
    const std::string name = std::to_string(level + 1);
    if (!Picture(dir / "CarTextures" / (name + ".png"), kCarW, kCarH,
                 [&](cairo_t* cr) { art::DrawCar(cr, level, kCarW, kCarH); })) {
      ++failures;
    }
    if (!Picture(dir / "CarModel" / (name + ".png"), kModelW, kModelH,
                 [&](cairo_t* cr) { art::DrawCar(cr, level, kModelW, kModelH); })) {
      ++failures;
    }
  }
  for (const art::Entry& e : AllUi(sources)) {
    if (!Picture(dir / (e.path + ".png"), e.width, e.height,
                 [&](cairo_t* cr) { art::DrawUi(cr, e.path, e.width, e.height); })) {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

int Sheet(const fs::path& file) {
  constexpr int cols = 8;
  // Columns times rows must cover the 88 cars: 8 times 11 is exactly 88. The sheet comes to 2080
  // by 2380 pixels, heading included.
  constexpr int rows = 11;
  constexpr int cellW = 260;
  constexpr int cellH = 210;
  constexpr int head = 70;
  return Picture(file, cols * cellW, rows * cellH + head,
                 [&](cairo_t* cr) {
                   cairo_set_source_rgb(cr, 0.93, 0.94, 0.96);
                   cairo_paint(cr);
                   art::CenteredText(cr, "Velotrix: the 88 cars (level, family)",
                                     cols * cellW / 2.0, head / 2.0, 30, true,
                                     art::Rgb{0.15, 0.15, 0.2}, art::Rgb{}, 0);
                   for (int level = 0; level < 88; ++level) {
                     // Fills row by row. Level 13 gives column 5 and row 1, so its cell starts at
                     // x 1300 and y 280.
                     const int c = level % cols;
                     const int r = level / cols;
                     const double x = c * cellW;
                     const double y = head + r * cellH;
                     art::RoundedRect(cr, x + 6, y + 6, cellW - 12, cellH - 12, 14);
                     cairo_set_source_rgb(cr, 1, 1, 1);
                     cairo_fill(cr);
                     cairo_save(cr);
                     // DrawCar draws from the origin, so the origin is moved into the cell. The
                     // save and restore around it keep the shift from adding up over the cells.
                     cairo_translate(cr, x + 10, y + 14);
                     art::DrawCar(cr, level, kCarW, kCarH);
                     cairo_restore(cr);
                     art::CenteredText(cr, std::to_string(level + 1) + "  " + art::CarLook(level),
                                       x + cellW / 2.0, y + cellH - 24, 18, true,
                                       art::Rgb{0.1, 0.1, 0.15}, art::Rgb{}, 0);
                   }
                 })
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--out") == 0) {
    // ROOT is taken only from a command line of exactly five arguments, the program's name
    // included. Otherwise it stays empty and AllUi gives the catalogue alone.
    const std::string sources = argc == 5 && std::strcmp(argv[3], "--sources") == 0 ? argv[4] : "";
    return Out(argv[2], sources);
  }
  if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0) {
    const int rc = Sheet(argv[2]);
    if (rc == 0) std::cout << argv[2] << "\n";
    return rc;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    // The names match the files that Out writes, without the folder and the .png ending. Nothing
    // is drawn for a listing.
    for (int i = 1; i <= 88; ++i) std::cout << "CarTextures/" << i << "\nCarModel/" << i << "\n";
    for (const art::Entry& e : AllUi(argc == 4 ? argv[3] : "")) std::cout << e.path << "\n";
    return 0;
  }
  std::cerr
      << "usage: vx_art_gen --out DIR [--sources ROOT] | --sheet FILE | --list [--sources ROOT]\n";
  return 2;
}

// The build-time art generator: draws the picture behind every resource path the game uses.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace art {

struct Rgb {
  double r = 1, g = 1, b = 1;
};

Rgb Hsl(double hueDegrees, double saturation, double lightness);
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Lighter(Rgb c, double amount);
Rgb Darker(Rgb c, double amount);
void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points);
// Centred text in the DejaVu Sans face.
void CenteredText(cairo_t* cr, const std::string& text, double cx, double cy, double size,
                  bool bold, Rgb fill, Rgb outline, double outlineWidth);

// Draws car `level` (0..87) facing right in a box of w x h pixels at the origin.
void DrawCar(cairo_t* cr, int level, double w, double h);
// A short description of the car's look, for the contact sheet.
std::string CarLook(int level);

// Draws the picture of a non-car resource path (chosen by the words of its name).
void DrawUi(cairo_t* cr, const std::string& path, int w, int h);

struct Entry {
  std::string path;  // resource path, e.g. "UI/BuyBtn"
  int width;
  int height;
};

// Every picture path besides the cars and their road models that the headers list with its
// size.
std::vector<Entry> UiCatalog();
// Every "UI/..." path written in the game's sources below `root`, with a size guessed from its
// name (a path new to the code gets a fitting picture without a change here).
std::vector<Entry> SourcePaths(const std::string& root);
// Every sound path ("Sounds/..."), and whether it is a music loop.
struct SoundEntry {
  std::string path;
  bool music;
};
std::vector<SoundEntry> SoundCatalog();

}  // namespace art

// Pictures of everything but the cars, chosen by the words of the resource path's last part
// ("BuyBtnGreen" is a green button, "IconWheel" an icon with a wheel, "AreaBg3" the third
// area's background, ...), so that a new path gets a fitting picture without new code.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/art.h"

namespace art {

// Hue is in degrees and may lie outside 0 to 360, since the double fmod wraps it: -20 becomes 340.
// Saturation and lightness are expected in 0 to 1. The inner function gives one channel, and the
// three channels read the same curve a third of a turn apart. For h 0, s 1, l 0.5 it has q 1 and p
// 0, which gives red 1, green 0 and blue 0.
Rgb Hsl(double h, double s, double l) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 360.0;
  auto f = [&](double t) {
    // Brings the shifted hue back into 0 to 1, because adding or taking away a third can leave
    // that range at either end.
    t = t - std::floor(t);
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  return Rgb{f(h + 1.0 / 3), f(h), f(h - 1.0 / 3)};
}

// Goes from a at t 0 to b at t 1. Nothing is clamped, so t has to stay in that range for a valid
// colour. Lighter by 0.35 turns a channel of 0.30 into 0.30 + 0.70 * 0.35, or 0.545.
Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Lighter(Rgb c, double t) {
  return Mix(c, Rgb{1, 1, 1}, t);
}
Rgb Darker(Rgb c, double t) {
  return Mix(c, Rgb{0, 0, 0}, t);
}
// The colour stays the context's source until another is set. Some drawings below use that and
// fill or stroke several shapes after one call.
void SetColor(cairo_t* cr, Rgb c, double a) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// Only adds the outline to the current path, and the caller decides whether to fill or stroke it.
// The arcs run clockwise on screen, because y grows downwards, and Cairo joins them with the
// straight sides.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is capped at half the shorter side, so a caller may ask for more than fits. A
  // radius of h / 2 on a wide shape gives a pill with round ends.
  r = std::min({r, w / 2, h / 2});
  // Starts a fresh piece of path. Without it Cairo would draw a line from the last point to the
  // first arc, which would show where several rectangles are gathered in one path, as in Hand.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
  for (int i = 0; i < points * 2; ++i) {
    // Starts straight up and steps half a point at a time, taking the outer and inner radius in
    // turn. Four points make eight corners, 45 degrees apart.
    const double a = -M_PI / 2 + M_PI * i / points;
    const double r = i % 2 == 0 ? outer : inner;
    if (i == 0) {
      cairo_move_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
    } else {
      cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
    }
  }
  cairo_close_path(cr);
}

// Turns the text into a path, so that it can be stroked and filled like any shape. The caller must
// have no unfinished path, as that would be painted along with the letters. With an outlineWidth
// of 0 the outline colour is not used.
void CenteredText(cairo_t* cr, const std::string& text, double cx, double cy, double size,
                  bool bold, Rgb fill, Rgb outline, double outlineWidth) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Centres the visible ink, not the advance width, and so takes the bearings off too. Ink 40 wide
  // with an x bearing of 2 around cx 100 starts the pen at 78, which puts the ink from 80 to 120.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text.c_str());
  if (outlineWidth > 0) {
    SetColor(cr, outline);
    cairo_set_line_width(cr, outlineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The stroke goes first and keeps the path for the fill. The fill then covers the inner half
    // of the stroke, so about half of outlineWidth remains visible and the letters keep their full
    // weight.
    cairo_stroke_preserve(cr);
  }
  SetColor(cr, fill);
  cairo_fill(cr);
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Finds the word anywhere in s, also inside a longer word, and minds upper and lower case. Callers
// pass a name that Lower has already been through. Because words can overlap like this, the order
// of the tests in Glyph and DrawUi decides the picture.
bool Has(const std::string& s, const char* word) {
  return s.find(word) != std::string::npos;
}

// Walks back over the digits at the end: "areabg3" gives 3, and a name without a final digit gives
// 0. The number must fit an int, or stoi throws.
int TrailingNumber(const std::string& s) {
  std::size_t i = s.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
  return i < s.size() ? std::stoi(s.substr(i)) : 0;
}

// The order of the tests decides when a name holds two colours, not their order in the name:
// "redgreen" comes out green. The fallback is returned untouched, which lets a caller pass an
// impossible colour to learn that no word matched.
Rgb ColourWord(const std::string& n, Rgb fallback) {
  if (Has(n, "green")) return Rgb{0.30, 0.78, 0.30};
  if (Has(n, "yellow")) return Rgb{0.98, 0.76, 0.15};
  if (Has(n, "orange")) return Rgb{0.98, 0.55, 0.15};
  if (Has(n, "blue")) return Rgb{0.22, 0.55, 0.95};
  if (Has(n, "red")) return Rgb{0.90, 0.22, 0.22};
  if (Has(n, "purple")) return Rgb{0.60, 0.35, 0.90};
  if (Has(n, "grey") || Has(n, "gray") || Has(n, "disabled")) return Rgb{0.62, 0.63, 0.66};
  return fallback;
}

// Builds a raised look from three layers, painted from the back to the front. With h 100 the dark
// base covers 6 to 100 and the face 0 to 90, which leaves a dark lip of 10 along the bottom.
// Anything centred on the face therefore belongs at 0.45 of the height, not at half.
void Glossy(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c) {
  RoundedRect(cr, x, y + h * 0.06, w, h * 0.94, r);
  SetColor(cr, Darker(c, 0.45));
  cairo_fill(cr);
  RoundedRect(cr, x, y, w, h * 0.9, r);
  // The gradient is measured in the same coordinates as the shape, so it has to start at y and end
  // where the face ends.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h * 0.9);
  const Rgb t = Lighter(c, 0.35);
  cairo_pattern_add_color_stop_rgb(g, 0, t.r, t.g, t.b);
  cairo_pattern_add_color_stop_rgb(g, 1, c.r, c.g, c.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  // The context holds its own reference to its source, so giving up ours here is right and keeps
  // the pattern from leaking.
  cairo_pattern_destroy(g);
  RoundedRect(cr, x + w * 0.06, y + h * 0.08, w * 0.88, h * 0.32, r * 0.7);
  SetColor(cr, Rgb{1, 1, 1}, 0.28);
  cairo_fill(cr);
}

// The darker disc, set 0.08 r lower, shows as the coin's thickness. The coin thus reaches 1.08 r
// below its centre. DrawUi's radius of 0.45 times the shorter side still fits, as 0.45 * 1.08 is
// 0.486, just under half.
void Coin(cairo_t* cr, double cx, double cy, double r) {
  cairo_arc(cr, cx, cy + r * 0.08, r, 0, 2 * M_PI);
  SetColor(cr, Rgb{0.70, 0.45, 0.05});
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.68, 0.10);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_arc(cr, cx, cy, r * 0.74, 0, 2 * M_PI);
  SetColor(cr, Rgb{0.85, 0.55, 0.05});
  cairo_set_line_width(cr, r * 0.08);
  cairo_stroke(cr);
  CenteredText(cr, "$", cx, cy, r * 1.1, true, Rgb{0.85, 0.52, 0.02}, Rgb{1, 0.9, 0.5}, 0);
}

void GoldBar(cairo_t* cr, double x, double y, double w, double h) {
  cairo_move_to(cr, x + w * 0.18, y);
  cairo_line_to(cr, x + w * 0.82, y);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.50);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.88, 0.60, 0.08);
  cairo_set_source(cr, g);
  // Keeps the outline for the stroke that follows, so the edge lies exactly on the filled shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  SetColor(cr, Rgb{0.6, 0.38, 0.0});
  // The lower limit of one unit keeps the edge visible on very small bars.
  cairo_set_line_width(cr, std::max(1.0, h * 0.06));
  cairo_stroke(cr);
  cairo_move_to(cr, x + w * 0.24, y + h * 0.2);
  cairo_line_to(cr, x + w * 0.5, y + h * 0.2);
  SetColor(cr, Rgb{1, 1, 1}, 0.7);
  cairo_set_line_width(cr, std::max(1.0, h * 0.08));
  cairo_stroke(cr);
}

// Here w and h are the size of the whole picture, and the box is placed inside it by fractions.
// The body covers 0.36 to 0.92 of the height, and the space above is for the lid and bow. The
// order of painting matters: the ribbon must lie over both body and lid, and the knot over the two
// loops.
void GiftBox(cairo_t* cr, double w, double h, Rgb box, Rgb ribbon, bool question) {
  const double bx = w * 0.14;
  const double by = h * 0.36;
  const double bw = w * 0.72;
  const double bh = h * 0.56;
  Glossy(cr, bx, by, bw, bh, w * 0.05, box);
  RoundedRect(cr, bx - w * 0.04, by - h * 0.1, bw + w * 0.08, h * 0.16, w * 0.04);
  SetColor(cr, Lighter(box, 0.15));
  cairo_fill(cr);
  SetColor(cr, ribbon);
  cairo_rectangle(cr, w * 0.44, by - h * 0.1, w * 0.12, bh + h * 0.1);
  cairo_fill(cr);
  // Bow.
  for (int side = -1; side <= 1; side += 2) {
    cairo_save(cr);
    cairo_translate(cr, w * 0.5 + side * w * 0.12, by - h * 0.16);
    cairo_scale(cr, w * 0.13, h * 0.09);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The scale makes an ellipse of a unit circle. Points are converted as they are added, so the
    // path keeps its shape when the scale is undone before the fill.
    cairo_restore(cr);
    SetColor(cr, ribbon);
    cairo_fill(cr);
  }
  cairo_arc(cr, w * 0.5, by - h * 0.14, w * 0.05, 0, 2 * M_PI);
  SetColor(cr, Darker(ribbon, 0.2));
  cairo_fill(cr);
  if (question) {
    CenteredText(cr, "?", w * 0.5, by + bh * 0.5, h * 0.34, true, Rgb{1, 0.95, 0.6},
                 Rgb{0.5, 0.05, 0.05}, h * 0.03);
  }
}

void Background(cairo_t* cr, int w, int h, int area, bool outskirts) {
  // Steps the hue by 37 degrees per area so that neighbouring areas look different: area 3 gives
  // 311, and area 5 gives 385, which wraps to 25. The outskirts stay at a green 110 whatever the
  // area.
  const double hue = outskirts ? 110 : std::fmod(200 + area * 37.0, 360.0);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  const Rgb top = Hsl(hue, 0.55, 0.72);
  const Rgb bottom = Hsl(hue + 20, 0.45, 0.88);
  cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // Skyline or hills.
  unsigned seed = static_cast<unsigned>(area * 7919 + 17);
  // A small generator seeded from the area alone, so a program draws the same area alike on each
  // run. It yields 0 to 1, and the overflow of the unsigned product is well defined and intended.
  // Adding or removing a call changes what is drawn after it.
  auto rnd = [&]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) & 0x7FFF) / 32767.0;
  };
  const double base = h * 0.42;
  if (outskirts) {
    for (int layer = 0; layer < 3; ++layer) {
      SetColor(cr, Hsl(110 + layer * 10, 0.4, 0.45 + layer * 0.1));
      cairo_move_to(cr, 0, h);
      // The step is a whole number of pixels. For w 1080 it is 90, which gives thirteen points
      // from 0 to 1080 and so meets the right edge exactly.
      for (int x = 0; x <= w; x += w / 12) {
        cairo_line_to(cr, x, base + layer * 60 - rnd() * 120);
      }
      cairo_line_to(cr, w, h);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  } else {
    // The loop header has no step, because x moves on by the width of the building just drawn plus
    // a gap of 4. For w 1080 a building is about 86 to 194 wide.
    for (double x = 0; x < w;) {
      const double bw = w * (0.08 + rnd() * 0.1);
      const double bh = h * (0.08 + rnd() * 0.22);
      SetColor(cr, Hsl(hue + rnd() * 40 - 20, 0.25, 0.35 + rnd() * 0.25));
      // The rectangle runs on far below the horizon, so no gap can show under a building. The
      // ground painted later covers what hangs below base.
      cairo_rectangle(cr, x, base - bh, bw, bh + h);
      cairo_fill(cr);
      SetColor(cr, Rgb{1.0, 0.95, 0.7}, 0.7);
      // Windows are 10 by 14 on a grid of 22 by 26. The limit of x + bw - 14 keeps a window's
      // right side at least 4 inside the wall. About six in ten places get a window, and they are
      // gathered in one path and filled together in one colour.
      for (double wy = base - bh + 12; wy < base - 10; wy += 26) {
        for (double wx = x + 8; wx < x + bw - 14; wx += 22) {
          if (rnd() < 0.6) cairo_rectangle(cr, wx, wy, 10, 14);
        }
      }
      cairo_fill(cr);
      x += bw + 4;
    }
  }
  // Ground.
  SetColor(cr, Hsl(hue + 40, 0.25, 0.55));
  // Has to come last, since it cuts the hills or buildings off at the horizon, 0.42 of the way
  // down.
  cairo_rectangle(cr, 0, base, w, h - base);
  cairo_fill(cr);
}

void Road(cairo_t* cr, int w, int h) {
  SetColor(cr, Rgb{0.25, 0.26, 0.29});
  cairo_paint(cr);
  SetColor(cr, Rgb{0.85, 0.85, 0.8});
  cairo_rectangle(cr, 0, h * 0.04, w, h * 0.04);
  cairo_rectangle(cr, 0, h * 0.92, w, h * 0.04);
  cairo_fill(cr);
  SetColor(cr, Rgb{1.0, 0.85, 0.2});
  // Eight dashes, each as long as the gap between them. For w 1080 the period is 135 and the first
  // dash runs from 33.75 to 101.25. That leaves half a gap at both ends, so two copies side by
  // side continue the pattern without a break.
  for (double x = 0; x < w; x += w / 8.0)
    cairo_rectangle(cr, x + w / 32.0, h * 0.48, w / 16.0, h * 0.05);
  cairo_fill(cr);
}

void Hand(cairo_t* cr, int w, int h) {
  // The hand is laid out on a grid of 100 by 100 and scaled by the shorter side. In a picture that
  // is not square it sits at the top left and is not centred.
  const double s = std::min(w, h) / 100.0;
  cairo_save(cr);
  cairo_scale(cr, s, s);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A pointing hand: the index finger up, three curled fingers, the thumb, a cuff.
  cairo_new_path(cr);
  RoundedRect(cr, 34, 4, 17, 56, 8.5);   // index finger
  RoundedRect(cr, 49, 34, 15, 28, 7.5);  // middle
  RoundedRect(cr, 62, 38, 14, 26, 7);    // ring
  RoundedRect(cr, 74, 43, 12, 22, 6);    // little
  RoundedRect(cr, 30, 46, 56, 38, 14);   // palm
  // The thumb runs the same way round as the rounded rectangles, which the fill rule below depends
  // on.
  cairo_move_to(cr, 34, 64);             // thumb
  cairo_curve_to(cr, 22, 60, 12, 52, 16, 46);
  cairo_curve_to(cr, 20, 40, 30, 48, 38, 54);
  cairo_close_path(cr);
  cairo_pattern_t* skin = cairo_pattern_create_linear(0, 0, 100, 0);
  cairo_pattern_add_color_stop_rgb(skin, 0, 1.0, 0.90, 0.78);
  cairo_pattern_add_color_stop_rgb(skin, 1, 0.96, 0.78, 0.62);
  // The outline first, the skin over it: only the hand's outer edge keeps a line.
  SetColor(cr, Rgb{0.45, 0.28, 0.18});
  // The skin covers the inner half of this stroke, so a line of 2.5 grid units remains around the
  // hand.
  cairo_set_line_width(cr, 5);
  cairo_stroke_preserve(cr);
  cairo_set_source(cr, skin);
  // The fingers and palm overlap in one path. With the winding rule the overlaps are filled,
  // whereas the even-odd rule would leave holes in them.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_pattern_destroy(skin);
  // The creases between the curled fingers.
  SetColor(cr, Rgb{0.75, 0.5, 0.38});
  cairo_set_line_width(cr, 1.5);
  // The three places lie where neighbouring fingers overlap, for example 63 between the middle
  // finger ending at 64 and the ring finger starting at 62.
  for (double x : {50.5, 63.0, 75.0}) {
    cairo_move_to(cr, x, 44);
    cairo_line_to(cr, x, 58);
  }
  cairo_stroke(cr);
  // The nail.
  RoundedRect(cr, 37.5, 7, 10, 10, 4);
  SetColor(cr, Rgb{1.0, 0.95, 0.92});
  cairo_fill(cr);
  // The cuff.
  RoundedRect(cr, 34, 82, 48, 14, 5);
  SetColor(cr, Rgb{0.25, 0.55, 0.95});
  cairo_fill_preserve(cr);
  SetColor(cr, Rgb{0.1, 0.3, 0.6});
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Undoes the scale, and with it the line and fill settings made since the save, so the caller's
  // context is as before.
  cairo_restore(cr);
}

// Fits the largest wheel into the box from the origin to w by h, centred, with a small margin. A
// caller that wants it elsewhere moves the origin first, as Glyph does.
void WheelOfLuck(cairo_t* cr, int w, int h) {
  const double cx = w / 2.0;
  const double cy = h / 2.0;
  const double r = std::min(w, h) * 0.47;
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetColor(cr, Rgb{0.75, 0.18, 0.12});
  cairo_fill(cr);
  const int slots = 8;
  for (int i = 0; i < slots; ++i) {
    cairo_move_to(cr, cx, cy);
    // Taking off half a slot centres the first wedge at the top instead of starting it there: it
    // spans 22.5 degrees on either side of straight up. The arc begins with a line from the
    // centre, and closing the path makes the wedge.
    cairo_arc(cr, cx, cy, r * 0.9, -M_PI / 2 + 2 * M_PI * i / slots - M_PI / slots,
              -M_PI / 2 + 2 * M_PI * (i + 1) / slots - M_PI / slots);
    cairo_close_path(cr);
    SetColor(cr, i % 2 == 0 ? Rgb{1.0, 0.93, 0.75} : Rgb{1.0, 0.70, 0.30});
    cairo_fill(cr);
  }
  for (int i = 0; i < 16; ++i) {
    const double a = 2 * M_PI * i / 16;
    // The lamps sit at 0.95 r with a radius of 0.03 r, so they stay inside the red rim that the
    // wedges leave free between 0.9 r and r.
    cairo_arc(cr, cx + std::cos(a) * r * 0.95, cy + std::sin(a) * r * 0.95, r * 0.03, 0, 2 * M_PI);
    SetColor(cr, Rgb{1, 1, 0.8});
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, r * 0.14, 0, 2 * M_PI);
  SetColor(cr, Rgb{0.95, 0.75, 0.2});
  cairo_fill(cr);
}

// Draws the cabinet first unless clawOnly is set, then the rope and two fingers by the same code
// for both pictures. Only the starting height, the rope length and the reach of the fingers
// differ.
void ClawMachine(cairo_t* cr, int w, int h, bool clawOnly) {
  if (!clawOnly) {
    Glossy(cr, w * 0.05, h * 0.02, w * 0.9, h * 0.96, w * 0.08, Rgb{0.85, 0.30, 0.55});
    RoundedRect(cr, w * 0.12, h * 0.12, w * 0.76, h * 0.56, w * 0.04);
    SetColor(cr, Rgb{0.75, 0.90, 1.0}, 0.85);
    cairo_fill(cr);
    SetColor(cr, Rgb{0.3, 0.3, 0.35});
    cairo_rectangle(cr, w * 0.12, h * 0.16, w * 0.76, h * 0.015);
    cairo_fill(cr);
    RoundedRect(cr, w * 0.2, h * 0.74, w * 0.6, h * 0.16, w * 0.03);
    SetColor(cr, Rgb{0.35, 0.12, 0.25});
    cairo_fill(cr);
    cairo_arc(cr, w * 0.68, h * 0.82, w * 0.05, 0, 2 * M_PI);
    SetColor(cr, Rgb{1.0, 0.3, 0.2});
    cairo_fill(cr);
  }
  const double cx = w / 2.0;
  // In the cabinet the rope starts on the rail, which covers 0.16 to 0.175 of the height. With h
  // 1000 it hangs from 170 to 390, and the fingers end at 540, above the window's lower edge at
  // 680. The claw alone starts at the picture's top and uses most of its height.
  const double top = clawOnly ? 0 : h * 0.17;
  const double len = clawOnly ? h * 0.6 : h * 0.22;
  SetColor(cr, Rgb{0.55, 0.56, 0.6});
  cairo_set_line_width(cr, std::max(2.0, w * 0.02));
  cairo_move_to(cr, cx, top);
  cairo_line_to(cr, cx, top + len);
  cairo_stroke(cr);
  cairo_set_line_width(cr, std::max(3.0, w * 0.035));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, cx, top + len);
    // The curve swings out to the side and comes back to 0.05 w from the middle, so the two
    // mirrored fingers nearly close.
    cairo_curve_to(cr, cx + side * w * 0.16, top + len + h * 0.04, cx + side * w * 0.16,
                   top + len + h * (clawOnly ? 0.3 : 0.12), cx + side * w * 0.05,
                   top + len + h * (clawOnly ? 0.36 : 0.15));
    cairo_stroke(cr);
  }
}

// Draws a sign of about radius r around cx, cy and expects n in lower case. The first matching
// subject returns, so earlier tests take names that hold two words: a name with both "coin" and
// "shop" gets the coin. Most signs are white, to stand out on the coloured button or badge painted
// before.
void Glyph(cairo_t* cr, const std::string& n, double cx, double cy, double r) {
  // A picture for the icon's subject, else its first letter.
  if (Has(n, "coin")) return Coin(cr, cx, cy, r * 0.8);
  if (Has(n, "gold")) return GoldBar(cr, cx - r * 0.8, cy - r * 0.4, r * 1.6, r * 0.8);
  // The "ad" test looks only at the start of the name, because those two letters also occur inside
  // longer words such as "shadow".
  if (Has(n, "video") || n.starts_with("ad")) {
    RoundedRect(cr, cx - r * 0.75, cy - r * 0.5, r * 1.5, r, r * 0.2);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_move_to(cr, cx - r * 0.2, cy - r * 0.3);
    cairo_line_to(cr, cx + r * 0.35, cy);
    cairo_line_to(cr, cx - r * 0.2, cy + r * 0.3);
    cairo_close_path(cr);
    SetColor(cr, Rgb{0.9, 0.2, 0.2});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "claw")) {
    // The claw on its rope, its two fingers curving in.
    SetColor(cr, Rgb{1, 1, 1});
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, r * 0.12);
    cairo_move_to(cr, cx, cy - r * 0.85);
    cairo_line_to(cr, cx, cy - r * 0.15);
    cairo_stroke(cr);
    cairo_set_line_width(cr, r * 0.2);
    for (int side = -1; side <= 1; side += 2) {
      cairo_move_to(cr, cx, cy - r * 0.15);
      cairo_curve_to(cr, cx + side * r * 0.6, cy, cx + side * r * 0.6, cy + r * 0.55,
                     cx + side * r * 0.18, cy + r * 0.7);
      cairo_stroke(cr);
    }
    // The knuckle is painted after the fingers to hide where their rounded ends meet the rope, and
    // it reuses the white source set above.
    cairo_arc(cr, cx, cy - r * 0.15, r * 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  if (Has(n, "login") || Has(n, "key")) {
    // A key: the bow on the left, the blade to the right with two teeth.
    SetColor(cr, Rgb{1, 1, 1});
    cairo_set_line_width(cr, r * 0.22);
    cairo_arc(cr, cx - r * 0.4, cy, r * 0.32, 0, 2 * M_PI);
    // Stroking a circle and not filling it leaves the hole in the key's bow.
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - r * 0.1, cy - r * 0.11, r * 0.95, r * 0.22);
    cairo_rectangle(cr, cx + r * 0.45, cy + r * 0.1, r * 0.16, r * 0.3);
    cairo_rectangle(cr, cx + r * 0.7, cy + r * 0.1, r * 0.16, r * 0.22);
    cairo_fill(cr);
    return;
  }
  if (Has(n, "close")) {
    SetColor(cr, Rgb{1, 1, 1});
    cairo_set_line_width(cr, r * 0.28);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - r * 0.45, cy - r * 0.45);
    cairo_line_to(cr, cx + r * 0.45, cy + r * 0.45);
    cairo_move_to(cr, cx + r * 0.45, cy - r * 0.45);
    cairo_line_to(cr, cx - r * 0.45, cy + r * 0.45);
    cairo_stroke(cr);
    return;
  }
  if (Has(n, "speed") || Has(n, "fast")) {
    cairo_move_to(cr, cx + r * 0.15, cy - r * 0.8);
    cairo_line_to(cr, cx - r * 0.45, cy + r * 0.1);
    cairo_line_to(cr, cx, cy + r * 0.1);
    cairo_line_to(cr, cx - r * 0.15, cy + r * 0.8);
    cairo_line_to(cr, cx + r * 0.45, cy - r * 0.1);
    cairo_line_to(cr, cx, cy - r * 0.1);
    cairo_close_path(cr);
    SetColor(cr, Rgb{1.0, 0.9, 0.2});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "lock")) {
    RoundedRect(cr, cx - r * 0.5, cy - r * 0.1, r, r * 0.75, r * 0.12);
    SetColor(cr, Rgb{1.0, 0.8, 0.2});
    cairo_fill(cr);
    // From pi to two pi is the upper half of the circle, as y grows downwards. The arc is left
    // open and stroked in the body's yellow, which makes the shackle.
    cairo_arc(cr, cx, cy - r * 0.1, r * 0.32, M_PI, 2 * M_PI);
    cairo_set_line_width(cr, r * 0.16);
    cairo_stroke(cr);
    return;
  }
  if (Has(n, "star") || Has(n, "task") || Has(n, "level")) {
    Star(cr, cx, cy, r * 0.8, r * 0.35, 5);
    SetColor(cr, Rgb{1.0, 0.85, 0.2});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "wheel") || Has(n, "luckdraw") || Has(n, "turntable")) {
    cairo_save(cr);
    // WheelOfLuck draws in a box from the origin, so the origin goes to the box's top left corner,
    // 0.8 r from the centre both ways. The sizes are cut to whole units: with r 48.3 the box is 77
    // wide.
    cairo_translate(cr, cx - r * 0.8, cy - r * 0.8);
    WheelOfLuck(cr, static_cast<int>(r * 1.6), static_cast<int>(r * 1.6));
    cairo_restore(cr);
    return;
  }
  if (Has(n, "shop") || Has(n, "store")) {
    cairo_rectangle(cr, cx - r * 0.6, cy - r * 0.2, r * 1.2, r * 0.8);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    // Four stripes of 0.35 r make an awning of 1.4 r, which juts out 0.1 r on each side of the
    // stall below it.
    for (int i = 0; i < 4; ++i) {
      cairo_rectangle(cr, cx - r * 0.7 + i * r * 0.35, cy - r * 0.6, r * 0.35, r * 0.4);
      SetColor(cr, i % 2 == 0 ? Rgb{0.9, 0.2, 0.2} : Rgb{1, 1, 1});
      cairo_fill(cr);
    }
    return;
  }
  if (Has(n, "bin") || Has(n, "recycle") || Has(n, "delete")) {
    RoundedRect(cr, cx - r * 0.45, cy - r * 0.35, r * 0.9, r * 1.05, r * 0.1);
    SetColor(cr, Rgb{0.85, 0.88, 0.9});
    cairo_fill(cr);
    RoundedRect(cr, cx - r * 0.6, cy - r * 0.6, r * 1.2, r * 0.2, r * 0.08);
    cairo_fill(cr);
    return;
  }
  if (Has(n, "setting") || Has(n, "gear")) {
    const int teeth = 8;
    // Walks the rim in sixteen equal parts, with tooth and gap in turn. A part runs across at its
    // own radius, 0.82 r or 0.62 r, and the line to the start of the next part makes the tooth's
    // side.
    for (int i = 0; i < teeth * 2; ++i) {
      const double a = M_PI * i / teeth;
      const double rr = i % 2 == 0 ? r * 0.82 : r * 0.62;
      const double a2 = a + M_PI / teeth;
      if (i == 0) cairo_move_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
      cairo_line_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
      cairo_line_to(cr, cx + std::cos(a2) * rr, cy + std::sin(a2) * rr);
    }
    cairo_close_path(cr);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    // The hub is a disc in a fixed purple painted over the gear, not a hole, so the badge colour
    // does not show through.
    cairo_arc(cr, cx, cy, r * 0.28, 0, 2 * M_PI);
    SetColor(cr, Rgb{0.45, 0.3, 0.6});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "invite") || Has(n, "notice") || Has(n, "mail")) {
    RoundedRect(cr, cx - r * 0.75, cy - r * 0.5, r * 1.5, r, r * 0.12);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_move_to(cr, cx - r * 0.72, cy - r * 0.45);
    cairo_line_to(cr, cx, cy + r * 0.1);
    cairo_line_to(cr, cx + r * 0.72, cy - r * 0.45);
    SetColor(cr, Rgb{0.35, 0.45, 0.75});
    cairo_set_line_width(cr, r * 0.12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    return;
  }
  if (Has(n, "personal") || Has(n, "person") || Has(n, "account") || Has(n, "head")) {
    cairo_arc(cr, cx, cy - r * 0.3, r * 0.32, 0, 2 * M_PI);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy + r * 0.55);
    // Stretches the upper half of a unit circle into shoulders. The path is closed only after the
    // restore, which draws the straight lower edge before the fill.
    cairo_scale(cr, r * 0.62, r * 0.45);
    cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_fill(cr);
    return;
  }
  if (Has(n, "wallet") || Has(n, "purse")) {
    RoundedRect(cr, cx - r * 0.75, cy - r * 0.5, r * 1.5, r * 1.05, r * 0.15);
    SetColor(cr, Rgb{0.55, 0.32, 0.15});
    cairo_fill(cr);
    RoundedRect(cr, cx + r * 0.2, cy - r * 0.12, r * 0.6, r * 0.34, r * 0.1);
    SetColor(cr, Rgb{1.0, 0.8, 0.3});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "signin") || Has(n, "calendar") || Has(n, "sign")) {
    RoundedRect(cr, cx - r * 0.7, cy - r * 0.6, r * 1.4, r * 1.3, r * 0.12);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    // The red band has square corners and lies over the rounded top of the sheet, so it must be
    // painted after the white.
    cairo_rectangle(cr, cx - r * 0.7, cy - r * 0.6, r * 1.4, r * 0.35);
    SetColor(cr, Rgb{0.9, 0.25, 0.25});
    cairo_fill(cr);
    CenteredText(cr, "7", cx, cy + r * 0.2, r * 0.7, true, Rgb{0.2, 0.2, 0.3}, Rgb{}, 0);
    return;
  }
  if (Has(n, "conversion") || Has(n, "cash") || Has(n, "money")) {
    CenteredText(cr, "$", cx, cy, r * 1.3, true, Rgb{1, 1, 1}, Rgb{0.1, 0.4, 0.1}, r * 0.1);
    return;
  }
  // Takes the letter that follows a known prefix, so "iconfoo" gives F. The prefixes are tried in
  // the order written, and one with nothing after it is passed over for the next. If none fits,
  // the question mark stays.
  std::string letter = "?";
  for (const char* prefix : {"icon", "btn", "button"}) {
    const std::size_t at = n.find(prefix);
    if (at != std::string::npos && at + std::string(prefix).size() < n.size()) {
      letter = std::string(1, static_cast<char>(std::toupper(
                                  static_cast<unsigned char>(n[at + std::string(prefix).size()]))));
      break;
    }
  }
  CenteredText(cr, letter, cx, cy, r * 1.1, true, Rgb{1, 1, 1}, Rgb{0.2, 0.2, 0.3}, r * 0.1);
}

}  // namespace

// Tries the words of the name from the more special to the more general, and the first match draws
// the picture and returns. A new test therefore has to stand before any broader one that would
// also match. The path's folder plays a part only for the shop and the areas. The canvas is
// expected to be fresh and w by h in size.
void DrawUi(cairo_t* cr, const std::string& path, int w, int h) {
  const std::string last = path.substr(path.find_last_of('/') + 1);
  const std::string n = Lower(last);
  const std::string full = Lower(path);
  // The shop's pictures look like the shared pieces they stand for.
  if (full.rfind("storecar/", 0) == 0) {
    // The table comes before the word tests because those would choose differently: "storecarbg2"
    // holds "bg" and would become a full scene background, not a panel. It is built once, at first
    // use.
    static const std::vector<std::pair<std::string, std::string>> alias = {
        {"storecarbg2", "UI/EntryPanel"},
        {"storecarbg3", "UI/EntryPanelDark"},
        {"storecarbuttonbg", "UI/ButtonGrey"},
        {"storecarvideobutton", "UI/ButtonOrangeVideoPlay"},
        {"storecarcoinbutton", "UI/ButtonGreen"},
        {"storecarlock", "UI/ButtonGrey"},
        {"storecarlight", "UI/RaysSpark"},
        {"storecarunlocklight", "UI/GreySpark"},
        {"storecarsilderunclockbg", "UI/BarBack"},
        {"unlockcar2", "UI/IconLock"},
    };
    for (const auto& [name, stand] : alias) {
      if (n == name) return DrawUi(cr, stand, w, h);
    }
  }
  if (Has(n, "outskirt")) return Background(cr, w, h, 0, true);
  // The folder test uses the whole path, so a picture in an areas folder is a background even if
  // its own name says nothing of the kind.
  if (Has(n, "bg") || Has(n, "background") || Has(full, "areas/")) {
    if (Has(n, "loading")) {
      // A loading picture is held to the look of area 3, whatever number its name ends in.
      Background(cr, w, h, 3, false);
      return;
    }
    if (n.starts_with("ad")) {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
      cairo_pattern_add_color_stop_rgb(g, 0, 0.10, 0.05, 0.30);
      cairo_pattern_add_color_stop_rgb(g, 1, 0.50, 0.10, 0.45);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      return;
    }
    // The final number picks the area, so "AreaBg4" is drawn as area 4, and a name without one as
    // area 0.
    return Background(cr, w, h, TrailingNumber(n), false);
  }
  if (Has(n, "road")) return Road(cr, w, h);
  if (Has(n, "hand") || Has(n, "finger")) return Hand(cr, w, h);
  if (Has(n, "pointer") || Has(n, "arrow")) {
    // A triangle with its tip down, at 0.95 of the height.
    cairo_move_to(cr, w * 0.5, h * 0.95);
    cairo_line_to(cr, w * 0.15, h * 0.15);
    cairo_line_to(cr, w * 0.85, h * 0.15);
    cairo_close_path(cr);
    SetColor(cr, Rgb{0.95, 0.2, 0.2});
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb{0.5, 0.05, 0.05});
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return;
  }
  // Must stand before the general box test, or "LuckBox" would come out as a plain green gift
  // without the question mark.
  if (Has(n, "luck") || Has(n, "redbox")) {
    return GiftBox(cr, w, h, Rgb{0.88, 0.12, 0.12}, Rgb{1.0, 0.82, 0.2}, true);
  }
  if (Has(n, "giftbox") || Has(n, "box")) {
    const int k = TrailingNumber(n);
    // Only the number 2 changes the colours, to blue with a yellow ribbon. Any other number, or
    // none, gives green with a red ribbon.
    return GiftBox(cr, w, h, k == 2 ? Rgb{0.35, 0.55, 0.95} : Rgb{0.30, 0.72, 0.40},
                   k == 2 ? Rgb{1.0, 0.9, 0.3} : Rgb{0.95, 0.25, 0.35}, false);
  }
  if (Has(n, "clawmachine") || (Has(n, "claw") && Has(n, "machine"))) {
    return ClawMachine(cr, w, h, false);
  }
  // Names with "icon" are left out here and in the next tests, so that they reach the round badge
  // at the end and get the small sign from Glyph instead.
  if (Has(n, "claw") && !Has(n, "icon")) return ClawMachine(cr, w, h, true);
  if (Has(n, "wheel") && !Has(n, "icon")) return WheelOfLuck(cr, w, h);
  // Button names are left out as well, so a name like "CoinBtn" gets a button face and not a bare
  // coin.
  if (Has(n, "coin") && !Has(n, "icon") && !Has(n, "btn")) {
    return Coin(cr, w / 2.0, h / 2.0, std::min(w, h) * 0.45);
  }
  if (Has(n, "gold") && !Has(n, "icon") && !Has(n, "btn")) {
    return GoldBar(cr, w * 0.08, h * 0.25, w * 0.84, h * 0.5);
  }
  if (Has(n, "shadow")) {
    cairo_save(cr);
    cairo_translate(cr, w / 2.0, h / 2.0);
    cairo_scale(cr, w / 2.0, h / 2.0);
    // The gradient fades from half-black in the middle to nothing at radius 1. Under the scale it
    // becomes an ellipse that fits the picture, for example 200 by 50 for the car shadow, and its
    // rim has no hard edge. The source is set and filled before the restore, while that scale
    // still holds.
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
    return;
  }
  if (Has(n, "particle") || Has(n, "spark") || Has(n, "star")) {
    Star(cr, w / 2.0, h / 2.0, std::min(w, h) * 0.48, std::min(w, h) * 0.16, 4);
    SetColor(cr, Rgb{1, 1, 0.85});
    cairo_fill(cr);
    return;
  }
  if (Has(n, "parking") || Has(n, "space") || Has(n, "slot")) {
    // The inset of 3 leaves room for the border, which is 4 wide and so reaches 2 outside the
    // path.
    RoundedRect(cr, 3, 3, w - 6, h - 6, 16);
    SetColor(cr, Rgb{0.32, 0.34, 0.40}, 0.85);
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb{0.95, 0.95, 0.95}, 0.8);
    cairo_set_line_width(cr, 4);
    // Dashes of 14 with gaps of 10. Cairo copies the lengths during the call, so the temporary
    // array need not live any longer.
    cairo_set_dash(cr, std::array<double, 2>{14, 10}.data(), 2, 0);
    cairo_stroke(cr);
    // A count of 0 turns dashing off again, so later strokes on this context are solid.
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  if (Has(n, "logo")) {
    Glossy(cr, w * 0.04, h * 0.1, w * 0.92, h * 0.8, h * 0.3, Rgb{0.95, 0.45, 0.10});
    // The text is centred a little above the middle of the picture, because the glossy face ends
    // before the dark lip: it runs from 0.10 to 0.82 of the height.
    CenteredText(cr, "VELOTRIX", w / 2.0, h * 0.47, h * 0.42, true, Rgb{1, 1, 1},
                 Rgb{0.45, 0.12, 0.0}, h * 0.06);
    return;
  }
  // Has to come before the general bar test, or the empty track would be painted like the coloured
  // filling that lies on it.
  if (Has(n, "barback") || (Has(n, "bar") && Has(n, "back"))) {
    RoundedRect(cr, 0, 0, w, h, h / 2.0);
    SetColor(cr, Rgb{0.12, 0.12, 0.18}, 0.85);
    cairo_fill(cr);
    return;
  }
  if (Has(n, "bar") || Has(n, "fill") || Has(n, "progress")) {
    RoundedRect(cr, 0, 0, w, h, h / 2.0);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    // Green unless the name gives another colour ("...FillOrange").
    constexpr Rgb kNone{-1, -1, -1};
    const Rgb c = ColourWord(n, kNone);
    // The listed colours have no negative channel, so a red value below 0 can only be the fallback
    // and means that the name holds no colour word.
    const bool named = c.r >= 0;
    // A named colour gets its shades by calculation: for orange the red channel is 0.988 at the
    // top and 0.784 at the bottom. The green default has its two shades written out.
    const Rgb top = named ? Lighter(c, 0.4) : Rgb{0.55, 1.0, 0.45};
    const Rgb bottom = named ? Darker(c, 0.2) : Rgb{0.15, 0.70, 0.20};
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return;
  }
  if (Has(n, "panel") || Has(n, "frame") || Has(n, "dialog") || Has(n, "toast") ||
      Has(n, "board") || Has(n, "window")) {
    // A toast is dark even when its name lacks the word. Dark panels are slightly see-through and
    // get no title strip.
    const bool dark = Has(n, "toast") || Has(n, "dark");
    RoundedRect(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.08);
    SetColor(cr, dark ? Rgb{0.1, 0.1, 0.14} : Rgb{1.0, 0.97, 0.90}, dark ? 0.85 : 1.0);
    cairo_fill_preserve(cr);
    SetColor(cr, dark ? Rgb{0.3, 0.3, 0.4} : Rgb{0.85, 0.55, 0.20});
    cairo_set_line_width(cr, std::max(3.0, std::min(w, h) * 0.02));
    cairo_stroke(cr);
    if (!dark) {
      // The strip takes 0.12 of the height but no more than 110. A panel 1100 high would ask for
      // 132 and gets 110, while one 560 high gets 67.2.
      RoundedRect(cr, w * 0.04, h * 0.015 + 4, w * 0.92, std::min(h * 0.12, 110.0),
                  std::min(w, h) * 0.05);
      SetColor(cr, Rgb{0.98, 0.65, 0.20});
      cairo_fill(cr);
    }
    return;
  }
  if (Has(n, "btn") || Has(n, "button")) {
    // The fallback depends on the name: without a colour word a video button is orange and the
    // others are green.
    const Rgb c = ColourWord(n, Has(n, "video") ? Rgb{0.98, 0.55, 0.15} : Rgb{0.30, 0.78, 0.30});
    Glossy(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.3, c);
    // The cross is centred at 0.45 of the height, the middle of the glossy face, as the lip below
    // takes up the rest.
    if (Has(n, "close")) Glyph(cr, n, w / 2.0, h * 0.45, std::min(w, h) * 0.36);
    // A video button whose caption leaves room on the left: the video sign there.
    if (Has(n, "videoplay")) Glyph(cr, "video", w * 0.17, h * 0.45, h * 0.28);
    return;
  }
  // Icons and everything else: a round badge with the subject.
  const double r = std::min(w, h) * 0.46;
  cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
  // Without a colour word the name's hash picks the hue, so a name keeps its colour from run to
  // run of the same program and different icons tend to differ. The hash values belong to the
  // standard library, so another library may give other colours.
  const Rgb c =
      ColourWord(n, Hsl(static_cast<double>(std::hash<std::string>{}(n) % 360), 0.6, 0.5));
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  const Rgb t = Lighter(c, 0.35);
  cairo_pattern_add_color_stop_rgb(g, 0, t.r, t.g, t.b);
  cairo_pattern_add_color_stop_rgb(g, 1, c.r, c.g, c.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  SetColor(cr, Darker(c, 0.5));
  cairo_set_line_width(cr, std::max(2.0, r * 0.08));
  cairo_stroke(cr);
  // The sign gets 0.7 of the badge's radius, which leaves a rim of colour around it.
  Glyph(cr, n, w / 2.0, h / 2.0, r * 0.7);
}

}  // namespace art

// The 88 cars. A car is drawn from its level: the body family (eleven silhouettes, from a
// small hatchback to a winged hyper car) comes from level / 8, the paint from the level's place
// in its family, and the trims grow with the level: chrome rims, stripes, spoilers, glowing
// lights, neon under the body, metallic paint, sparkles and, at the top, gold.
#include <cmath>
#include <string>
#include <vector>

#include "tools/art.h"

namespace art {

namespace {

// A point in the 240 x 160 design box that the shape tables use, with y growing downwards. The
// drawing code multiplies x by w / 240 and y by h / 160, so one table serves every picture size.
struct Pt {
  double x, y;
};

// The table in Families() fills these fields by position, so a new or moved field has to be
// matched in each of its entries.
struct Family {
  const char* name;
  // The points run from the rear sill up over the roof and down to the front sill; the closing
  // edge is the underside. DrawCar hangs the rear lamp on point 1 and the headlamp on the second
  // to last point, so an edited outline must keep that order.
  std::vector<Pt> body;    // closed outline in a 240 x 160 box, y down
  // A window that is not empty needs at least four points: DrawCar reads 0, 1 and 3 to place the
  // glint and the pillar.
  std::vector<Pt> window;  // empty = open top
  // Wheel centres are x positions in the design box; their height is fixed in DrawCar.
  double rearWheel, frontWheel, wheelRadius;
  bool wing;  // a rear wing whatever the tier
};

// The position in the table is the family number, level / 8, so eleven entries cover levels 0 to
// 87. Wheel, Paint and DrawCar compare that number directly (2 gets the bed rail, 3 the roof rack,
// 5 the flames), so reordering entries would put the trims on the wrong bodies. The table is built
// on the first call and lives until the program ends, which keeps the returned reference valid.
const std::vector<Family>& Families() {
  static const std::vector<Family> f = {
      {"hatchback",
       {{30, 120},
        {26, 92},
        {36, 74},
        {64, 50},
        {140, 46},
        {170, 72},
        {204, 82},
        {214, 100},
        {212, 120}},
       {{62, 74}, {80, 56}, {136, 54}, {158, 74}},
       64,
       176,
       19,
       false},
      {"sedan",
       {{18, 120},
        {16, 94},
        {30, 84},
        {72, 80},
        {96, 56},
        {160, 56},
        {186, 80},
        {216, 86},
        {224, 104},
        {222, 120}},
       {{102, 80}, {114, 62}, {156, 62}, {176, 80}},
       60,
       184,
       19,
       false},
      {"pickup",
       {{14, 120},
        {14, 78},
        {104, 78},
        {112, 48},
        {162, 48},
        {182, 78},
        {220, 84},
        {228, 104},
        {226, 120}},
       {{120, 76}, {124, 56}, {158, 56}, {174, 76}},
       56,
       188,
       22,
       false},
      {"SUV",
       {{16, 120}, {16, 60}, {26, 44}, {150, 42}, {178, 72}, {216, 80}, {226, 100}, {224, 120}},
       {{30, 72}, {34, 52}, {146, 52}, {166, 74}},
       58,
       186,
       22,
       false},
      {"coupe",
       {{16, 118},
        {18, 94},
        {40, 84},
        {84, 80},
        {112, 56},
        {158, 58},
        {190, 82},
        {220, 90},
        {226, 108},
        {222, 118}},
       {{116, 80}, {124, 64}, {154, 64}, {176, 82}},
       58,
       186,
       19,
       false},
      {"muscle car",
       {{14, 118},
        {14, 86},
        {60, 80},
        {98, 80},
        {118, 58},
        {164, 58},
        {182, 80},
        {224, 84},
        {230, 100},
        {228, 118}},
       {{122, 78}, {128, 64}, {160, 64}, {174, 80}},
       58,
       190,
       20,
       false},
      {"roadster",
       {{16, 118},
        {18, 92},
        {60, 86},
        {118, 86},
        {138, 68},
        {144, 86},
        {222, 94},
        {228, 110},
        {224, 118}},
       {},
       56,
       188,
       19,
       false},
      {"grand tourer",
       {{14, 116},
        {16, 92},
        {48, 82},
        {100, 78},
        {124, 58},
        {156, 60},
        {178, 82},
        {224, 92},
        {230, 106},
        {226, 116}},
       {{128, 78}, {134, 64}, {154, 64}, {170, 80}},
       56,
       190,
       19,
       false},
      {"supercar",
       {{14, 114},
        {16, 90},
        {50, 82},
        {96, 68},
        {130, 56},
        {170, 74},
        {226, 96},
        {230, 110},
        {226, 114}},
       {{104, 70}, {132, 60}, {160, 74}, {110, 80}},
       58,
       190,
       19,
       false},
      {"race prototype",
       {{10, 114},
        {10, 72},
        {40, 72},
        {46, 86},
        {100, 82},
        {128, 62},
        {160, 64},
        {180, 86},
        {230, 100},
        {232, 114}},
       {{132, 80}, {136, 68}, {156, 68}, {170, 84}},
       56,
       194,
       19,
       true},
      {"hyper car",
       {{12, 112},
        {12, 88},
        {40, 80},
        {100, 64},
        {136, 54},
        {176, 72},
        {228, 94},
        {234, 108},
        {230, 112}},
       {{108, 68}, {136, 60}, {164, 74}, {116, 78}},
       58,
       192,
       20,
       true},
  };
  return f;
}

// Eight paints per family, one round of the colour wheel; each family starts elsewhere so
// neighbouring families differ too.
Rgb Paint(int family, int tier) {
  // Both tables are indexed by tier, which must be 0 to 7.
  static const double hues[8] = {0, 220, 52, 130, 275, 28, 185, 325};
  static const double lights[8] = {0.47, 0.45, 0.52, 0.42, 0.50, 0.52, 0.44, 0.55};
  const double hue = hues[tier];
  // Saturation climbs from 0.55 in family 0 to 0.95 in family 10, and odd families are 0.04
  // darker. Family 3, tier 2 gets saturation 0.67 and lightness 0.52 - 0.04 = 0.48.
  const double sat = 0.55 + 0.04 * family;
  const double light = lights[tier] + (family % 2 == 1 ? -0.04 : 0.0);
  if (family == 10 && tier == 7) return Rgb{0.93, 0.75, 0.22};  // the last car: gold
  return Hsl(hue, std::min(0.95, sat), light);
}

// Builds a closed path with rounded corners: it passes through the middle of each edge and uses
// the vertices as control points, so the curve cuts inside a sharp corner instead of touching it.
// The path is left for the caller to fill, clip or stroke. The list must not be empty, since
// indices wrap modulo its size.
void SmoothPath(cairo_t* cr, const std::vector<Pt>& p, double sx, double sy) {
  const std::size_t n = p.size();
  auto mid = [&](std::size_t i) {
    const Pt& a = p[i % n];
    const Pt& b = p[(i + 1) % n];
    return Pt{(a.x + b.x) / 2 * sx, (a.y + b.y) / 2 * sy};
  };
  Pt m0 = mid(0);
  cairo_move_to(cr, m0.x, m0.y);
  // Runs to n inclusive: the last step rounds vertex 0 and ends at mid(n), the same point as
  // mid(0), where the path began.
  for (std::size_t i = 1; i <= n; ++i) {
    const Pt c{p[i % n].x * sx, p[i % n].y * sy};
    const Pt m = mid(i);
    // A quadratic corner through the vertex, written as a cubic.
    cairo_curve_to(cr, c.x - (c.x - m0.x) / 3, c.y - (c.y - m0.y) / 3, c.x + (m.x - c.x) / 3,
                   c.y + (m.y - c.y) / 3, m.x, m.y);
    m0 = m;
  }
  cairo_close_path(cr);
}

// Keeps the corners sharp, unlike SmoothPath, and likewise leaves painting to the caller.
void Polygon(cairo_t* cr, const std::vector<Pt>& p, double sx, double sy) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, p[i].x * sx, p[i].y * sy);
    } else {
      cairo_line_to(cr, p[i].x * sx, p[i].y * sy);
    }
  }
  cairo_close_path(cr);
}

// Takes its centre and radius in pixels, already scaled. The tyre goes down first, then the rim,
// spokes and hub on top of it.
void Wheel(cairo_t* cr, double cx, double cy, double r, int family, int tier) {
  // Tyre.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetColor(cr, Rgb{0.10, 0.10, 0.12});
  cairo_fill_preserve(cr);
  SetColor(cr, Rgb{0.02, 0.02, 0.03});
  cairo_set_line_width(cr, r * 0.08);
  cairo_stroke(cr);
  // Rim: steel, then chrome, then gold for the top families.
  const double rr = r * (family >= 4 ? 0.68 : 0.58);
  Rgb rim = family < 2 ? Rgb{0.62, 0.64, 0.68} : Rgb{0.86, 0.88, 0.92};
  if (family >= 9) rim = Rgb{0.98, 0.80, 0.30};
  // The inner circle sits up and to the left of the centre, so the white highlight looks lit from
  // that side and fades to 70% of the rim colour at the edge.
  cairo_pattern_t* g =
      cairo_pattern_create_radial(cx - rr * 0.3, cy - rr * 0.3, rr * 0.1, cx, cy, rr);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, rim.r * 0.7, rim.g * 0.7, rim.b * 0.7);
  cairo_arc(cr, cx, cy, rr, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  // The context holds its own reference to a source pattern, so ours can be released after
  // drawing.
  cairo_pattern_destroy(g);
  // Spokes: more and finer as the car rises.
  const int spokes = 4 + (family + tier) % 5 + family / 3;
  SetColor(cr, Darker(rim, 0.45));
  // The floor of 1.2 pixels keeps spokes visible in small pictures; with the 0.07 factor it takes
  // over below a radius of about 17.
  cairo_set_line_width(cr, std::max(1.2, r * (family >= 6 ? 0.07 : 0.11)));
  // The remainder in the count makes neighbouring levels differ: level 4 has 4 + 4 + 0 = 8 spokes,
  // level 5 has 4 + 0 + 0 = 4. Each tier also turns the set by 0.2 radians.
  for (int i = 0; i < spokes; ++i) {
    const double a = 2 * M_PI * i / spokes + tier * 0.2;
    cairo_move_to(cr, cx + std::cos(a) * rr * 0.25, cy + std::sin(a) * rr * 0.25);
    cairo_line_to(cr, cx + std::cos(a) * rr * 0.92, cy + std::sin(a) * rr * 0.92);
    cairo_stroke(cr);
  }
  cairo_arc(cr, cx, cy, rr * 0.22, 0, 2 * M_PI);
  SetColor(cr, Darker(rim, 0.3));
  cairo_fill(cr);
}

}  // namespace

// Levels past the end keep the last family's name: 95 / 8 = 11 becomes 10. The level must not be
// negative, as the family becomes an unsigned index.
std::string CarLook(int level) {
  const int family = std::min(10, level / 8);
  return Families()[static_cast<std::size_t>(family)].name;
}

// Paints from back to front, so the order of the blocks decides what covers what: shadow, neon and
// wing lie under the body, while glass, lamps, wheels and stars lie over it.
void DrawCar(cairo_t* cr, int level, double w, double h) {
  // Clamping comes before the split below, because a negative level would give a negative tier and
  // index outside the paint tables. Level 43 splits into family 5, tier 3.
  if (level < 0) level = 0;
  if (level > 87) level = 87;
  const int family = std::min(10, level / 8);
  const int tier = level % 8;
  const Family& f = Families()[static_cast<std::size_t>(family)];
  const double sx = w / 240.0;
  const double sy = h / 160.0;
  // Positions use sx and sy, but radii and line widths use the smaller scale, so wheels stay round
  // in a stretched box: 480 x 160 gives sx = 2, sy = 1, s = 1.
  const double s = std::min(sx, sy);
  const Rgb paint = Paint(family, tier);
  const Rgb accent = family >= 9 ? Rgb{1.0, 0.84, 0.25} : Lighter(Hsl(0, 0, 0.95), 0.0);

  // Paired with the restore at the end, so the caller's colour, line width and line join come back
  // unchanged.
  cairo_save(cr);
  // Ground shadow.
  cairo_save(cr);
  cairo_translate(cr, 122 * sx, 140 * sy);
  cairo_scale(cr, 110 * sx, 10 * sy);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Path points are transformed when they are added, so the unit circle stays a flat ellipse after
  // the scale is undone.
  cairo_restore(cr);
  SetColor(cr, Rgb{0, 0, 0}, 0.28);
  cairo_fill(cr);

  // Neon under the body from the grand tourers up, in the paint's complement.
  if (family >= 7) {
    // The hue follows the tier and wraps: tier 6 gives 270 + 180 = 450, which becomes 90.
    const Rgb neon = Hsl(std::fmod(tier * 45.0 + 180.0, 360.0), 1.0, 0.6);
    cairo_pattern_t* g =
        cairo_pattern_create_radial(120 * sx, 128 * sy, 4 * s, 120 * sx, 128 * sy, 110 * s);
    cairo_pattern_add_color_stop_rgba(g, 0, neon.r, neon.g, neon.b, 0.75);
    cairo_pattern_add_color_stop_rgba(g, 1, neon.r, neon.g, neon.b, 0.0);
    cairo_save(cr);
    // Squashes the drawing to 22% of its height around (120, 128). The source is set while this
    // transform is active, so the glow flattens together with the circle. The circle is slightly
    // larger than the gradient, which has already faded to nothing at its rim.
    cairo_translate(cr, 120 * sx, 128 * sy);
    cairo_scale(cr, 1.0, 0.22);
    cairo_translate(cr, -120 * sx, -128 * sy);
    cairo_arc(cr, 120 * sx, 128 * sy, 112 * s, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(g);
  }

  // Rear wing on its struts.
  const bool wing = f.wing || (family >= 4 && tier >= 5) || (family >= 8);
  // Families 4 to 7 get a wing from tier 5 up, so level 44 has none and level 45 has one; from
  // level 64 on every car has it.
  if (wing) {
    const double top = family >= 9 ? 52 : 62;
    SetColor(cr, Darker(paint, 0.5));
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, 26 * sx, 82 * sy);
    cairo_line_to(cr, 22 * sx, (top + 4) * sy);
    cairo_move_to(cr, 40 * sx, 80 * sy);
    cairo_line_to(cr, 38 * sx, (top + 4) * sy);
    cairo_stroke(cr);
    RoundedRect(cr, 6 * sx, top * sy, 48 * sx, 8 * sy, 3 * s);
    SetColor(cr, family >= 9 ? accent : Darker(paint, 0.25));
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb{0.08, 0.08, 0.1});
    cairo_set_line_width(cr, 1.6 * s);
    cairo_stroke(cr);
  }

  // Body with shaded paint; metallic from the roadsters up.
  SmoothPath(cr, f.body, sx, sy);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, 40 * sy, 0, 122 * sy);
  const Rgb top = Lighter(paint, family >= 6 ? 0.45 : 0.25);
  const Rgb bottom = Darker(paint, 0.35);
  cairo_pattern_add_color_stop_rgb(body, 0, top.r, top.g, top.b);
  // The gradient spans y 40 to 122, so these stops place a bright band at y 81 that fades back to
  // plain paint near y 74 and y 88.
  if (family >= 6) {
    const Rgb band = Lighter(paint, 0.65);
    cairo_pattern_add_color_stop_rgb(body, 0.42, paint.r, paint.g, paint.b);
    cairo_pattern_add_color_stop_rgb(body, 0.5, band.r, band.g, band.b);
    cairo_pattern_add_color_stop_rgb(body, 0.58, paint.r, paint.g, paint.b);
  } else {
    cairo_pattern_add_color_stop_rgb(body, 0.5, paint.r, paint.g, paint.b);
  }
  cairo_pattern_add_color_stop_rgb(body, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);

  // Stripes and decals inside the body.
  cairo_save(cr);
  cairo_clip_preserve(cr);
  // The clip keeps the body path, which has to be dropped here; otherwise the next fill would
  // paint the whole body in the stripe colour.
  cairo_new_path(cr);
  // The thinner second stripe depends on the first: level 4 has an even tier and gets neither,
  // level 5 gets both in white, and level 7 gets both in dark.
  if (tier % 2 == 1 || family >= 5) {
    const Rgb stripe = family >= 9 ? accent : (tier % 4 == 3 ? Rgb{0.1, 0.1, 0.12} : Rgb{1, 1, 1});
    SetColor(cr, stripe, 0.85);
    cairo_rectangle(cr, 0, 96 * sy, w, 5 * sy);
    cairo_fill(cr);
    if (tier >= 4 || family >= 7) {
      cairo_rectangle(cr, 0, 104 * sy, w, 2.5 * sy);
      cairo_fill(cr);
    }
  }
  if (family == 5 && tier >= 2) {  // flames along the muscle cars' flanks
    const Rgb flame = Rgb{1.0, 0.55, 0.1};
    SetColor(cr, flame, 0.9);
    // Each flame starts at the nose and reaches further back than the one above: the tips lie at x
    // 130, 118, 106 and 94. The clip trims whatever passes the body's edge.
    for (int i = 0; i < 4; ++i) {
      const double y0 = (86 + i * 6) * sy;
      cairo_move_to(cr, 230 * sx, y0);
      cairo_curve_to(cr, 190 * sx, y0 - 6 * sy, 170 * sx, y0 + 6 * sy, (130 - i * 12) * sx,
                     y0 + 2 * sy);
      cairo_curve_to(cr, 170 * sx, y0 + 10 * sy, 190 * sx, y0 + 4 * sy, 230 * sx, y0 + 8 * sy);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  if (family == 9) {  // a racing number roundel
    cairo_arc(cr, 96 * sx, 96 * sy, 12 * s, 0, 2 * M_PI);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    CenteredText(cr, std::to_string(tier + 1), 96 * sx, 96 * sy, 15 * s, true, Rgb{0.1, 0.1, 0.1},
                 Rgb{0, 0, 0}, 0);
  }
  // A gloss line along the top.
  SetColor(cr, Rgb{1, 1, 1}, 0.22);
  // The rectangle spans the full width; the clip leaves just the parts of the body above y 62.
  cairo_rectangle(cr, 0, 0, w, 62 * sy);
  cairo_fill(cr);
  // Lifts the clip, which would otherwise cut off the outer half of the outline and everything
  // drawn outside the body. The fills have used up the path, so the outline builds it again.
  cairo_restore(cr);

  // Outline.
  SmoothPath(cr, f.body, sx, sy);
  SetColor(cr, Darker(paint, 0.7));
  cairo_set_line_width(cr, 2.6 * s);
  // The round join stays in force for the later strokes too, up to the final restore.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);

  // Windows, or a windscreen and a driver for the open cars.
  if (!f.window.empty()) {
    Polygon(cr, f.window, sx, sy);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, 50 * sy, 0, 82 * sy);
    cairo_pattern_add_color_stop_rgb(glass, 0, 0.55, 0.78, 0.92);
    cairo_pattern_add_color_stop_rgb(glass, 1, 0.16, 0.26, 0.40);
    cairo_set_source(cr, glass);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glass);
    SetColor(cr, Rgb{0.1, 0.1, 0.14});
    cairo_set_line_width(cr, 2.0 * s);
    cairo_stroke(cr);
    // A glint.
    const Pt a = f.window[1];
    SetColor(cr, Rgb{1, 1, 1}, 0.55);
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, (a.x + 8) * sx, (a.y + 16) * sy);
    cairo_line_to(cr, (a.x + 18) * sx, (a.y + 4) * sy);
    cairo_stroke(cr);
    // Pillar between the side windows.
    const double px = (f.window[0].x + f.window[3].x) / 2;
    // The pillar stands midway between window points 0 and 3: for the hatchback at x (62 + 158) /
    // 2 = 110, from y 58 to y 73.
    SetColor(cr, Darker(paint, 0.5));
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, px * sx, (f.window[1].y + 2) * sy);
    cairo_line_to(cr, px * sx, (f.window[0].y - 1) * sy);
    cairo_stroke(cr);
  } else {
    // Reached when the window list is empty, as for the roadster; the screen and helmet positions
    // are fitted to that outline.
    SetColor(cr, Rgb{0.6, 0.85, 0.95}, 0.8);
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, 136 * sx, 86 * sy);
    cairo_line_to(cr, 150 * sx, 66 * sy);
    cairo_stroke(cr);
    cairo_arc(cr, 112 * sx, 70 * sy, 9 * s, 0, 2 * M_PI);  // helmet
    SetColor(cr, Hsl(tier * 45.0, 0.8, 0.5));
    cairo_fill(cr);
  }

  // Door line and handle.
  SetColor(cr, Darker(paint, 0.6), 0.8);
  cairo_set_line_width(cr, 1.4 * s);
  const double door = (f.rearWheel + f.frontWheel) / 2;
  cairo_move_to(cr, door * sx, 84 * sy);
  cairo_line_to(cr, door * sx, 112 * sy);
  cairo_stroke(cr);
  RoundedRect(cr, (door - 16) * sx, 90 * sy, 9 * sx, 3 * sy, 1.5 * s);
  SetColor(cr, Rgb{0.9, 0.9, 0.92});
  cairo_fill(cr);

  // Lights: a plain lamp first, then a glowing beam from the muscle cars up.
  const Pt front = f.body[f.body.size() - 2];
  const double hx = (front.x - 4) * sx;
  const double hy = (front.y + 2) * sy;
  // The glow is drawn before the lamp so that the lamp stays crisp on top, and outside any clip so
  // that it spreads ahead of the car.
  if (family >= 5) {
    cairo_pattern_t* beam = cairo_pattern_create_radial(hx, hy, 1, hx, hy, 26 * s);
    cairo_pattern_add_color_stop_rgba(beam, 0, 1, 1, 0.8, 0.9);
    cairo_pattern_add_color_stop_rgba(beam, 1, 1, 1, 0.6, 0.0);
    cairo_arc(cr, hx, hy, 26 * s, 0, 2 * M_PI);
    cairo_set_source(cr, beam);
    cairo_fill(cr);
    cairo_pattern_destroy(beam);
  }
  RoundedRect(cr, hx - 7 * s, hy - 3.5 * s, 10 * s, 7 * s, 2.5 * s);
  SetColor(cr, Rgb{1.0, 0.96, 0.7});
  cairo_fill(cr);
  const Pt rear = f.body[1];
  RoundedRect(cr, (rear.x - 1) * sx, (rear.y + 4) * sy, 6 * s, 8 * s, 2 * s);
  SetColor(cr, Rgb{0.9, 0.1, 0.12});
  cairo_fill(cr);

  // Pickup bed rail.
  if (family == 2) {
    // The rail follows the flat bed edge of the pickup's outline, x 14 to 104 at y 78; if those
    // points move, this line has to move with them.
    SetColor(cr, Darker(paint, 0.55));
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, 16 * sx, 80 * sy);
    cairo_line_to(cr, 104 * sx, 80 * sy);
    cairo_stroke(cr);
  }
  // Roof rack on the SUVs.
  if (family == 3 && tier >= 3) {
    SetColor(cr, Rgb{0.2, 0.2, 0.22});
    cairo_rectangle(cr, 36 * sx, 36 * sy, 100 * sx, 4 * sy);
    cairo_fill(cr);
  }

  // Wheels.
  const double wy = 120 * sy;
  // Both wheels stand at y 120 in every family, so a radius of 19 in an unstretched picture ends
  // at y 139, level with the shadow centred at y 140.
  Wheel(cr, f.rearWheel * sx, wy, f.wheelRadius * s, family, tier);
  Wheel(cr, f.frontWheel * sx, wy, f.wheelRadius * s, family, tier);

  // Rank stars on the roof line: one per two tiers from the coupes up.
  if (family >= 4) {
    // Gives 1 to 4 stars, centred on x 112. Dividing by 2.0 keeps the half steps for even counts:
    // two stars stand at x 104 and 120, three at 96, 112 and 128.
    const int stars = 1 + tier / 2;
    for (int i = 0; i < stars; ++i) {
      Star(cr, (112 + (i - (stars - 1) / 2.0) * 16) * sx, 32 * sy, 7 * s, 3 * s, 5);
      SetColor(cr, Rgb{1.0, 0.85, 0.2});
      cairo_fill_preserve(cr);
      SetColor(cr, Rgb{0.55, 0.35, 0.0});
      cairo_set_line_width(cr, 1 * s);
      cairo_stroke(cr);
    }
  }
  // Sparkles around the race cars and hyper cars; a crown on the last family.
  if (family >= 9) {
    const Pt spots[5] = {{30, 40}, {210, 50}, {180, 24}, {70, 20}, {228, 130}};
    // The count is 3, 4 or 5 and reaches the full table at tiers 6 and 7, so a higher count needs
    // more spots.
    for (int i = 0; i < 3 + tier / 3; ++i) {
      Star(cr, spots[i].x * sx, spots[i].y * sy, 7 * s, 1.6 * s, 4);
      SetColor(cr, Rgb{1, 1, 0.85}, 0.95);
      cairo_fill(cr);
    }
  }
  if (family == 10) {
    const double cx = 200 * sx;
    const double cy = 50 * sy;
    // The centre moves with the picture, but the offsets use the common scale, so the crown keeps
    // its shape in a stretched box.
    cairo_move_to(cr, cx - 14 * s, cy + 6 * s);
    cairo_line_to(cr, cx - 16 * s, cy - 8 * s);
    cairo_line_to(cr, cx - 7 * s, cy - 1 * s);
    cairo_line_to(cr, cx, cy - 12 * s);
    cairo_line_to(cr, cx + 7 * s, cy - 1 * s);
    cairo_line_to(cr, cx + 16 * s, cy - 8 * s);
    cairo_line_to(cr, cx + 14 * s, cy + 6 * s);
    cairo_close_path(cr);
    SetColor(cr, Rgb{1.0, 0.82, 0.2});
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb{0.5, 0.3, 0.0});
    cairo_set_line_width(cr, 1.2 * s);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace art

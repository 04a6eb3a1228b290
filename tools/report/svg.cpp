#include "svg.h"

#include <algorithm>
#include <map>

#include "modeline.h"
#include "text.h"

namespace {

// The frame is drawn 720 by 540 (a 4:3 screen), each axis to its own scale.
constexpr double FRAME_WIDTH = 720;
constexpr double FRAME_HEIGHT = 540;
constexpr double LEFT = 20;
constexpr double TOP = 64;
constexpr double RIGHT = 230;       // the frame axis's figures
constexpr double ROW = 16;          // one row of text
constexpr double LABEL_GAP = 14;    // least distance of two figures on the frame axis
constexpr int LINE_AXIS_ROWS = 4;   // active, front, sync, back

constexpr const char* ACTIVE_FILL = "#f4f4ea";
constexpr const char* BLANKING_FILL = "#b8b8b8";
constexpr const char* HSYNC_FILL = "#c0392b";
constexpr const char* VSYNC_FILL = "#2e6db4";
constexpr const char* SYNC_OPACITY = "0.7";

std::string xml_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string px(double v) { return formatted("%.2f", v); }

// A stretch of an axis, in dots or lines from the start of the active area.
struct Segment {
  // "active", "front", "sync", "back"; "blanking" after the active area when
  // its parts are not known; "whole" when not even the active area is.
  std::string kind;
  unsigned start;
  unsigned length;
};

// The active area, front porch, sync and back porch where all four are
// known; the active area and the blanking after it where only that is; the
// whole axis where not even the active area is.
std::vector<Segment> segments(const AxisTiming& a) {
  unsigned total = *a.total;
  if (a.active && a.front && a.sync && a.back) {
    unsigned front = *a.active;
    unsigned sync = front + *a.front;
    return {{"active", 0, *a.active}, {"front", front, *a.front}, {"sync", sync, *a.sync},
            {"back", sync + *a.sync, *a.back}};
  }
  if (a.active) return {{"active", 0, *a.active}, {"blanking", *a.active, total - *a.active}};
  return {{"whole", 0, total}};
}

std::string label(const Segment& s, const char* unit) {
  if (s.kind == "blanking") return formatted("blanking %u %s (front, sync, back not known)", s.length, unit);
  if (s.kind == "whole") return formatted("%u %s (active area not known)", s.length, unit);
  return formatted("%s %u %s", s.kind.c_str(), s.length, unit);
}

std::string rect(const char* cls, double x, double y, double w, double h, const char* fill,
                 const char* extra = "") {
  return formatted("  <rect class=\"%s\" x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\"%s/>\n", cls,
                   px(x).c_str(), px(y).c_str(), px(w).c_str(), px(h).c_str(), fill, extra);
}

std::string text(double x, double y, const std::string& s, const char* extra = "") {
  return formatted("  <text x=\"%s\" y=\"%s\"%s>%s</text>\n", px(x).c_str(), px(y).c_str(), extra,
                   xml_text(s).c_str());
}

std::string segment_line(double x1, double y1, double x2, double y2) {
  return formatted("  <line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#000\"/>\n", px(x1).c_str(),
                   px(y1).c_str(), px(x2).c_str(), px(y2).c_str());
}

const char* polarity_text(const std::optional<Polarity>& p) {
  if (!p) return "polarity not known";
  return *p == Polarity::negative ? "negative" : "positive";
}

std::string mode_name(const RunResult& run) {
  return run.mode ? formatted("Mode %02Xh", *run.mode) : std::string("The current mode");
}

}  // namespace

std::optional<std::string> frame_svg(const RunResult& run, std::string* why_not) {
  if (!run.timing) {
    *why_not = "the run has no timing line";
    return std::nullopt;
  }
  const Timing& t = *run.timing;
  if (!t.line.total || !t.frame.total) {
    *why_not = !t.line.total ? "the dots of a line are not known" : "the lines of a frame are not known";
    return std::nullopt;
  }
  const double sx = FRAME_WIDTH / *t.line.total;
  const double sy = FRAME_HEIGHT / *t.frame.total;
  std::vector<Segment> across = segments(t.line);
  std::vector<Segment> down = segments(t.frame);
  const double width = LEFT + FRAME_WIDTH + RIGHT;
  const double below = TOP + FRAME_HEIGHT + ROW;
  const double height = below + ROW * (LINE_AXIS_ROWS + 2);

  auto number = [](const std::optional<unsigned>& n) { return n ? std::to_string(*n) : std::string("-"); };
  std::optional<std::string> clock = pixel_clock_mhz(run);
  std::string title = concat(mode_name(run), ": ", number(t.line.active), "x", number(t.frame.active),
                             " active, pixel clock ", clock ? *clock + " MHz" : std::string("not known"));
  std::string subtitle = concat(
      "line ", std::to_string(*t.line.total), " dots", run.line_khz ? concat(", ", run.line_khz->text, " kHz") : "",
      ", hsync ", polarity_text(t.hsync), "; frame ", std::to_string(*t.frame.total), " lines",
      run.frame_hz ? concat(", ", run.frame_hz->text, " Hz") : "", ", vsync ", polarity_text(t.vsync));

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += formatted(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%s\" height=\"%s\" viewBox=\"0 0 %s %s\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      px(width).c_str(), px(height).c_str(), px(width).c_str(), px(height).c_str());
  out += concat("<title>", xml_text(title), "</title>\n");
  out += rect("background", 0, 0, width, height, "#ffffff");
  out += text(LEFT, 24, title, " font-size=\"15\" font-weight=\"bold\"");
  out += text(LEFT, 44, subtitle);

  // The frame: blanking under everything, the active area, then each sync
  // as a band across the whole frame (the horizontal one runs through every
  // line, the vertical one through every dot of its lines).
  out += formatted("<g class=\"frame\" transform=\"translate(%s,%s)\">\n", px(LEFT).c_str(), px(TOP).c_str());
  out += rect("blanking", 0, 0, FRAME_WIDTH, FRAME_HEIGHT, BLANKING_FILL);
  auto find = [](const std::vector<Segment>& axis, const char* kind) -> const Segment* {
    for (const Segment& s : axis) {
      if (s.kind == kind) return &s;
    }
    return nullptr;
  };
  const Segment* active_x = find(across, "active");
  const Segment* active_y = find(down, "active");
  if (active_x && active_y) {
    out += rect("active", 0, 0, active_x->length * sx, active_y->length * sy, ACTIVE_FILL,
                " stroke=\"#000\" stroke-width=\"0.5\"");
    out += text(active_x->length * sx / 2, active_y->length * sy / 2,
                formatted("active %u x %u", active_x->length, active_y->length),
                " text-anchor=\"middle\" font-size=\"16\"");
  }
  std::string sync_extra = concat(" fill-opacity=\"", SYNC_OPACITY, "\"");
  if (const Segment* h = find(across, "sync")) {
    out += rect("hsync", h->start * sx, 0, h->length * sx, FRAME_HEIGHT, HSYNC_FILL, sync_extra.c_str());
  }
  if (const Segment* v = find(down, "sync")) {
    out += rect("vsync", 0, v->start * sy, FRAME_WIDTH, v->length * sy, VSYNC_FILL, sync_extra.c_str());
  }
  out += "</g>\n";

  // The line axis: one row for each stretch, under the frame.
  out += "<g class=\"line-axis\">\n";
  for (size_t i = 0; i < across.size(); ++i) {
    const Segment& s = across[i];
    double y = below + ROW * double(i);
    double x0 = LEFT + s.start * sx;
    double x1 = LEFT + (s.start + s.length) * sx;
    out += segment_line(x0, y, x1, y) + segment_line(x0, y - 4, x0, y + 4) + segment_line(x1, y - 4, x1, y + 4);
    out += text(x1 + 6, y + 4, label(s, "dots"));
  }
  out += "</g>\n";

  // The frame axis: beside the frame, its figures pushed apart where the
  // stretches are thinner than a row of text.
  out += "<g class=\"frame-axis\">\n";
  double axis_x = LEFT + FRAME_WIDTH + 12;
  double last_label = -LABEL_GAP;
  for (const Segment& s : down) {
    double y0 = TOP + s.start * sy;
    double y1 = TOP + (s.start + s.length) * sy;
    out += segment_line(axis_x, y0, axis_x, y1) + segment_line(axis_x - 4, y0, axis_x + 4, y0) +
           segment_line(axis_x - 4, y1, axis_x + 4, y1);
    double y = std::max((y0 + y1) / 2 + 4, last_label + LABEL_GAP);
    last_label = y;
    out += text(axis_x + 10, y, label(s, "lines"));
  }
  out += "</g>\n";

  // What each colour is.
  out += "<g class=\"legend\">\n";
  double legend_y = below + ROW * (LINE_AXIS_ROWS + 0.5);
  double x = LEFT;
  struct Key {
    const char* fill;
    std::string name;
  };
  for (const Key& k : {Key{ACTIVE_FILL, "active"}, Key{BLANKING_FILL, "blanking"},
                       Key{HSYNC_FILL, concat("horizontal sync, ", polarity_text(t.hsync))},
                       Key{VSYNC_FILL, concat("vertical sync, ", polarity_text(t.vsync))}}) {
    out += rect("key", x, legend_y - 10, 12, 12, k.fill, " stroke=\"#000\" stroke-width=\"0.5\"");
    out += text(x + 18, legend_y, k.name);
    x += 40 + 7.0 * double(k.name.size());
  }
  out += "</g>\n</svg>\n";
  why_not->clear();
  return out;
}

std::vector<Picture> frame_pictures(const std::vector<RunResult>& runs, std::vector<std::string>* notices) {
  std::vector<Picture> pictures;
  std::map<std::string, unsigned> seen;
  for (const RunResult& run : runs) {
    std::string why_not;
    std::optional<std::string> svg = frame_svg(run, &why_not);
    std::string mode = run.mode ? formatted("%02X", *run.mode) : std::string("current");
    if (!svg) {
      if (run.timing) notices->push_back(concat("mode ", mode, ": no picture: ", why_not));
      continue;
    }
    unsigned n = ++seen[mode];
    std::string name = concat("mode-", mode, n > 1 ? formatted("-%u", n) : std::string(), ".svg");
    pictures.push_back({name, *svg});
  }
  return pictures;
}

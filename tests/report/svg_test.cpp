// The pictures of a mode's frame: XML that parses, one frame drawing in
// each, drawn to scale, named by the mode only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "command_line.h"
#include "fixture.h"
#include "svg.h"
#include "xml_check.h"

namespace {

std::vector<const XmlElement*> with_class(const std::vector<XmlElement>& elements, const std::string& cls) {
  std::vector<const XmlElement*> out;
  for (const XmlElement& e : elements) {
    auto found = e.attributes.find("class");
    if (found != e.attributes.end() && found->second == cls) out.push_back(&e);
  }
  return out;
}

std::string attribute(const XmlElement* e, const std::string& key) {
  if (e == nullptr) return "(no element)";
  auto found = e->attributes.find(key);
  return found == e->attributes.end() ? "(none)" : found->second;
}

std::vector<std::string> texts_of(const std::string& svg) {
  std::vector<std::string> out;
  for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
    size_t start = svg.find('>', at) + 1;
    out.push_back(svg.substr(start, svg.find("</text>", start) - start));
  }
  return out;
}

bool has(const std::vector<std::string>& texts, const std::string& wanted) {
  return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

std::filesystem::path fresh_dir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::remove_all(dir);
  return dir;
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    out.insert(std::filesystem::relative(entry.path(), dir).string());
  }
  return out;
}

int run(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::istringstream in;
  std::ostringstream out, errors;
  int status = report_main(args, in, out, errors);
  if (err) *err = errors.str();
  return status;
}

}  // namespace

TEST(xml_elements, accepts_well_formed_xml_and_refuses_each_fault) {
  std::vector<XmlElement> good = xml_elements(
      "<?xml version=\"1.0\"?>\n<!-- c --><a x=\"1 &amp; 2\" y='&#60;'><b/>t &lt; &#x3C;<c>z</c></a>\n");
  ASSERT_EQ(good.size(), 3u);
  EXPECT_EQ(good[0].attributes.at("x"), "1 &amp; 2");
  EXPECT_EQ(good[2].depth, 1u);
  for (const char* bad : {"", "<a>", "<a></b>", "<a><b></a></b>", "<a/><b/>", "<a x=1/>", "<a x=\"1\" x=\"2\"/>",
                          "<a x=\"<\"/>", "<a>&</a>", "<a>&nbsp;</a>", "<a>x ]]> y</a>", "<a/>text",
                          "<a x=\"1\"y=\"2\"/>", "<a><!-- </a>", "<1a/>"}) {
    EXPECT_THROW(xml_elements(bad), XmlError) << bad;
  }
}

TEST(frame_pictures, one_picture_of_xml_with_one_frame_drawing_for_each_measured_mode) {
  std::vector<std::string> notices;
  std::vector<Picture> pictures = frame_pictures(fixture_runs("sim-vga-sweep-timing.txt"), &notices);
  EXPECT_TRUE(notices.empty());
  std::vector<std::string> names;
  for (const Picture& p : pictures) {
    names.push_back(p.file_name);
    std::vector<XmlElement> elements;
    ASSERT_NO_THROW(elements = xml_elements(p.svg)) << p.file_name;
    EXPECT_EQ(elements[0].name, "svg") << p.file_name;
    EXPECT_EQ(attribute(&elements[0], "xmlns"), "http://www.w3.org/2000/svg") << p.file_name;
    EXPECT_EQ(with_class(elements, "frame").size(), 1u) << p.file_name;
  }
  // Modes 7 and 0Fh measured nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"mode-00.svg", "mode-01.svg", "mode-02.svg", "mode-03.svg",
                                             "mode-04.svg", "mode-05.svg", "mode-06.svg", "mode-0D.svg",
                                             "mode-0E.svg", "mode-10.svg", "mode-11.svg", "mode-12.svg",
                                             "mode-13.svg"}));
}

TEST(frame_svg, draws_mode_3_to_scale_with_its_figures) {
  // 720 px for the line's 900 dots (0.8 px a dot), 540 px for its 449 lines.
  std::string why_not;
  std::optional<std::string> svg = frame_svg(fixture_runs("sim-vga-sweep-timing.txt")[3], &why_not);
  ASSERT_TRUE(svg) << why_not;
  std::vector<XmlElement> e = xml_elements(*svg);
  const XmlElement* active = with_class(e, "active").at(0);
  const XmlElement* hsync = with_class(e, "hsync").at(0);
  const XmlElement* vsync = with_class(e, "vsync").at(0);
  EXPECT_EQ(attribute(active, "width"), "576.00");
  EXPECT_EQ(attribute(active, "height"), "481.07");  // 400 x 540 / 449
  EXPECT_EQ(attribute(hsync, "x"), "612.00");        // 765 dots
  EXPECT_EQ(attribute(hsync, "width"), "86.40");     // 108 dots
  EXPECT_EQ(attribute(hsync, "height"), "540.00");
  EXPECT_EQ(attribute(vsync, "y"), "495.50");        // line 412
  EXPECT_EQ(attribute(vsync, "height"), "2.41");     // 2 lines
  std::vector<std::string> texts = texts_of(*svg);
  for (const char* figure : {"Mode 03h: 720x400 active, pixel clock 28.3221 MHz", "active 720 dots", "front 45 dots",
                             "sync 108 dots", "back 27 dots", "active 400 lines", "front 12 lines", "sync 2 lines",
                             "back 35 lines", "horizontal sync, negative", "vertical sync, positive"}) {
    EXPECT_TRUE(has(texts, figure)) << figure << "\n" << *svg;
  }
}

TEST(frame_svg, draws_what_is_known_and_says_what_is_not) {
  std::vector<RunResult> runs = fixture_runs("sim-vga-timing-unknown.txt");
  std::string why_not;
  // Mode 3: the line's parts and the active height not known.
  std::optional<std::string> svg = frame_svg(runs[0], &why_not);
  ASSERT_TRUE(svg) << why_not;
  std::vector<XmlElement> e = xml_elements(*svg);
  EXPECT_TRUE(with_class(e, "active").empty());
  EXPECT_TRUE(with_class(e, "hsync").empty());
  EXPECT_TRUE(with_class(e, "vsync").empty()) << "placed only from the active area's end";
  std::vector<std::string> texts = texts_of(*svg);
  EXPECT_TRUE(has(texts, "900 dots (active area not known)")) << *svg;
  EXPECT_TRUE(has(texts, "449 lines (active area not known)")) << *svg;
  EXPECT_TRUE(has(texts, "horizontal sync, polarity not known")) << *svg;
  EXPECT_TRUE(has(texts, "Mode 03h: -x- active, pixel clock 28.3221 MHz")) << *svg;
  // Mode 12h: the active width known, the line's parts not.
  std::vector<RunResult> parts_unknown = parse_result_file(
      "f", "Horizontal frequency:  31.468865 kHz\nVertikal   frequency:  70.086523  Hz\n"
           "Objects per line 100.\nScan lines 449 non interlaced.\n"
           "Timing: 640x480 active, line 800 dots: front - sync 96 back 32, "
           "frame 525 lines: front 10 sync 2 back 33, -hsync -vsync.\n");
  svg = frame_svg(parts_unknown[0], &why_not);
  ASSERT_TRUE(svg) << why_not;
  e = xml_elements(*svg);
  EXPECT_EQ(attribute(with_class(e, "active").at(0), "width"), "576.00");
  EXPECT_TRUE(with_class(e, "hsync").empty());
  EXPECT_EQ(with_class(e, "vsync").size(), 1u);
  EXPECT_TRUE(has(texts_of(*svg), "blanking 160 dots (front, sync, back not known)")) << *svg;
  // Mode 7: nothing measured.
  EXPECT_FALSE(frame_svg(runs[1], &why_not));
  EXPECT_EQ(why_not, "the run has no timing line");

  std::vector<RunResult> no_total = parse_result_file(
      "f", "Horizontal frequency:  31.468865 kHz\nVertikal   frequency:  70.086523  Hz\n"
           "Objects per line 100.\nScan lines 449 non interlaced.\n"
           "Timing: 720x400 active, line - dots: front 45 sync 108 back 27, "
           "frame 449 lines: front 12 sync 2 back 35, -hsync +vsync.\n");
  std::vector<std::string> notices;
  EXPECT_TRUE(frame_pictures(no_total, &notices).empty());
  EXPECT_EQ(notices, std::vector<std::string>{"mode current: no picture: the dots of a line are not known"});
}

TEST(report_main, svg_writes_each_picture_into_a_folder_it_makes_named_by_the_mode_only) {
  // A file whose name climbs out of its folder: the pictures' names do not
  // come from it.
  std::filesystem::path inputs = fresh_dir("svg_inputs") / "a";
  std::filesystem::create_directories(inputs);
  std::string sneaky = (inputs / ".." / "..%2F..%2Fevil").string();
  std::ofstream(sneaky, std::ios::binary) << fixture_bytes("sim-vga-timing-unknown.txt");
  std::string single = (inputs / "single.txt").string();
  std::string one_run = fixture_bytes("sim-vga-timing-unknown.txt");
  size_t begin = one_run.find("Horizontal");
  std::ofstream(single, std::ios::binary) << one_run.substr(begin, one_run.find("Videomode 07") - begin);

  std::filesystem::path dir = fresh_dir("svg_out") / "made" / "deep";
  std::string err;
  ASSERT_EQ(run({"--svg", dir.string(), sneaky, fixture_path("sim-vga-timing-unknown.txt"), single}, &err), REPORT_OK)
      << err;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"mode-03.svg", "mode-03-2.svg", "mode-12.svg", "mode-12-2.svg",
                                                  "mode-current.svg"}));
  EXPECT_EQ(err, "");

  // Written again over the old pictures; a file without timing lines draws none.
  ASSERT_EQ(run({"--svg", dir.string(), fixture_path("sim-vga-timing-unknown.txt")}), REPORT_OK);
  ASSERT_EQ(run({"--svg", dir.string(), fixture_path("sim-cga-sweep.txt")}, &err), REPORT_OK);
  EXPECT_EQ(err, "rastimer-report: no run has a timing line with its totals: no picture drawn\n");
}

TEST(report_main, svg_refuses_a_folder_it_cannot_make_and_a_wrong_use) {
  std::filesystem::path file = fresh_dir("svg_blocked");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file.string()) << "a file, not a folder";
  std::string err;
  EXPECT_EQ(run({"--svg", file.string(), fixture_path("sim-vga-sweep-timing.txt")}, &err), REPORT_NOT_WRITTEN);
  EXPECT_NE(err.find(": cannot be made a folder"), std::string::npos) << err;
  std::filesystem::remove(file);

  const std::string f = fixture_path("sim-vga-sweep-timing.txt");
  for (const std::vector<std::string>& args : {std::vector<std::string>{f, "--svg"},
                                               std::vector<std::string>{"--svg", "", f},
                                               std::vector<std::string>{"--svg", "a", "--svg", "b", f},
                                               std::vector<std::string>{"--svg", "a", "--compare", f, f},
                                               std::vector<std::string>{"--svg", "a", "--catalogue"}}) {
    EXPECT_EQ(run(args), REPORT_BAD_OPTION) << args.size();
  }
}

TEST(frame_svg, the_readmes_pictures_are_of_mode_3_and_12h_one_frame_each) {
  struct Case {
    const char* file;
    const char* title_start;
  };
  for (const Case& c : {Case{"vga-mode-03.svg", "Mode 03h: 720x400 active"}, Case{"vga-mode-12.svg", "Mode 12h: 640x480 active"}}) {
    std::ifstream in(std::string(REPORT_DOCS) + "/" + c.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<XmlElement> elements;
    ASSERT_NO_THROW(elements = xml_elements(bytes.str())) << c.file;
    EXPECT_EQ(with_class(elements, "frame").size(), 1u) << c.file;
    EXPECT_EQ(texts_of(bytes.str()).at(0).rfind(c.title_start, 0), 0u) << c.file;
  }
}

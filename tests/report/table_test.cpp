#include <gtest/gtest.h>

#include "table.h"

namespace {

Table small_table() {
  Table t;
  t.json_name = "rows";
  t.columns = {{"name", "name", false, true, true},
               {"MHz", "mhz", true, true, true},
               {"hidden", "hidden", false, false, true},
               {"shown only", "shown", false, true, false}};
  t.rows = {{text_cell("a, \"b\""), number_cell("3.146840"), list_cell({"x", "y"}), text_cell("s")},
            {text_cell("c|d"), number_cell("inf"), missing_cell(), missing_cell()}};
  t.notes = {"[a] a note"};
  return t;
}

}  // namespace

TEST(render_csv, is_rfc_4180_crlf_records_quoted_where_needed) {
  EXPECT_EQ(render_csv(small_table()),
            "name,MHz,hidden\r\n"
            "\"a, \"\"b\"\"\",3.146840,x; y\r\n"
            "c|d,inf,\r\n");
}

TEST(render_csv, quotes_fields_that_hold_a_carriage_return_or_a_line_feed) {
  Table t;
  t.columns = {{"a", "a", false, true, true}, {"b", "b", false, true, true}};
  t.rows = {{text_cell("two\r\nlines"), text_cell("cr\ronly")}, {text_cell("lf\nonly"), text_cell("plain")}};
  EXPECT_EQ(render_csv(t), "a,b\r\n\"two\r\nlines\",\"cr\ronly\"\r\n\"lf\nonly\",plain\r\n");
}

TEST(number_cell, only_numbers_in_json_form_go_bare) {
  for (const char* number : {"0", "-0.5", "+3.1", "31.468865", "1e5", "12.50E-3"}) {
    EXPECT_EQ(number_cell(number).type, Cell::Type::number) << number;
  }
  for (const char* text : {"031.468865", "00", ".5", "5.", "inf", "-nan", "1e", "0x10", "1,5", "", "+"}) {
    EXPECT_EQ(number_cell(text).type, Cell::Type::text) << text;
  }
}

TEST(render_json, numbers_bare_missing_null_lists_as_arrays_infinity_as_text) {
  EXPECT_EQ(render_json(small_table()),
            "{\n  \"rows\": [\n"
            "    {\"name\": \"a, \\\"b\\\"\", \"mhz\": 3.146840, \"hidden\": [\"x\", \"y\"]},\n"
            "    {\"name\": \"c|d\", \"mhz\": \"inf\", \"hidden\": null}\n"
            "  ],\n  \"notes\": [\"[a] a note\"]\n}\n");
}

TEST(render_text, aligns_columns_and_numbers_right) {
  EXPECT_EQ(render_text(small_table()),
            "name         MHz  shown only\n"
            "a, \"b\"  3.146840  s\n"
            "c|d          inf  -\n"
            "[a] a note\n");
}

TEST(render_markdown, escapes_pipes_and_aligns_numbers_right) {
  EXPECT_EQ(render_markdown(small_table()),
            "| name | MHz | shown only |\n"
            "|---|---:|---|\n"
            "| a, \"b\" | 3.146840 | s |\n"
            "| c\\|d | inf | - |\n"
            "\n[a] a note\n");
}

TEST(render_json, a_number_goes_without_its_plus_sign) {
  Table t;
  t.json_name = "rows";
  t.columns = {{"ppm", "ppm", true, true, true}};
  t.rows = {{number_cell("+3.1")}, {number_cell("-20.3")}};
  EXPECT_EQ(render_json(t), "{\n  \"rows\": [\n    {\"ppm\": 3.1},\n    {\"ppm\": -20.3}\n  ],\n  \"notes\": []\n}\n");
}

// A table of text cells and its four renderings: aligned text, Markdown,
// CSV (RFC 4180) and JSON.
#pragma once

#include <string>
#include <vector>

struct Cell {
  enum class Type { text, number, missing, list };
  Type type;
  std::string text;                // as shown; for a number its digits
  std::vector<std::string> items;  // a list's entries
};

Cell text_cell(std::string text);
Cell number_cell(std::string digits);  // a JSON number; "inf" or "nan" go as text
Cell missing_cell();                   // shown as "-", null in JSON
Cell list_cell(std::vector<std::string> items);

struct Column {
  std::string header;  // for text, Markdown and CSV
  std::string key;     // for JSON
  bool right_aligned;
  bool in_text;  // shown in the aligned text and Markdown tables
  bool in_data;  // written to CSV and JSON
};

struct Table {
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  std::vector<std::string> notes;  // lines after the text and Markdown tables
  // Lines after the notes of the text and Markdown tables only: what CSV
  // and JSON hold in columns of their own.
  std::vector<std::string> footer;
  std::string json_name;           // the JSON member that holds the rows
};

std::string render_text(const Table& table);
std::string render_markdown(const Table& table);
std::string render_csv(const Table& table);
std::string render_json(const Table& table);

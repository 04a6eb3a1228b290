#include "table.h"

#include <cstdio>

#include "text.h"

namespace {

constexpr const char* MISSING = "-";
constexpr const char* COLUMN_GAP = "  ";

std::string shown(const Cell& cell) {
  switch (cell.type) {
    case Cell::Type::missing: return MISSING;
    case Cell::Type::list: {
      std::string out;
      for (const std::string& item : cell.items) out += concat(out.empty() ? "" : "; ", item);
      return out;
    }
    default: return cell.text;
  }
}

std::vector<size_t> visible(const Table& t, bool text) {
  std::vector<size_t> out;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (text ? t.columns[i].in_text : t.columns[i].in_data) out.push_back(i);
  }
  return out;
}

// Characters on screen: a UTF-8 sequence counts once.
size_t width_of(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_value(const Cell& cell) {
  switch (cell.type) {
    case Cell::Type::missing: return "null";
    // A JSON number has no plus sign.
    case Cell::Type::number: return cell.text[0] == '+' ? cell.text.substr(1) : cell.text;
    case Cell::Type::list: {
      std::string out = "[";
      for (size_t i = 0; i < cell.items.size(); ++i) {
        out += concat(i ? ", " : "", json_string(cell.items[i]));
      }
      return out + "]";
    }
    default: return json_string(cell.text);
  }
}

// A number in JSON's own form (RFC 8259), with a plus sign allowed before it
// (json_value drops it): no leading zeros, digits on both sides of a point.
bool json_number(const std::string& s) {
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  auto digits = [&] {
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  size_t whole_from = i;
  size_t whole = digits();
  if (whole == 0 || (whole > 1 && s[whole_from] == '0')) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

}  // namespace

Cell text_cell(std::string text) { return {Cell::Type::text, std::move(text), {}}; }

Cell number_cell(std::string digits) {
  // JSON has no infinity or NaN: those stay text, as printed; so does
  // anything else that is not a number as JSON writes one.
  bool number = !digits.empty() && json_number(digits);
  return {number ? Cell::Type::number : Cell::Type::text, std::move(digits), {}};
}

Cell missing_cell() { return {Cell::Type::missing, "", {}}; }

Cell list_cell(std::vector<std::string> items) { return {Cell::Type::list, "", std::move(items)}; }

std::string render_text(const Table& t) {
  std::vector<size_t> cols = visible(t, true);
  std::vector<size_t> widths;
  for (size_t c : cols) {
    size_t w = width_of(t.columns[c].header);
    for (const auto& row : t.rows) w = std::max(w, width_of(shown(row[c])));
    widths.push_back(w);
  }
  auto line = [&](auto cell_of) {
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) {
      std::string s = cell_of(cols[i]);
      std::string pad(widths[i] - width_of(s), ' ');
      bool last = i + 1 == cols.size();
      if (t.columns[cols[i]].right_aligned) {
        out += pad + s;
      } else {
        out += s + (last ? "" : pad);
      }
      if (!last) out += COLUMN_GAP;
    }
    return out + "\n";
  };
  std::string out = line([&](size_t c) { return t.columns[c].header; });
  for (const auto& row : t.rows) out += line([&](size_t c) { return shown(row[c]); });
  for (const std::string& note : t.notes) out += note + "\n";
  for (const std::string& below : t.footer) out += below + "\n";
  return out;
}

std::string render_markdown(const Table& t) {
  std::vector<size_t> cols = visible(t, true);
  auto escaped = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
  };
  std::string out = "|";
  for (size_t c : cols) out += concat(" ", escaped(t.columns[c].header), " |");
  out += "\n|";
  for (size_t c : cols) out += t.columns[c].right_aligned ? "---:|" : "---|";
  out += "\n";
  for (const auto& row : t.rows) {
    out += "|";
    for (size_t c : cols) out += concat(" ", escaped(shown(row[c])), " |");
    out += "\n";
  }
  // Each note a paragraph of its own.
  for (const std::string& note : t.notes) out += concat("\n", note, "\n");
  for (const std::string& below : t.footer) out += concat("\n", below, "\n");
  return out;
}

std::string render_csv(const Table& t) {
  std::vector<size_t> cols = visible(t, false);
  auto record = [&](auto field_of) {
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) out += concat(i ? "," : "", csv_field(field_of(cols[i])));
    return out + "\r\n";
  };
  std::string out = record([&](size_t c) { return t.columns[c].header; });
  for (const auto& row : t.rows) {
    out += record([&](size_t c) { return row[c].type == Cell::Type::missing ? "" : shown(row[c]); });
  }
  return out;
}

std::string render_json(const Table& t) {
  std::vector<size_t> cols = visible(t, false);
  std::string out = concat("{\n  ", json_string(t.json_name), ": [");
  for (size_t r = 0; r < t.rows.size(); ++r) {
    out += r ? ",\n    {" : "\n    {";
    for (size_t i = 0; i < cols.size(); ++i) {
      out += concat(i ? ", " : "", json_string(t.columns[cols[i]].key), ": ",
                    json_value(t.rows[r][cols[i]]));
    }
    out += "}";
  }
  out += t.rows.empty() ? "]" : "\n  ]";
  out += ",\n  \"notes\": [";
  for (size_t i = 0; i < t.notes.size(); ++i) out += concat(i ? ", " : "", json_string(t.notes[i]));
  return out + "]\n}\n";
}

// A small XML well-formedness check for the tests: one root element, tags
// that nest and close, attributes quoted and not repeated, text and values
// without a bare '<' or '&' (only the five named and numeric references),
// comments, and an XML declaration at the start. It gives the elements in
// document order; it throws XmlError at the first fault.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct XmlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  size_t depth;  // 0 for the root
};

class XmlChecker {
 public:
  explicit XmlChecker(const std::string& text) : s_(text) {}

  std::vector<XmlElement> elements() {
    if (s_.compare(0, 5, "<?xml") == 0) {
      size_t end = s_.find("?>");
      if (end == std::string::npos) fail("an XML declaration that does not end");
      at_ = end + 2;
    }
    skip_misc();
    if (at_ >= s_.size() || s_[at_] != '<') fail("no root element");
    element(0);
    skip_misc();
    if (at_ != s_.size()) fail("content after the root element");
    return out_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw XmlError(what + " at byte " + std::to_string(at_));
  }

  static bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
  }

  void skip_space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r')) ++at_;
  }

  // Whitespace and comments between elements.
  void skip_misc() {
    for (;;) {
      skip_space();
      if (s_.compare(at_, 4, "<!--") != 0) return;
      comment();
    }
  }

  void comment() {
    size_t end = s_.find("-->", at_ + 4);
    if (end == std::string::npos) fail("a comment that does not end");
    at_ = end + 3;
  }

  std::string name() {
    size_t start = at_;
    if (at_ >= s_.size() || std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-') fail("no name");
    while (at_ < s_.size() && name_char(s_[at_])) ++at_;
    if (at_ == start) fail("no name");
    return s_.substr(start, at_ - start);
  }

  // "&amp;", "&#60;", "&#x3C;" and the like.
  void reference() {
    size_t end = s_.find(';', at_);
    if (end == std::string::npos) fail("a bare &");
    std::string ref = s_.substr(at_ + 1, end - at_ - 1);
    bool named = ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
    bool numeric = ref.size() > 1 && ref[0] == '#' &&
                   (ref[1] == 'x' ? ref.size() > 2 && ref.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos
                                  : ref.find_first_not_of("0123456789", 1) == std::string::npos);
    if (!named && !numeric) fail("an unknown reference &" + ref + ";");
    at_ = end + 1;
  }

  void element(size_t depth) {
    ++at_;  // '<'
    XmlElement e{name(), {}, depth};
    for (;;) {
      size_t before = at_;
      skip_space();
      if (at_ >= s_.size()) fail("a tag that does not end");
      if (s_[at_] == '/' || s_[at_] == '>') break;
      if (at_ == before) fail("no space before an attribute");
      std::string key = name();
      skip_space();
      if (at_ >= s_.size() || s_[at_] != '=') fail("an attribute without a value");
      ++at_;
      skip_space();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) fail("an unquoted value");
      char quote = s_[at_++];
      std::string value;
      while (at_ < s_.size() && s_[at_] != quote) {
        if (s_[at_] == '<') fail("a '<' in a value");
        if (s_[at_] == '&') {
          size_t start = at_;
          reference();
          value += s_.substr(start, at_ - start);
        } else {
          value += s_[at_++];
        }
      }
      if (at_ >= s_.size()) fail("a value that does not end");
      ++at_;
      if (!e.attributes.emplace(key, value).second) fail("attribute " + key + " twice");
    }
    out_.push_back(e);
    if (s_[at_] == '/') {
      if (s_.compare(at_, 2, "/>") != 0) fail("a '/' inside a tag");
      at_ += 2;
      return;
    }
    ++at_;  // '>'
    for (;;) {
      if (at_ >= s_.size()) fail("element " + e.name + " does not close");
      char c = s_[at_];
      if (c == '&') {
        reference();
      } else if (s_.compare(at_, 4, "<!--") == 0) {
        comment();
      } else if (s_.compare(at_, 2, "</") == 0) {
        at_ += 2;
        if (name() != e.name) fail("element " + e.name + " closed by another name");
        skip_space();
        if (at_ >= s_.size() || s_[at_] != '>') fail("an end tag that does not end");
        ++at_;
        return;
      } else if (c == '<') {
        element(depth + 1);
      } else if (c == '>' && s_.compare(at_ >= 2 ? at_ - 2 : 0, 3, "]]>") == 0) {
        fail("]]> in text");
      } else {
        ++at_;
      }
    }
  }

  const std::string& s_;
  size_t at_ = 0;
  std::vector<XmlElement> out_;
};

inline std::vector<XmlElement> xml_elements(const std::string& text) { return XmlChecker(text).elements(); }

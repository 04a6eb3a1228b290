// A line-by-line parser for the textual IR: each global, each function header
// and each instruction stands on one line of its own in LLVM's output.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "ir.h"

namespace ir86 {

namespace {

struct Token {
  enum class Kind { word, local, global, integer, string, punct, end };
  Kind kind = Kind::end;
  std::string text;
};

// Removes a comment (from ';') and the metadata attachments (from ", !") that
// lie outside quotes.
std::string strip_line(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return line.substr(0, i);
    if (c == ',' && line.compare(i, 3, ", !") == 0) return line.substr(0, i);
  }
  return line;
}

// The name inside quotes, with LLVM's \XX escapes decoded.
std::string unquote(const std::string& text, size_t& i) {
  std::string out;
  ++i;  // the opening quote
  while (i < text.size() && text[i] != '"') {
    if (text[i] == '\\' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      out += static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 3;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else {
      out += text[i++];
    }
  }
  ++i;  // the closing quote
  return out;
}

bool name_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '-';
}

std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%' || c == '@') {
      Token t{c == '%' ? Token::Kind::local : Token::Kind::global, ""};
      ++i;
      if (i < line.size() && line[i] == '"') {
        t.text = unquote(line, i);
      } else {
        while (i < line.size() && name_char(line[i])) t.text += line[i++];
      }
      tokens.push_back(t);
    } else if (c == 'c' && i + 1 < line.size() && line[i + 1] == '"') {
      ++i;
      tokens.push_back({Token::Kind::string, unquote(line, i)});
    } else if (c == '#') {
      // An attribute group: nothing here depends on it.
      ++i;
      while (i < line.size() && isdigit(static_cast<unsigned char>(line[i]))) ++i;
    } else if (isdigit(static_cast<unsigned char>(c)) ||
               (c == '-' && i + 1 < line.size() && isdigit(static_cast<unsigned char>(line[i + 1])))) {
      Token t{Token::Kind::integer, ""};
      while (i < line.size() && (isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-' ||
                                 line[i] == '+' || line[i] == '.')) {
        t.text += line[i++];
      }
      tokens.push_back(t);
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '"') {
      Token t{Token::Kind::word, ""};
      if (c == '"') {
        t.text = unquote(line, i);
      } else if (line.compare(i, 3, "...") == 0) {
        t = {Token::Kind::punct, "..."};
        i += 3;
      } else {
        while (i < line.size() && name_char(line[i])) t.text += line[i++];
      }
      tokens.push_back(t);
    } else {
      tokens.push_back({Token::Kind::punct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

struct Parser;

// The parsing state of one line.
struct Cursor {
  Parser& parser;
  std::vector<Token> tokens;
  size_t at = 0;
  int line;
  const std::string& text;
  TypeRef byval = nullptr;  // set by a byval attribute

  const Token& peek(size_t ahead = 0) const {
    static const Token end{};
    return at + ahead < tokens.size() ? tokens[at + ahead] : end;
  }
  Token next() { return at < tokens.size() ? tokens[at++] : Token{}; }
  bool is(const char* word) const {
    return (peek().kind == Token::Kind::word || peek().kind == Token::Kind::punct) && peek().text == word;
  }
  bool accept(const char* word) {
    if (!is(word)) return false;
    ++at;
    return true;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw Refusal("line " + std::to_string(line) + ": " + what + ": " + text);
  }
  void expect(const char* word) {
    if (!accept(word)) fail(std::string("expected '") + word + "'");
  }
  uint64_t integer() {
    Token t = next();
    if (t.kind != Token::Kind::integer) fail("expected a number");
    return static_cast<uint64_t>(std::strtoll(t.text.c_str(), nullptr, 10));
  }

  TypeRef type();
  Operand value(const TypeRef& value_type);
  bool skip_attribute();
  void skip_attributes();
  std::string extension_attributes();
};

TypeRef make(Type t) { return std::make_shared<const Type>(std::move(t)); }

TypeRef integer_type(unsigned bits) {
  Type t;
  t.kind = Type::Kind::integer;
  t.bits = bits;
  return make(t);
}

TypeRef pointer_to(const TypeRef& element) {
  Type t;
  t.kind = Type::Kind::pointer;
  t.element = element;
  return make(t);
}

struct Parser {
  std::map<std::string, std::string> type_lines;  // named type -> its definition's text
  std::map<std::string, int> type_line_numbers;
  std::map<std::string, TypeRef> named;

  TypeRef named_type(const std::string& name, const Cursor& from) {
    auto found = named.find(name);
    if (found != named.end()) return found->second;
    auto text = type_lines.find(name);
    if (text == type_lines.end()) from.fail("unknown type %" + name);
    Cursor c{*this, tokenize(text->second), 0, type_line_numbers[name], text->second};
    c.next();  // %name
    c.expect("=");
    c.expect("type");
    if (c.is("opaque")) c.fail("opaque structure");
    TypeRef t = c.type();
    Type copy = *t;
    copy.name = name;
    named[name] = make(copy);
    return named[name];
  }
};

TypeRef Cursor::type() {
  TypeRef t;
  Token first = next();
  if (first.kind == Token::Kind::word && first.text.size() > 1 && first.text[0] == 'i' &&
      isdigit(static_cast<unsigned char>(first.text[1]))) {
    t = integer_type(static_cast<unsigned>(std::atoi(first.text.c_str() + 1)));
  } else if (first.kind == Token::Kind::word && (first.text == "void" || first.text == "double" ||
                                                 first.text == "float" || first.text == "label")) {
    Type b;
    b.kind = first.text == "void"     ? Type::Kind::void_
             : first.text == "double" ? Type::Kind::double_
             : first.text == "float"  ? Type::Kind::float_
                                      : Type::Kind::label;
    t = make(b);
  } else if (first.kind == Token::Kind::word && first.text == "ptr") {
    t = pointer_to(integer_type(8));
  } else if (first.kind == Token::Kind::local) {
    t = parser.named_type(first.text, *this);
  } else if (first.kind == Token::Kind::punct && first.text == "[") {
    Type a;
    a.kind = Type::Kind::array;
    a.count = integer();
    expect("x");
    a.element = type();
    expect("]");
    t = make(a);
  } else if (first.kind == Token::Kind::punct && (first.text == "{" || first.text == "<")) {
    Type s;
    s.kind = Type::Kind::structure;
    s.packed = first.text == "<";
    if (s.packed) expect("{");
    if (!is("}")) {
      do s.fields.push_back(type());
      while (accept(","));
    }
    expect("}");
    if (s.packed) expect(">");
    t = make(s);
  } else {
    --at;
    fail("expected a type");
  }
  while (true) {
    if (accept("*")) {
      t = pointer_to(t);
    } else if (is("(")) {
      next();
      Type f;
      f.kind = Type::Kind::function;
      f.element = t;
      while (!accept(")")) {
        if (accept("...")) {
          f.variadic = true;
        } else {
          f.fields.push_back(type());
          skip_attributes();
        }
        accept(",");
      }
      t = make(f);
    } else {
      return t;
    }
  }
}

// Skips one parameter or call attribute that changes nothing in this
// translation; false when the next token is none.
bool Cursor::skip_attribute() {
  static const char* plain[] = {"noundef", "nonnull", "nocapture", "readonly", "writeonly",
                                "noalias", "immarg", "returned", "nofree", "readnone",
                                "nounwind", "noinline", "optsize", "willreturn", "mustprogress",
                                "zeroext", "signext", "dso_local", "local_unnamed_addr",
                                "unnamed_addr", "fastcc", "ccc", "internal", "private",
                                "hidden", "weak_odr", "linkonce_odr", "noreturn", "minsize"};
  for (const char* word : plain) {
    if (accept(word)) return true;
  }
  if (accept("align")) {
    integer();
    return true;
  }
  if (accept("dereferenceable") || accept("dereferenceable_or_null")) {
    expect("(");
    integer();
    expect(")");
    return true;
  }
  if (accept("sret")) {  // a pointer like any other: the caller's memory for the result
    expect("(");
    type();
    expect(")");
    return true;
  }
  if (accept("byval")) {  // a copy of the structure is the argument itself
    expect("(");
    byval = type();
    expect(")");
    return true;
  }
  if (is("inreg") || is("inalloca") || is("preallocated")) {
    fail("attribute '" + peek().text + "'");
  }
  return false;
}

void Cursor::skip_attributes() {
  while (skip_attribute()) {
  }
}

// Reads attributes up to the next type or value, and returns "zeroext",
// "signext" or "" for the extension among them.
std::string Cursor::extension_attributes() {
  std::string extension;
  byval = nullptr;
  while (true) {
    if (is("zeroext") || is("signext")) extension = peek().text;
    if (!skip_attribute()) return extension;
  }
}

Operand constant(const TypeRef& type, uint64_t value) {
  Operand o;
  o.kind = Operand::Kind::constant;
  o.type = type;
  o.value = value;
  return o;
}

Operand Cursor::value(const TypeRef& value_type) {
  Token t = next();
  Operand o;
  o.type = value_type;
  if (t.kind == Token::Kind::local) {
    o.kind = Operand::Kind::local;
    o.name = t.text;
    return o;
  }
  if (t.kind == Token::Kind::global) {
    o.kind = Operand::Kind::global_address;
    o.name = t.text;
    return o;
  }
  if (t.kind == Token::Kind::integer) {
    if (value_type->kind == Type::Kind::double_ || value_type->kind == Type::Kind::float_) {
      uint64_t bits = 0;
      if (t.text.rfind("0x", 0) == 0) {
        bits = std::strtoull(t.text.c_str() + 2, nullptr, 16);
        if (value_type->kind == Type::Kind::float_) {
          // LLVM writes a float constant as the double of the same value.
          double d = __builtin_bit_cast(double, bits);
          bits = __builtin_bit_cast(uint32_t, static_cast<float>(d));
        }
      } else {
        double d = std::strtod(t.text.c_str(), nullptr);
        bits = value_type->kind == Type::Kind::double_ ? __builtin_bit_cast(uint64_t, d)
                                                 : __builtin_bit_cast(uint32_t, static_cast<float>(d));
      }
      return constant(value_type, bits);
    }
    return constant(value_type, static_cast<uint64_t>(std::strtoll(t.text.c_str(), nullptr, 10)));
  }
  if (t.kind == Token::Kind::word) {
    if (t.text == "true") return constant(value_type, 1);
    if (t.text == "false" || t.text == "null" || t.text == "zeroinitializer") return constant(value_type, 0);
    if (t.text == "undef" || t.text == "poison") return o;
    if (t.text == "getelementptr") {
      accept("inbounds");
      expect("(");
      TypeRef source = type();
      expect(",");
      TypeRef base_type = type();
      Operand base = value(base_type);
      if (base.kind != Operand::Kind::global_address) fail("constant getelementptr off a non-global");
      TypeRef current = source;
      bool first_index = true;
      while (accept(",")) {
        accept("inrange");
        TypeRef index_type = type();
        Operand index = value(index_type);
        if (index.kind != Operand::Kind::constant) fail("constant getelementptr with a variable index");
        int64_t n = static_cast<int64_t>(index.value);
        if (first_index) {
          base.offset += static_cast<int32_t>(n * size_of(*current));
          first_index = false;
        } else if (current->kind == Type::Kind::structure) {
          base.offset += static_cast<int32_t>(field_offset(*current, static_cast<uint64_t>(n)));
          current = current->fields.at(static_cast<size_t>(n));
        } else if (current->kind == Type::Kind::array) {
          current = current->element;
          base.offset += static_cast<int32_t>(n * size_of(*current));
        } else {
          fail("getelementptr into a scalar");
        }
      }
      expect(")");
      base.type = value_type;
      return base;
    }
    if (t.text == "bitcast") {
      expect("(");
      TypeRef from = type();
      Operand inner = value(from);
      expect("to");
      type();
      expect(")");
      inner.type = value_type;
      return inner;
    }
  }
  --at;
  fail("operand '" + t.text + "' not handled");
}

unsigned bits_of(const Type& t) { return t.kind == Type::Kind::integer ? t.bits : words_of(t) * 16; }

uint64_t mask_to(const Type& t, uint64_t v) {
  unsigned bits = bits_of(t);
  return bits >= 64 ? v : v & ((uint64_t(1) << bits) - 1);
}

// Lays down the initial bytes of a constant of `type` at `offset`.
void encode(Cursor& c, const TypeRef& type, Global& g, uint32_t offset) {
  if (c.accept("zeroinitializer") || c.accept("undef") || c.accept("poison")) return;
  switch (type->kind) {
    case Type::Kind::integer:
    case Type::Kind::pointer:
    case Type::Kind::double_:
    case Type::Kind::float_: {
      Operand v = c.value(type);
      if (v.kind == Operand::Kind::global_address) {
        g.relocations.push_back({offset, v.name, v.offset});
      } else if (v.kind == Operand::Kind::constant) {
        uint64_t bits = mask_to(*type, v.value);
        for (uint32_t i = 0; i < size_of(*type); ++i) g.bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
      } else if (v.kind != Operand::Kind::undefined) {
        c.fail("initializer not constant");
      }
      return;
    }
    case Type::Kind::array: {
      if (c.peek().kind == Token::Kind::string) {
        std::string s = c.next().text;
        for (size_t i = 0; i < s.size(); ++i) g.bytes[offset + i] = static_cast<uint8_t>(s[i]);
        return;
      }
      c.expect("[");
      uint32_t element = size_of(*type->element);
      for (uint64_t i = 0; i < type->count; ++i) {
        if (i > 0) c.expect(",");
        c.type();
        encode(c, type->element, g, offset + static_cast<uint32_t>(i) * element);
      }
      c.expect("]");
      return;
    }
    case Type::Kind::structure: {
      if (type->packed) c.expect("<");
      c.expect("{");
      for (size_t i = 0; i < type->fields.size(); ++i) {
        if (i > 0) c.expect(",");
        c.type();
        encode(c, type->fields[i], g, offset + field_offset(*type, i));
      }
      c.expect("}");
      if (type->packed) c.expect(">");
      return;
    }
    default:
      c.fail("initializer of type " + type_text(*type));
  }
}

Global parse_global(Cursor& c) {
  Global g;
  g.name = c.next().text;
  c.expect("=");
  while (!c.is("global") && !c.is("constant")) {
    if (c.accept("external") || c.accept("extern_weak")) c.fail("external global");
    if (c.peek().kind == Token::Kind::end) c.fail("global without storage");
    c.next();
  }
  g.constant = c.next().text == "constant";
  g.type = c.type();
  g.bytes.assign(size_of(*g.type), 0);
  g.align = align_of(*g.type);
  if (c.is("zeroinitializer")) g.zero = true;
  encode(c, g.type, g, 0);
  while (c.accept(",")) {
    if (c.accept("align")) {
      g.align = static_cast<unsigned>(c.integer());
    } else {
      c.fail("global attribute");
    }
  }
  bool all_zero = g.relocations.empty();
  for (uint8_t b : g.bytes) all_zero = all_zero && b == 0;
  g.zero = all_zero;
  return g;
}

Function parse_header(Cursor& c) {
  Function f;
  f.line = c.line;
  c.expect("define");
  f.return_extension = c.extension_attributes();
  f.return_type = c.type();
  f.return_extension += c.extension_attributes();
  Token name = c.next();
  if (name.kind != Token::Kind::global) c.fail("expected the function's name");
  f.name = name.text;
  c.expect("(");
  while (!c.accept(")")) {
    if (c.accept("...")) {
      f.variadic = true;
    } else {
      Parameter p;
      p.type = c.type();
      p.extension = c.extension_attributes();
      p.byval = c.byval;
      Token n = c.next();
      if (n.kind != Token::Kind::local) c.fail("parameter without a name (run instnamer)");
      p.name = n.text;
      f.parameters.push_back(p);
    }
    c.accept(",");
  }
  return f;
}

Instruction parse_instruction(Cursor& c) {
  Instruction in;
  in.line = c.line;
  in.text = c.text;
  if (c.peek().kind == Token::Kind::local && c.peek(1).text == "=") {
    in.result = c.next().text;
    c.next();
  }
  c.accept("tail") || c.accept("musttail") || c.accept("notail");
  Token op = c.next();
  if (!opcode_named(op.text, in.opcode)) c.fail("instruction '" + op.text + "' not handled");
  const Opcode o = in.opcode;
  if (o <= Opcode::ashr) {
    while (c.accept("nuw") || c.accept("nsw") || c.accept("exact")) {
    }
    in.type = c.type();
    in.operands.push_back(c.value(in.type));
    c.expect(",");
    in.operands.push_back(c.value(in.type));
  } else if (o == Opcode::icmp) {
    const std::string predicate = c.next().text;
    if (!predicate_named(predicate, in.predicate)) c.fail("icmp predicate '" + predicate + "'");
    TypeRef t = c.type();
    in.operands.push_back(c.value(t));
    c.expect(",");
    in.operands.push_back(c.value(t));
    in.type = integer_type(1);
  } else if (o == Opcode::load) {
    in.is_volatile = c.accept("volatile");
    in.type = c.type();
    c.expect(",");
    TypeRef p = c.type();
    in.operands.push_back(c.value(p));
  } else if (o == Opcode::store) {
    in.is_volatile = c.accept("volatile");
    in.type = c.type();
    in.operands.push_back(c.value(in.type));
    c.expect(",");
    TypeRef p = c.type();
    in.operands.push_back(c.value(p));
  } else if (o == Opcode::alloca) {
    in.source_type = c.type();
    in.type = pointer_to(in.source_type);
    if (c.accept(",") && !c.is("align")) {
      TypeRef n = c.type();
      Operand count = c.value(n);
      if (count.kind != Operand::Kind::constant) c.fail("alloca of a variable size");
      Type a;
      a.kind = Type::Kind::array;
      a.count = count.value;
      a.element = in.source_type;
      in.source_type = make(a);
    }
  } else if (o == Opcode::getelementptr) {
    c.accept("inbounds");
    in.source_type = c.type();
    c.expect(",");
    TypeRef p = c.type();
    in.operands.push_back(c.value(p));
    while (c.accept(",")) {
      c.accept("inrange");
      TypeRef t = c.type();
      in.operands.push_back(c.value(t));
    }
    in.type = pointer_to(integer_type(8));  // only its size matters
  } else if (o == Opcode::zext || o == Opcode::sext || o == Opcode::trunc || o == Opcode::bitcast ||
             o == Opcode::ptrtoint) {
    TypeRef from = c.type();
    in.operands.push_back(c.value(from));
    c.expect("to");
    in.type = c.type();
  } else if (o == Opcode::select) {
    TypeRef ct = c.type();
    in.operands.push_back(c.value(ct));
    c.expect(",");
    in.type = c.type();
    in.operands.push_back(c.value(in.type));
    c.expect(",");
    c.type();
    in.operands.push_back(c.value(in.type));
  } else if (o == Opcode::freeze) {
    in.type = c.type();
    in.operands.push_back(c.value(in.type));
  } else if (o == Opcode::br) {
    if (c.accept("label")) {
      in.labels.push_back(c.next().text);
    } else {
      TypeRef ct = c.type();
      in.operands.push_back(c.value(ct));
      c.expect(",");
      c.expect("label");
      in.labels.push_back(c.next().text);
      c.expect(",");
      c.expect("label");
      in.labels.push_back(c.next().text);
    }
  } else if (o == Opcode::ret) {
    if (!c.accept("void")) {
      in.type = c.type();
      in.operands.push_back(c.value(in.type));
    }
  } else if (o == Opcode::unreachable) {
  } else if (o == Opcode::va_arg) {
    TypeRef p = c.type();
    in.operands.push_back(c.value(p));
    c.expect(",");
    in.type = c.type();
  } else if (o == Opcode::call) {
    in.result_extension = c.extension_attributes();
    TypeRef t = c.type();
    TypeRef callee_type;
    if (t->kind == Type::Kind::function) {
      callee_type = t;
      t = t->element;
    }
    c.extension_attributes();
    in.type = t;
    if (c.is("asm")) c.fail("inline assembly");
    in.operands.push_back(c.value(pointer_to(t)));
    c.expect("(");
    while (!c.accept(")")) {
      TypeRef at = c.type();
      in.argument_extension.push_back(c.extension_attributes());
      in.argument_byval.push_back(c.byval);
      in.operands.push_back(c.value(at));
      c.accept(",");
    }
  } else {
    c.fail(std::string("instruction '") + opcode_name(o) + "' not handled");
  }
  if (o != Opcode::call && o != Opcode::load && o != Opcode::store && o != Opcode::alloca) {
    if (c.peek().kind != Token::Kind::end) c.fail("unexpected text after the instruction");
  }
  return in;
}

}  // namespace

Module parse_module(const std::string& text) {
  Parser parser;
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Named types first: a type may be used before the line that defines it.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string s = strip_line(lines[i]);
    auto tokens = tokenize(s);
    if (tokens.size() >= 3 && tokens[0].kind == Token::Kind::local && tokens[1].text == "=" &&
        tokens[2].text == "type") {
      parser.type_lines[tokens[0].text] = s;
      parser.type_line_numbers[tokens[0].text] = static_cast<int>(i + 1);
    }
  }

  Module module;
  Function* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string s = strip_line(lines[i]);
    Cursor c{parser, tokenize(s), 0, static_cast<int>(i + 1), lines[i]};
    if (c.tokens.empty()) continue;
    const Token& first = c.tokens[0];
    if (current != nullptr) {
      if (first.text == "}" && first.kind == Token::Kind::punct) {
        current = nullptr;
      } else if (c.tokens.size() == 2 && c.tokens[1].text == ":" &&
                 (first.kind == Token::Kind::word || first.kind == Token::Kind::integer)) {
        current->blocks.push_back({first.text, {}});
      } else if (s.find("@llvm.experimental.noalias.scope.decl(") != std::string::npos) {
        // An optimiser's note on which pointers do not alias, with a
        // metadata operand: no code.
      } else {
        if (current->blocks.empty()) current->blocks.push_back({"entry?", {}});
        current->blocks.back().instructions.push_back(parse_instruction(c));
      }
      continue;
    }
    if (first.kind == Token::Kind::word &&
        (first.text == "source_filename" || first.text == "target" || first.text == "declare" ||
         first.text == "attributes")) {
      continue;
    }
    if (first.kind == Token::Kind::punct && first.text == "!") continue;
    // "$name = comdat any": a linker's grouping of inline functions, which
    // one module of the whole program does not need.
    if (s[0] == '$' && s.find("comdat") != std::string::npos) continue;
    if (first.kind == Token::Kind::local) continue;  // a named type, read above
    if (first.kind == Token::Kind::global) {
      module.globals.push_back(parse_global(c));
      continue;
    }
    if (first.kind == Token::Kind::word && first.text == "define") {
      module.functions.push_back(parse_header(c));
      current = &module.functions.back();
      continue;
    }
    c.fail("top-level line not handled");
  }
  module.named_types = parser.named;
  return module;
}

std::string type_text(const Type& t) {
  switch (t.kind) {
    case Type::Kind::void_:
      return "void";
    case Type::Kind::integer:
      return "i" + std::to_string(t.bits);
    case Type::Kind::float_:
      return "float";
    case Type::Kind::double_:
      return "double";
    case Type::Kind::pointer:
      return type_text(*t.element) + "*";
    case Type::Kind::array:
      return "[" + std::to_string(t.count) + " x " + type_text(*t.element) + "]";
    case Type::Kind::structure:
      return t.name.empty() ? "{...}" : "%" + t.name;
    case Type::Kind::function:
      return type_text(*t.element) + " (...)";
    case Type::Kind::label:
      return "label";
  }
  return "?";
}

}  // namespace ir86

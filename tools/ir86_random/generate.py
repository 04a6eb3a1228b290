"""Random C++ programs over what the 8086 translator takes.

Each program is one source file: a namespace of its own (globals, structure
types, a few helper functions with many arguments) and an entry point
`extern "C" void random_program_<n>()` that prints its results through the
test programs' output functions (out_hex, out_char, out_flush). The same
source is built for the host and through the 8086 pipeline.

Every operation means the same under the host's 32-bit int and the 8086
build's 16-bit int: arithmetic that may wrap is done in an unsigned type at
least as wide as the value (and in uint32_t for 8- and 16-bit products, which
a 32-bit int could overflow); compares are between values of one type;
divisors are never 0, and never -1 for a dividend that is the minimum; shift
counts are below the width; signed values are only shifted right.
"""

import random

# Each integer type: its name, width, signedness.
TYPES = [
    ("uint8_t", 8, False),
    ("int8_t", 8, True),
    ("uint16_t", 16, False),
    ("int16_t", 16, True),
    ("uint32_t", 32, False),
    ("int32_t", 32, True),
    ("uint64_t", 64, False),
    ("int64_t", 64, True),
]
TYPE_BY_NAME = {t[0]: t for t in TYPES}

COMPARES = ["==", "!=", "<", "<=", ">", ">="]


def unsigned_of(width):
    return "uint%d_t" % width


def minimum_of(t):
    name, width, signed = t
    if not signed:
        return "0"
    # The minimum as the C++ both builds read the same way: from its unsigned bits.
    return "(%s)(%s)0x%X%s" % (name, unsigned_of(width), 1 << (width - 1), "ull" if width == 64 else "ul")


def literal(rng, t):
    name, width, _ = t
    kind = rng.randrange(6)
    if kind == 0:
        bits = rng.choice([0, 1, 2, 3, 7])
    elif kind == 1:
        bits = (1 << width) - rng.choice([1, 2])
    elif kind == 2:
        bits = 1 << (width - 1)
    elif kind == 3:
        bits = (1 << (width - 1)) - 1
    else:
        bits = rng.getrandbits(width)
    suffix = "ull" if width == 64 else "ul"
    return "(%s)0x%X%s" % (name, bits, suffix)


class Scope:
    def __init__(self):
        self.values = []  # (expression text, type): readable leaves
        self.flags = []  # bool variables, each read and written
        self.assignable = []  # (lvalue text, type)
        self.arrays = []  # (name, element type, length): length a power of two
        self.structs = []  # (name, struct)
        self.struct_arrays = []  # (name, struct, length): length a power of two

    def copy(self):
        s = Scope()
        s.values = list(self.values)
        s.flags = list(self.flags)
        s.assignable = list(self.assignable)
        s.arrays = list(self.arrays)
        s.structs = list(self.structs)
        s.struct_arrays = list(self.struct_arrays)
        return s


class Struct:
    def __init__(self, name, fields):
        self.name = name
        self.fields = fields  # (field name, type, array length or 0)


def parameter_type(t):
    if isinstance(t, Struct):
        return t.name
    if t[0] == "pointer":
        return t[1][0] + "*"
    return t[0]


class Generator:
    def __init__(self, seed, index):
        self.rng = random.Random(seed)
        self.index = index
        self.counter = 0
        self.structs = []
        self.functions = []  # (name, return type or Struct, parameters [(name, type or Struct)])
        self.lines = []
        self.depth = 0
        self.loop_depth = 0
        self.pointers = set()  # the arrays that are pointers: parameters and global pointers
        # Each program draws on some of the types and of the operations only
        # (swarm testing): a program of 8-bit values alone, or without
        # products, reaches shapes that a mix of everything rarely does.
        self.types = self.rng.sample(TYPES, self.rng.randrange(2, len(TYPES) + 1))
        self.operations = sorted(self.rng.sample(range(14), self.rng.randrange(5, 15)))

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def emit(self, text):
        self.lines.append("  " * self.depth + text)

    def any_type(self):
        return self.rng.choice(self.types)

    # --- expressions -----------------------------------------------------

    def leaf(self, t, scope):
        rng = self.rng
        choice = rng.randrange(10)
        if choice < 2 or not scope.values:
            return literal(rng, t)
        if choice < 8:
            text, st = rng.choice(scope.values)
            return text if st == t else "(%s)%s" % (t[0], text)
        if choice == 8 and scope.arrays:
            name, et, length = rng.choice(scope.arrays)
            index = self.index_expression(length, scope)
            return "(%s)%s[%s]" % (t[0], name, index)
        if scope.structs or scope.struct_arrays:
            name, st = self.struct_ref(scope)
            fname, ft, flen = rng.choice(st.fields)
            if flen:
                return "(%s)%s.%s[%d]" % (t[0], name, fname, rng.randrange(flen))
            return "(%s)%s.%s" % (t[0], name, fname)
        return literal(rng, t)

    def struct_ref(self, scope):
        """A structure to read or write: one, or an element of an array of them."""
        if scope.struct_arrays and (not scope.structs or self.rng.randrange(3) == 0):
            name, st, length = self.rng.choice(scope.struct_arrays)
            return "%s[%s]" % (name, self.index_expression(length, scope)), st
        return self.rng.choice(scope.structs)

    def index_expression(self, length, scope):
        if self.rng.randrange(3) == 0 or not scope.values:
            return str(self.rng.randrange(length))
        text, st = self.rng.choice(scope.values)
        return "(uint16_t)((%s)%s & %d)" % (unsigned_of(st[1]), text, length - 1)

    def expression(self, t, scope, depth):
        rng = self.rng
        if depth <= 0 or rng.randrange(4) == 0:
            return self.leaf(t, scope)
        name, width, signed = t
        u = unsigned_of(width)
        kind = rng.choice(self.operations)
        a = self.expression(t, scope, depth - 1)
        if kind <= 3:
            op = rng.choice(["+", "-", "&", "|", "^", "+", "-"])
            b = self.expression(t, scope, depth - 1)
            return "(%s)((%s)%s %s (%s)%s)" % (name, u, a, op, u, b)
        if kind == 4:
            b = self.expression(t, scope, depth - 1)
            wide = "uint32_t" if width <= 32 else "uint64_t"
            return "(%s)((%s)(%s)%s * (%s)(%s)%s)" % (name, wide, u, a, wide, u, b)
        if kind == 5:
            return self.division(t, scope)
        if kind == 6:
            count = self.shift_count(width, scope)
            if rng.randrange(2) == 0:
                wide = u if width > 16 else "uint32_t"
                return "(%s)((%s)(%s)%s << %s)" % (name, wide, u, a, count)
            return "(%s)(%s >> %s)" % (name, a, count)
        if kind == 7:
            return self.rotate(t, a, scope)
        if kind == 8:
            return "(%s)(%s)" % (name, self.condition(scope, depth - 1))
        if kind == 9:
            b = self.expression(t, scope, depth - 1)
            return "(%s)(%s ? %s : %s)" % (name, self.condition(scope, depth - 1), a, b)
        if kind == 10:
            return "(%s)(~(%s)%s)" % (name, u, a) if rng.randrange(2) else "(%s)(0u - (%s)%s)" % (name, u, a)
        if kind == 13:
            # The shapes the compiler makes an absolute value, a saturating
            # subtraction, a minimum or a maximum of.
            b = self.leaf(t, scope)
            a = self.leaf(t, scope)
            shape = rng.randrange(3)
            if shape == 0 and signed:
                return "(%s)(%s < 0 ? (%s)(0u - (%s)%s) : %s)" % (name, a, name, u, a, a)
            if shape == 1 and not signed:
                return "(%s)(%s > %s ? (%s)(%s - %s) : 0)" % (name, a, b, name, a, b)
            return "(%s)(%s %s %s ? %s : %s)" % (name, a, rng.choice(["<", ">", "<=", ">="]), b, a, b)
        if kind == 11:
            other = self.any_type()
            return "(%s)%s" % (name, self.expression(other, scope, depth - 1))
        return a

    def shift_count(self, width, scope):
        if self.rng.randrange(2) == 0 or not scope.values:
            return str(self.rng.randrange(width))
        text, st = self.rng.choice(scope.values)
        return "((%s)%s & %d)" % (unsigned_of(st[1]), text, width - 1)

    def rotate(self, t, a, scope):
        name, width, _ = t
        u = unsigned_of(width)
        wide = u if width > 16 else "uint32_t"
        x = "(%s)%s" % (u, a)
        # A rotate by a variable count is refused: rarer, so that fewer programs are.
        if self.rng.randrange(6) != 0 or not scope.values:
            n = self.rng.randrange(1, width)
            return "(%s)(%s)(((%s)%s << %d) | (%s >> %d))" % (name, u, wide, x, n, x, width - n)
        text, st = self.rng.choice(scope.values)
        n = "((%s)%s & %d)" % (unsigned_of(st[1]), text, width - 1)
        back = "((%d - %s) & %d)" % (width, n, width - 1)
        return "(%s)(%s)(((%s)%s << %s) | (%s >> %s))" % (name, u, wide, x, n, x, back)

    def division(self, t, scope):
        name, width, signed = t
        a = self.leaf(t, scope)
        b = self.leaf(t, scope)
        op = self.rng.choice(["/", "%"])
        if signed:
            divisor = "((%s) == 0 ? (%s)7 : ((%s) == (%s)-1 && (%s) == %s ? (%s)1 : (%s)))" % (
                b, name, b, name, a, minimum_of(t), name, b)
        else:
            divisor = "((%s) == 0 ? (%s)5 : (%s))" % (b, name, b)
        return "(%s)((%s)%s %s (%s)%s)" % (name, name, a, op, name, divisor)

    def condition(self, scope, depth):
        rng = self.rng
        t = self.any_type()
        a = self.expression(t, scope, max(depth - 1, 0))
        b = self.expression(t, scope, max(depth - 1, 0)) if rng.randrange(3) else literal(rng, t)
        text = "(%s)%s %s (%s)%s" % (t[0], a, rng.choice(COMPARES), t[0], b)
        if scope.flags and rng.randrange(5) == 0:
            text = "%s%s %s (%s)" % (rng.choice(["", "!"]), rng.choice(scope.flags), rng.choice(["&&", "||", "!=", "=="]),
                                     text)
        if rng.randrange(5) == 0:
            t2 = self.any_type()
            c = "(%s)%s %s %s" % (t2[0], self.leaf(t2, scope), rng.choice(COMPARES), literal(rng, t2))
            text = "(%s) %s (%s)" % (text, rng.choice(["&&", "||"]), c)
        return text

    # --- statements ------------------------------------------------------

    def statement(self, scope, budget):
        rng = self.rng
        kind = rng.randrange(20)
        if kind >= 18 and scope.arrays:
            # Values read from and written to an array's bytes at nearby
            # offsets, odd ones too: loads and stores that overlap each
            # other's words, one after another.
            name, et, length = rng.choice(scope.arrays)
            total = length * et[1] // 8
            centre = rng.randrange(total)
            for _ in range(rng.randrange(1, 5)):
                t = rng.choice([x for x in TYPES if x[1] // 8 <= total])
                size = t[1] // 8
                at = min(max(centre + rng.randrange(-3, 4), 0), total - size)
                v = self.fresh("m")
                if rng.randrange(2) == 0:
                    self.emit("%s %s;" % (t[0], v))
                    self.emit("__builtin_memcpy(&%s, (const uint8_t*)%s + %d, %d);" % (v, name, at, size))
                else:
                    value = literal(rng, t) if rng.randrange(2) else self.expression(t, scope, 1)
                    self.emit("%s %s = %s;" % (t[0], v, value))
                    self.emit("__builtin_memcpy((uint8_t*)%s + %d, &%s, %d);" % (name, at, v, size))
                scope.values.append((v, t))
                scope.assignable.append((v, t))
            return
        if kind >= 16 and scope.assignable:
            # A copy of a value, often narrower, and then a new value for
            # what it was copied from: the copy must keep the old bits.
            source, st = rng.choice(scope.assignable)
            t = self.any_type()
            v = self.fresh("c")
            self.emit("%s %s = (%s)%s;" % (t[0], v, t[0], source))
            if kind == 17:
                self.emit("%s = %s;" % (source, self.expression(st, scope, 2)))
            scope.values.append((v, t))
            scope.assignable.append((v, t))
            return
        if kind == 15:
            if scope.flags and rng.randrange(2):
                self.emit("%s = %s;" % (rng.choice(scope.flags), self.condition(scope, 2)))
            else:
                b = self.fresh("b")
                self.emit("bool %s = %s;" % (b, self.condition(scope, 2)))
                scope.flags.append(b)
            return
        if kind == 12 and budget > 1:
            self.switch(scope, budget)
            return
        if kind == 13 and self.loop_depth > 0 and self.rng.randrange(2) == 0:
            self.emit("if (%s) %s;" % (self.condition(scope, 1), rng.choice(["break", "continue"])))
            return
        if kind == 14 and budget > 1 and self.loop_depth < 2:
            c = self.fresh("d")
            self.emit("uint16_t %s = %d;" % (c, rng.randrange(1, 5)))
            self.emit("do {")
            self.loop_depth += 1
            inner = scope.copy()
            inner.values.append((c, TYPE_BY_NAME["uint16_t"]))
            self.block(inner, budget // 2)
            self.loop_depth -= 1
            self.emit("} while (--%s != 0);" % c)
            return
        if kind <= 2 or not scope.assignable:
            t = self.any_type()
            v = self.fresh("v")
            self.emit("%s %s = %s;" % (t[0], v, self.expression(t, scope, 3)))
            scope.values.append((v, t))
            scope.assignable.append((v, t))
            return
        if kind == 3:
            target, t = rng.choice(scope.assignable)
            self.emit("%s = %s;" % (target, self.expression(t, scope, 3)))
            return
        if kind == 4 and scope.arrays:
            name, et, length = rng.choice(scope.arrays)
            self.emit("%s[%s] = %s;" % (name, self.index_expression(length, scope), self.expression(et, scope, 2)))
            return
        if kind == 5 and budget > 1:
            self.emit("if (%s) {" % self.condition(scope, 2))
            self.block(scope, budget // 2)
            if rng.randrange(2):
                self.emit("} else {")
                self.block(scope, budget // 2)
            self.emit("}")
            return
        if kind == 6 and budget > 1 and self.loop_depth < 2:
            i = self.fresh("i")
            count = rng.randrange(1, 9)
            index_type = rng.choice(["uint8_t", "uint16_t", "int16_t", "uint32_t"])
            self.emit("for (%s %s = 0; %s < %d; ++%s) {" % (index_type, i, i, count, i))
            inner = scope.copy()
            inner.values.append((i, TYPE_BY_NAME[index_type]))
            self.loop_depth += 1
            self.block(inner, budget // 2)
            self.loop_depth -= 1
            self.emit("}")
            return
        if kind == 7 and scope.arrays:
            self.memory_call(scope)
            return
        if kind == 8 and self.functions:
            self.call(scope)
            return
        if kind == 9 and (scope.structs or scope.struct_arrays):
            name, st = self.struct_ref(scope)
            fname, ft, flen = rng.choice(st.fields)
            field = "%s.%s[%d]" % (name, fname, rng.randrange(flen)) if flen else "%s.%s" % (name, fname)
            self.emit("%s = %s;" % (field, self.expression(ft, scope, 2)))
            return
        if kind == 10 and len(scope.structs) + len(scope.struct_arrays) > 1:
            (a, sa), (b, sb) = self.struct_ref(scope), self.struct_ref(scope)
            if sa is sb:
                self.emit("%s = %s;" % (a, b))
                return
        if kind == 11 and budget > 1 and self.loop_depth < 2:
            c = self.fresh("w")
            self.emit("uint8_t %s = %d;" % (c, rng.randrange(1, 6)))
            self.emit("while (%s != 0) {" % c)
            self.emit("  --%s;  // first: a continue below must not skip it" % c)
            self.loop_depth += 1
            inner = scope.copy()
            inner.values.append((c, TYPE_BY_NAME["uint8_t"]))
            self.block(inner, budget // 2)
            self.loop_depth -= 1
            self.emit("}")
            return
        target, t = rng.choice(scope.assignable)
        op = rng.choice(["+", "^", "-", "|"])
        self.emit("%s = (%s)((%s)%s %s (%s)%s);" % (target, t[0], unsigned_of(t[1]), target, op,
                                                   unsigned_of(t[1]), self.expression(t, scope, 2)))

    def switch(self, scope, budget):
        t = self.any_type()
        text, st = self.rng.choice(scope.values) if scope.values else (literal(self.rng, t), t)
        # On the value itself: a masked one becomes a switch on a narrow
        # integer (i3 for & 7), which the translator refuses.
        self.emit("switch (%s) {" % text)
        mask = (1 << st[1]) - 1
        labels = {v & mask for v in (0, 1, 2, 3, 7, mask, 1 << (st[1] - 1))}
        for case in sorted(self.rng.sample(sorted(labels), self.rng.randrange(1, 4))):
            self.emit("case (%s)0x%Xull: {" % (st[0], case))
            self.block(scope, budget // 2)
            if self.rng.randrange(3):
                self.emit("  break;")  # else on into the next case
            self.emit("}")
        if self.rng.randrange(2):
            self.emit("default: {")
            self.block(scope, budget // 2)
            self.emit("}")
        self.emit("}")

    def block(self, scope, budget):
        self.depth += 1
        inner = scope.copy()
        for _ in range(self.rng.randrange(1, max(2, budget))):
            self.statement(inner, budget)
        # Values declared inside stay inside; assignments to outer ones stay visible.
        self.depth -= 1

    def memory_call(self, scope):
        rng = self.rng
        name, et, length = rng.choice(scope.arrays)
        size = et[1] // 8
        total = length * size
        kind = rng.randrange(3)
        if kind == 2:
            n = rng.randrange(0, total + 1)
            start = rng.randrange(0, total - n + 1)
            count = str(n)
            if rng.randrange(3) == 0 and scope.values:
                # A length the compiler does not know.
                text, st = rng.choice(scope.values)
                count = "(uint16_t)((%s)%s %% %d)" % (unsigned_of(st[1]), text, total - start + 1)
            self.emit("__builtin_memset((uint8_t*)%s + %d, %s, %s);" % (
                name, start, self.expression(TYPE_BY_NAME["uint8_t"], scope, 1), count))
            return
        other = [a for a in scope.arrays if a[0] != name]
        source = name if kind == 1 or not other else rng.choice(other)[0]
        source_total = total if source == name else next(a[2] * a[1][1] // 8 for a in scope.arrays if a[0] == source)
        limit = min(total, source_total)
        if rng.randrange(3) == 0 and scope.values:
            # A length the compiler does not know, up to 7 bytes.
            most = min(7, limit)
            to = rng.randrange(0, total - most + 1)
            frm = rng.randrange(0, source_total - most + 1)
            text, st = rng.choice(scope.values)
            n = "(uint16_t)((%s)%s %% %d)" % (unsigned_of(st[1]), text, most + 1)
        else:
            count = rng.randrange(0, limit + 1)
            to = rng.randrange(0, total - count + 1)
            frm = rng.randrange(0, source_total - count + 1)
            n = str(count)
        # A pointer may point into any array of its type.
        may_overlap = source == name or name in self.pointers or source in self.pointers
        fn = "__builtin_memmove" if may_overlap else rng.choice(["__builtin_memcpy", "__builtin_memmove"])
        self.emit("%s((uint8_t*)%s + %d, (const uint8_t*)%s + %d, %s);" % (fn, name, to, source, frm, n))

    def call(self, scope):
        rng = self.rng
        fname, ret, params = rng.choice(self.functions)
        args = []
        for _, pt in params:
            if isinstance(pt, Struct):
                candidates = [n for n, s in scope.structs if s is pt]
                args.append(rng.choice(candidates) if candidates else "%s{}" % pt.name)
            elif pt[0] == "pointer":
                args.append(rng.choice([n for n, t, length in scope.arrays if t == pt[1] and length >= pt[2]]))
            else:
                args.append(self.expression(pt, scope, 1))
        call = "%s(%s)" % (fname, ", ".join(args))
        if isinstance(ret, Struct):
            targets = [n for n, s in scope.structs if s is ret]
            if targets:
                self.emit("%s = %s;" % (rng.choice(targets), call))
            else:
                v = self.fresh("s")
                self.emit("%s %s = %s;" % (ret.name, v, call))
                scope.structs.append((v, ret))
            return
        v = self.fresh("r")
        self.emit("%s %s = %s;" % (ret[0], v, call))
        scope.values.append((v, ret))
        scope.assignable.append((v, ret))

    # --- the program -----------------------------------------------------

    def struct_type(self):
        name = "S%d" % len(self.structs)
        fields = []
        for k in range(self.rng.randrange(1, 5)):
            t = self.any_type()
            length = self.rng.choice([0, 0, 0, 2, 3])
            fields.append(("f%d" % k, t, length))
        st = Struct(name, fields)
        self.structs.append(st)
        return st

    def initialiser(self, t):
        return literal(self.rng, t)

    def struct_initialiser(self, st):
        parts = []
        for _, t, length in st.fields:
            if length:
                parts.append("{%s}" % ", ".join(self.initialiser(t) for _ in range(length)))
            else:
                parts.append(self.initialiser(t))
        return "{%s}" % ", ".join(parts)

    def function(self, globals_scope):
        rng = self.rng
        name = "f%d" % len(self.functions)
        params = []
        for k in range(rng.randrange(1, 10)):
            if self.structs and rng.randrange(5) == 0:
                params.append(("a%d" % k, rng.choice(self.structs)))
            elif globals_scope.arrays and rng.randrange(6) == 0:
                # A pointer to the first of `length` values, as an array of them passes.
                _, t, length = rng.choice(globals_scope.arrays)
                params.append(("a%d" % k, ("pointer", t, length)))
            else:
                params.append(("a%d" % k, self.any_type()))
        ret = rng.choice(self.structs) if self.structs and rng.randrange(5) == 0 else self.any_type()
        text = ", ".join("%s %s" % (parameter_type(pt), pn) for pn, pt in params)
        ret_name = ret.name if isinstance(ret, Struct) else ret[0]
        self.emit("__attribute__((noinline)) %s %s(%s) {" % (ret_name, name, text))
        scope = globals_scope.copy()
        for pn, pt in params:
            if isinstance(pt, Struct):
                scope.structs.append((pn, pt))
            elif pt[0] == "pointer":
                scope.arrays.append((pn, pt[1], pt[2]))
                self.pointers.add(pn)
            else:
                scope.values.append((pn, pt))
                scope.assignable.append((pn, pt))
        self.depth += 1
        self.locals(scope)
        for _ in range(rng.randrange(2, 7)):
            self.statement(scope, 4)
        if isinstance(ret, Struct):
            candidates = [n for n, s in scope.structs if s is ret]
            if candidates:
                self.emit("return %s;" % rng.choice(candidates))
            else:
                self.emit("return %s;" % self.struct_initialiser(ret).replace("{", "%s{" % ret.name, 1))
        else:
            self.emit("return %s;" % self.expression(ret, scope, 3))
        self.depth -= 1
        self.emit("}")
        self.functions.append((name, ret, params))

    def locals(self, scope):
        rng = self.rng
        for _ in range(rng.randrange(0, 3)):
            t = self.any_type()
            length = rng.choice([2, 4, 8])
            a = self.fresh("l")
            self.emit("%s %s[%d] = {%s};" % (t[0], a, length, ", ".join(self.initialiser(t) for _ in range(length))))
            scope.arrays.append((a, t, length))
        if self.structs and rng.randrange(2):
            st = rng.choice(self.structs)
            s = self.fresh("s")
            self.emit("%s %s = %s;" % (st.name, s, self.struct_initialiser(st)))
            scope.structs.append((s, st))

    def print_all(self, scope):
        for b in scope.flags:
            self.emit("out_hex(%s, 1); out_char(' ');" % b)
        for text, t in scope.values:
            self.emit("out_hex((uint64_t)%s, %d); out_char(' ');" % (text, t[1] // 4))
        for name, t, length in scope.arrays:
            self.emit("for (uint8_t k = 0; k < %d; ++k) out_hex((uint64_t)%s[k], %d);" % (length, name, t[1] // 4))
            self.emit("out_char(' ');")
        every = list(scope.structs)
        for name, st, count in scope.struct_arrays:
            every += [("%s[%d]" % (name, k), st) for k in range(count)]
        for name, st in every:
            for fname, t, length in st.fields:
                if length:
                    for k in range(length):
                        self.emit("out_hex((uint64_t)%s.%s[%d], %d);" % (name, fname, k, t[1] // 4))
                else:
                    self.emit("out_hex((uint64_t)%s.%s, %d);" % (name, fname, t[1] // 4))
            self.emit("out_char(' ');")
        self.emit("out_char('\\n');")

    def program(self):
        rng = self.rng
        out = self.lines
        out.append("// Random program %d, made by tools/ir86_random/generate.py." % self.index)
        out.append("#include <stdint.h>")
        out.append('#include "test_output.h"')
        out.append("")
        out.append("namespace random_%d {" % self.index)
        for _ in range(rng.randrange(0, 3)):
            st = self.struct_type()
            fields = " ".join("%s %s%s;" % (t[0], n, "[%d]" % l if l else "") for n, t, l in st.fields)
            out.append("struct %s { %s };" % (st.name, fields))
        # Globals with external linkage: their values are not known to the compiler.
        globals_scope = Scope()
        for _ in range(rng.randrange(1, 4)):
            t = self.any_type()
            g = self.fresh("g")
            out.append("%s %s = %s;" % (t[0], g, self.initialiser(t)))
            globals_scope.values.append((g, t))
            globals_scope.assignable.append((g, t))
        if rng.randrange(3) == 0:
            b = self.fresh("gb")
            out.append("bool %s = %s;" % (b, rng.choice(["true", "false"])))
            globals_scope.flags.append(b)
        for _ in range(rng.randrange(0, 3)):
            t = self.any_type()
            length = rng.choice([2, 4, 8, 16])
            g = self.fresh("ga")
            out.append("%s %s[%d] = {%s};" % (t[0], g, length, ", ".join(self.initialiser(t) for _ in range(length))))
            globals_scope.arrays.append((g, t, length))
            if rng.randrange(3) == 0:
                # A global pointer into it: the compiler does not know where it points.
                start = rng.randrange(length // 2 + 1)
                p = self.fresh("gp")
                out.append("%s* %s = &%s[%d];" % (t[0], p, g, start))
                globals_scope.arrays.append((p, t, length // 2))
                self.pointers.add(p)
        for st in self.structs:
            if rng.randrange(2):
                g = self.fresh("gs")
                out.append("%s %s = %s;" % (st.name, g, self.struct_initialiser(st)))
                globals_scope.structs.append((g, st))
            if rng.randrange(3) == 0:
                g = self.fresh("gsa")
                count = rng.choice([2, 4])
                out.append("%s %s[%d] = {%s};" % (st.name, g, count,
                                                  ", ".join(self.struct_initialiser(st) for _ in range(count))))
                globals_scope.struct_arrays.append((g, st, count))
        out.append("")
        for _ in range(rng.randrange(1, 4)):
            self.function(globals_scope)
            out.append("")
        out.append("}  // namespace random_%d" % self.index)
        out.append("")
        out.append('extern "C" void random_program_%d() {' % self.index)
        out.append("  using namespace random_%d;" % self.index)
        self.depth = 1
        scope = globals_scope.copy()
        self.locals(scope)
        for _ in range(rng.randrange(3, 9)):
            self.statement(scope, 6)
        self.print_all(scope)
        self.emit("out_flush();")
        out.append("}")
        return "\n".join(out) + "\n"


def program_source(seed, index):
    """The source of program `index` of the run with `seed`."""
    return Generator(seed * 1000003 + index, index).program()


def main_source(indices):
    """test_main: each program in turn, its output after a line naming it."""
    out = ["// The programs of one batch in turn, made by tools/ir86_random/generate.py.",
           "#include <stdint.h>", '#include "test_output.h"', ""]
    for i in indices:
        out.append('extern "C" void random_program_%d();' % i)
    out.append("")
    out.append('extern "C" int test_main() {')
    for i in indices:
        out.append('  out_text("== %d\\n");' % i)
        out.append("  random_program_%d();" % i)
    out.append("  out_flush();")
    out.append("  return 0;")
    out.append("}")
    return "\n".join(out) + "\n"

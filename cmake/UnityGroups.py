#!/usr/bin/env python3
"""Groups test sources into unity batches whose files declare no name in common.

Usage: UnityGroups.py OUTPUT.cmake GROUP_SIZE PREFIX TESTS_FOLDER SOURCE...

Compiled one by one, every test file reads the same precompiled headers and emits its own copy of
the same template and inline code; compiled eight to a batch, a runner builds in about a third of
the processor time. Files in one batch share one translation unit, so two files that each declare
a helper of the same name at file scope (in an unnamed namespace or not) would clash, or worse,
one file's call could quietly pick the other file's overload. This script reads the names each
file declares at file scope (functions, variables, types, aliases, macros) and puts no two files
that share one into the same batch. It errs on the side of seeing too many names: a name it
mistakes for a declaration only keeps two files apart.

The output sets each source's UNITY_GROUP; the same sources give the same groups on every machine.
"""

import functools
import os
import re
import sys

KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "char", "class", "const", "constexpr", "decltype", "default",
    "delete", "double", "enum", "explicit", "extern", "final", "float", "friend", "inline", "int", "long",
    "mutable", "namespace", "noexcept", "operator", "override", "private", "protected", "public", "return",
    "short", "signed", "sizeof", "static", "static_assert", "struct", "template", "thread_local", "typedef",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "std", "juce", "size_t",
    "uint8_t", "uint16_t", "uint32_t", "uint64_t", "int8_t", "int16_t", "int32_t", "int64_t", "String",
}

# Statements at file scope that declare no name of their own in this translation unit.
GTEST_HEADS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|TYPED_TEST_SUITE_P|"
                         r"REGISTER_TYPED_TEST_SUITE_P|INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|"
                         r"GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST)\s*\(")


def strip_comments_and_literals(text):
    """Comments become spaces; string and character literals become empty quotes."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append(c + c)
        else:
            out.append(c)
            i += 1
    return "".join(out)


def macro_names(text):
    return set(re.findall(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)", text, re.M))


def drop_preprocessor_lines(text):
    lines = []
    continued = False
    for line in text.split("\n"):
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines)


def drop_template_heads(statement):
    """Removes 'template <...>' heads, whose parameter names are not declared at file scope."""
    while True:
        m = re.search(r"\btemplate\s*<", statement)
        if not m:
            return statement
        depth = 0
        j = m.end() - 1
        while j < len(statement):
            if statement[j] == "<":
                depth += 1
            elif statement[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        statement = statement[: m.start()] + " " + statement[j + 1 :]


def declared_name(statement):
    """The names a file-scope statement (up to its first '{' or ';') declares."""
    s = " ".join(drop_template_heads(re.sub(r"\[\[.*?\]\]", " ", statement)).split())
    if not s or GTEST_HEADS.match(s):
        return set()
    if re.match(r"^(namespace|extern\s+\"\")\b", s) or s.startswith("using namespace") or s.startswith("static_assert"):
        return set()
    m = re.match(r"^using\s+([A-Za-z_]\w*)\s*=", s)
    if m:
        return {m.group(1)}
    if s.startswith("using "):
        return {s.split("::")[-1].strip(" ;")}
    names = set()
    # Types: struct/class/enum/union NAME (also a type declared in passing, "struct Foo* make()").
    for m in re.finditer(r"\b(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*)", s):
        names.add(m.group(1))
    m = re.search(r"\boperator\s*(\(\)|[^\s(]+)", s)
    if m:
        names.add("operator" + m.group(1))
        return names
    # A function or variable: the last identifier before the first '(', '=', '[', '{' or ';'
    # outside angle brackets; a declaration list "int a = 1, b = 2" names every declarator.
    depth = 0
    cut = len(s)
    for i, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">" and depth > 0:
            depth -= 1
        elif depth == 0 and c in "(=[{;:" and not s.startswith("::", i) and not (i > 0 and s[i - 1] == ":"):
            cut = i
            break
    head = re.sub(r"<[^<>]*>", " ", s[:cut]).rstrip()
    # A qualified name ("Widget::paint") defines what a header declared: it adds no name of its own.
    m = re.search(r"((?:[A-Za-z_]\w*\s*::\s*)*~?[A-Za-z_]\w*)$", head)
    if m and "::" not in m.group(1):
        word = m.group(1).lstrip("~")
        if word not in KEYWORDS:
            names.add(word)
    # A pointer to a function or an array: "bool (*steps[]) (int)".
    for m in re.finditer(r"\(\s*[*&]\s*([A-Za-z_]\w*)", s):
        names.add(m.group(1))
    for m in re.finditer(r",\s*\**&?\s*([A-Za-z_]\w*)\s*(?:=|\{|;|\[|$)", s):
        names.add(m.group(1))
    return names


# Namespaces whose names a file may bring in with "using namespace" without changing its batch:
# no file of ours declares names in them.
OUTSIDE_NAMESPACES = {"std", "juce", "testing", "::testing", "std::literals", "std::chrono", "std::string_literals",
                      "std::chrono_literals", "std::literals::string_literals"}


@functools.lru_cache(maxsize=None)
def file_scope_names(path):
    """The names a file declares outside any function or class, each with its namespace
    ("Tables::rows"; an unnamed namespace adds nothing, as its names are seen unqualified), and
    whether the file brings one of our namespaces into view with "using namespace"."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    text = strip_comments_and_literals(raw)
    names = macro_names(text)
    text = drop_preprocessor_lines(text)

    stack = []  # for each open brace at or above file scope: the namespace it opened, or None
    statement = []
    paren = 0  # parentheses open in the statement being read
    uses_namespace = False

    def qualified(found):
        prefix = "::".join(n for n in stack if n)
        return {prefix + "::" + name if prefix else name for name in found}

    for c in text:
        if None in stack:
            if c == "{":
                stack.append(None)
            elif c == "}":
                stack.pop()
                if None not in stack:
                    statement = []
            continue
        if paren > 0:  # braces in parentheses belong to the statement: a default argument "= {}", say
            statement.append(c)
            if c == "(":
                paren += 1
            elif c == ")":
                paren -= 1
            continue
        if c == "(":
            paren = 1
            statement.append(c)
        elif c == "{":
            head = "".join(statement)
            m = re.search(r"(?:^|[\s;}])(?:inline\s+)?namespace(?:\s+([\w:]+))?\s*$", head)
            if m:
                stack.append(m.group(1) or "")
            elif re.search(r'extern\s*""\s*$', head):
                stack.append("")
            else:
                names |= qualified(declared_name(head))
                stack.append(None)
            statement = []
        elif c == "}":
            if stack:
                stack.pop()
            statement = []
        elif c == ";":
            head = " ".join("".join(statement).split())
            m = re.match(r"^using namespace ([\w:]+)$", head)
            if m:
                uses_namespace = uses_namespace or m.group(1) not in OUTSIDE_NAMESPACES
            # A declaration of a type defined elsewhere ("class Widget;") declares nothing new.
            elif not re.match(r"^(?:class|struct|union|enum(?:\s+class)?)\s+[\w:]+$", head):
                names |= qualified(declared_name(head))
            statement = []
        else:
            statement.append(c)
    return frozenset(names), uses_namespace


def includes_of(source, folder):
    """The headers under the folder that a source includes, followed to the headers they include."""
    pending = list(local_includes(os.path.abspath(source), folder))
    seen = set()
    while pending:
        path = pending.pop()
        if path not in seen:
            seen.add(path)
            pending.extend(local_includes(path, folder))
    return seen


@functools.lru_cache(maxsize=None)
def local_includes(path, folder):
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for included in re.findall(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', f.read(), re.M):
            # The include folders: the sources' root and the tests' (tests/), then the file's own folder.
            for candidate in (os.path.join(folder, included), os.path.join(folder, "tests", included),
                              os.path.join(os.path.dirname(path), included)):
                candidate = os.path.abspath(candidate)
                if candidate.startswith(folder + os.sep) and os.path.isfile(candidate):
                    found.append(candidate)
                    break
    return tuple(found)


@functools.lru_cache(maxsize=None)
def words_of(path):
    """Every identifier a file's code uses: a local or a parameter named like another file's
    file-scope name would shadow it (a warning) in a batch."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return frozenset(re.findall(r"[A-Za-z_]\w*", strip_comments_and_literals(f.read())))


class Source:
    def __init__(self, path, folder):
        self.path = path
        self.own, self.uses_namespace = file_scope_names(os.path.abspath(path))
        self.unqualified = {name.rsplit("::", 1)[-1] for name in self.own}
        self.words = words_of(os.path.abspath(path))
        self.headers = includes_of(path, folder)
        self.seen = {}  # a name its headers declare: those headers
        self.header_words = {}  # a word its headers use: those headers
        for header in self.headers:
            for name in file_scope_names(header)[0]:
                self.seen.setdefault(name, set()).add(header)
            for word in words_of(header):
                self.header_words.setdefault(word, set()).add(header)

    def clashes_with(self, other):
        """Whether one file's own names would meet, in a batch, a name the other file never saw,
        or be shadowed by the other's locals and parameters or its headers'."""
        if self.own & other.own:
            return True
        for a, b in ((self, other), (other, self)):
            if a.unqualified & b.words:
                return True
            for name in a.unqualified:
                if any(header not in a.headers for header in b.header_words.get(name, ())):
                    return True
            for name in a.own:
                if any(header not in a.headers for header in b.seen.get(name, ())):
                    return True
        return False


def main():
    output, size, prefix, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3], os.path.abspath(sys.argv[4])
    sources = sorted(sys.argv[5:])
    groups = []  # lists of Source
    for path in sources:
        source = Source(path, folder)
        home = None
        if not source.uses_namespace:  # its names would reach the files after it in a batch
            for group in groups:
                if len(group) < size and not group[0].uses_namespace \
                        and not any(source.clashes_with(member) for member in group):
                    home = group
                    break
        if home is None:
            home = []
            groups.append(home)
        home.append(source)

    lines = ["# Made by cmake/UnityGroups.py when the build is configured; not to be edited."]
    for index, group in enumerate(groups):
        if len(group) > 1:
            for source in group:
                lines.append('set_source_files_properties ("%s" PROPERTIES UNITY_GROUP %s_%d)' % (source.path, prefix, index))
    text = "\n".join(lines) + "\n"
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reads the statement catalogue the way lectern-server does and turns
statements into SQL that psql can run.

  catalogue.py list DIR          key, binds and outputs of every statement
  catalogue.py check DIR         format problems (exit 1 when there are any)
  catalogue.py dump DIR OUT      for every statement KEY, files in OUT:
                                 KEY.sql    PREPARE s AS <statement with $n binds>
                                 KEY.desc   the statement followed by \\gdesc
                                 KEY.binds  the bind names, $1 first
                                 KEY.outputs the output names
"""
import pathlib
import re
import sys

HEADER = re.compile(r"^--\s*statement:\s*(\S+)\s*$")
KEY = re.compile(r"^[a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*)+$")
NAME_CHAR = re.compile(r"\w")


def scan_binds(sql):
    """(start, end, name) of every :name outside quotes and comments; '::' is a cast."""
    i, n = 0, len(sql)
    while i < n:
        c = sql[i]
        if c in "'\"":
            close = sql.find(c, i + 1)
            i = n if close < 0 else close + 1
        elif sql.startswith("--", i):
            end = sql.find("\n", i)
            i = n if end < 0 else end + 1
        elif sql.startswith("/*", i):
            end = sql.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif sql.startswith("::", i):
            i += 2
        elif c == ":" and i + 1 < n and (sql[i + 1].isalpha() or sql[i + 1] == "_"):
            end = i + 1
            while end < n and NAME_CHAR.match(sql[end]):
                end += 1
            yield i, end, sql[i + 1:end].lower()
            i = end
        else:
            i += 1


class Statement:
    def __init__(self, key, path, line):
        self.key, self.path, self.line = key, path, line
        self.outputs, self.hints, self.lines = [], [], []

    @property
    def text(self):
        lines = list(self.lines)
        while lines and not lines[-1].strip():
            lines.pop()
        text = "\n".join(lines).rstrip()
        return text[:-1].rstrip() if text.endswith(";") else text

    def binds(self):
        """Bind names in order of first use."""
        names = []
        for _, _, name in scan_binds(self.text):
            if name not in names:
                names.append(name)
        return names

    def numbered(self):
        """The text with every :name replaced by $n."""
        order, text, parts, copied = self.binds(), self.text, [], 0
        for start, end, name in scan_binds(text):
            parts.append(text[copied:start] + "$%d" % (order.index(name) + 1))
            copied = end
        return "".join(parts) + text[copied:]


def read(directory):
    statements = []
    for path in sorted(pathlib.Path(directory).glob("*.sql")):
        current, in_header = None, False
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = HEADER.match(line)
            if m:
                current = Statement(m.group(1), path.name, number)
                statements.append(current)
                in_header = True
                continue
            if current is None:
                continue
            if in_header:
                m = re.match(r"^--\s*(outputs|hint):\s*(.*)$", line)
                if m:
                    values = [v.strip() for v in m.group(2).split(",") if v.strip()]
                    (current.outputs if m.group(1) == "outputs" else current.hints).extend(values)
                    continue
                in_header = False
            current.lines.append(line)
    return statements


def problems(statements):
    found, seen = [], set()
    for s in statements:
        where = "%s:%d %s" % (s.path, s.line, s.key)
        if not KEY.match(s.key):
            found.append(where + ": key is not a lower-case dotted name")
        if s.key in seen:
            found.append(where + ": key used twice")
        seen.add(s.key)
        if not s.text.strip():
            found.append(where + ": empty statement")
        # Casts make the statement independent of the types the middleware sends.
        for _, end, name in scan_binds(s.text):
            if not s.text.startswith("::", end):
                found.append(where + ": bind :%s has no cast" % name)
        for hint in s.hints:
            if hint != "LONG_TIME_SQL_30S":
                found.append(where + ": unknown hint " + hint)
    return found


def find(statements, key):
    for s in statements:
        if s.key == key:
            return s
    sys.exit("no statement " + key)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, statements = argv[1], read(argv[2])
    if command == "list":
        for s in statements:
            print("%s | binds: %s | outputs: %s%s" % (
                s.key, ", ".join(s.binds()) or "-", ", ".join(s.outputs) or "-",
                " | hint: " + ", ".join(s.hints) if s.hints else ""))
    elif command == "check":
        found = problems(statements)
        for p in found:
            print(p)
        return 1 if found else 0
    elif command == "dump":
        out = pathlib.Path(argv[3])
        out.mkdir(parents=True, exist_ok=True)
        for s in statements:
            (out / (s.key + ".sql")).write_text("PREPARE s AS\n%s;\n" % s.numbered(), encoding="utf-8")
            (out / (s.key + ".desc")).write_text("%s \\gdesc\n" % s.numbered(), encoding="utf-8")
            (out / (s.key + ".binds")).write_text("".join(b + "\n" for b in s.binds()))
            (out / (s.key + ".outputs")).write_text("".join(o.lower() + "\n" for o in s.outputs))
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

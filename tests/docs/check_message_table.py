#!/usr/bin/python3
"""Fails when a text the add-in can put in a cell is missing from the message table.

The texts are collected where they are raised: the argument of every
raiseError(...) in the numerical core and the add-in, the message of every
PONTIX_RAISE(...) of the add-in kit, and the texts a worksheet function returns
itself (returnText(...), answerInCell's text for a pricing out of memory). Of each, the string literals written at its
top level are the fixed words; everything else (names, numbers, texts built by
helpers) is a runtime part. A text is in the table when some backquoted text of
a row after "<!-- messages -->" (in README.md or docs/*.md) can read as the
same text, its runtime parts and the row's "…" standing for anything, and
either holds each of its fixed words or has its own longest words among them
(so that a row of "…" alone covers nothing).

    check_message_table.py --source DIR"""

import argparse
import re
import sys
from pathlib import Path

ELLIPSIS = "…"
RAISERS = {"raiseError": 0, "PONTIX_RAISE": 1, "answerInCell": 0, "returnText": 0}  # the message's argument
PLACES = ("Source", "addin", "pontix")
WILD = None  # a runtime part of a text


def strip_comments(code):
    """The code with comments blanked, string and character literals kept."""
    out, k, n = [], 0, len(code)
    while k < n:
        if code.startswith("//", k):
            end = code.find("\n", k)
            k = n if end < 0 else end
        elif code.startswith("/*", k):
            end = code.find("*/", k + 2)
            k = n if end < 0 else end + 2
        elif code[k] in "\"'":
            end = literal_end(code, k)
            out.append(code[k:end])
            k = end
        else:
            out.append(code[k])
            k += 1
    return "".join(out)


def literal_end(code, start):
    quote, k = code[start], start + 1
    while k < len(code) and code[k] != quote:
        k += 2 if code[k] == "\\" else 1
    return k + 1


def unescape(body):
    return re.sub(r'\\(["\'\\?nt])', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def arguments(code, open_paren):
    """The top-level argument texts of the call whose "(" is at open_paren, and the end."""
    depth, k, parts, begin = 0, open_paren, [], open_paren + 1
    while k < len(code):
        c = code[k]
        if c in "\"'":
            k = literal_end(code, k)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                parts.append(code[begin:k])
                return parts, k + 1
        elif c == "," and depth == 1:
            parts.append(code[begin:k])
            begin = k + 1
        k += 1
    raise ValueError("a call that is not closed")


def shape(expression):
    """The text an expression builds: fixed words and WILD runtime parts."""
    # std::string("...") is its literal; any other bracket holds a runtime part.
    expression = re.sub(r'std::string\s*\(\s*("(?:[^"\\]|\\.)*")\s*\)', r"\1", expression)
    pieces, k, depth = [], 0, 0
    while k < len(expression):
        c = expression[k]
        if c == '"':
            end = literal_end(expression, k)
            if depth == 0:
                body = unescape(expression[k + 1:end - 1])
                if pieces and isinstance(pieces[-1], str):
                    pieces[-1] += body  # adjacent literals are one
                else:
                    pieces.append(body)
            elif not pieces or pieces[-1] is not WILD:
                pieces.append(WILD)
            k = end
            continue
        if c in "([{":
            if depth == 0 and (not pieces or pieces[-1] is not WILD):
                pieces.append(WILD)
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and not c.isspace() and c != "+":
            if not pieces or pieces[-1] is not WILD:
                pieces.append(WILD)
        k += 1
    return pieces or [WILD]


def raised_texts(source):
    """(file:line, pieces) of every text raised in the sources."""
    found = []
    for place in PLACES:
        for path in sorted((source / place).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name == "ErrorText.h" or path.name == "diagnostics.h":
                continue
            code = strip_comments(path.read_text(errors="replace"))
            for match in re.finditer(r"\b(%s)\s*\(" % "|".join(RAISERS), code):
                parts, _ = arguments(code, match.end() - 1)
                index = RAISERS[match.group(1)]
                if index < len(parts):
                    line = code.count("\n", 0, match.start()) + 1
                    found.append(("%s:%d" % (path.relative_to(source), line), shape(parts[index])))
    return found


def glob_pieces(text):
    out = []
    for k, part in enumerate(text.split(ELLIPSIS)):
        if k > 0:
            out.append(WILD)
        if part:
            out.append(part)
    return out


def compatible(a, b):
    """Whether two texts with WILD parts can read as one and the same text."""
    a, b = "".join("\0" if p is WILD else p for p in a), "".join("\0" if p is WILD else p for p in b)
    seen, stack = set(), [(0, 0)]
    while stack:
        i, j = stack.pop()
        if (i, j) in seen:
            continue
        seen.add((i, j))
        if i == len(a) and j == len(b):
            return True
        if i < len(a) and a[i] == "\0":
            stack.append((i + 1, j))
            if j < len(b):
                stack.append((i, j + 1))
        if j < len(b) and b[j] == "\0":
            stack.append((i, j + 1))
            if i < len(a):
                stack.append((i + 1, j))
        if i < len(a) and j < len(b) and a[i] == b[j] and a[i] != "\0":
            stack.append((i + 1, j + 1))
    return False


def meaningful(word):
    """A fixed word long enough to say something ("a ", ", got " say nothing alone)."""
    return sum(c.isalpha() for c in word) >= 4


def table_texts(files):
    """Every backquoted text of the rows of the message table."""
    texts, marked = [], False
    for path in files:
        inside, rows = False, 0
        for line in path.read_text(encoding="utf-8").split("\n"):
            if line.strip() == "<!-- messages -->":
                inside, marked = True, True
                continue
            if inside:
                if not line.startswith("|"):
                    if rows:
                        inside = False
                    continue
                rows += 1
                texts += re.findall(r"`([^`]+)`", line)
    return texts if marked else None


def covered(pieces, texts):
    """Some row's text can read as this one, and its own main words are this text's."""
    fixed = "\0".join(p for p in pieces if p is not WILD)
    words = [p.strip() for p in pieces if p is not WILD and meaningful(p)]
    for text in texts:
        own = sorted((p.strip() for p in text.split(ELLIPSIS) if meaningful(p)), key=len)
        if not compatible(pieces, glob_pieces(text)):
            continue
        if all(w in text for w in words) or (own and own[-1] in fixed):
            return True
    return False


def readable(pieces):
    return "".join(ELLIPSIS if p is WILD else p for p in pieces).replace("\n", "\\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=Path, required=True)
    source = parser.parse_args().source.resolve()
    files = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    texts = table_texts(files)
    if texts is None:
        print("FAILED: no message table after <!-- messages --> in README.md or docs/*.md")
        return 1
    raised = raised_texts(source)
    if not raised:
        print("FAILED: no raised texts found in %s" % ", ".join(PLACES))
        return 1
    missing = [(place, pieces) for place, pieces in raised if not covered(pieces, texts)]
    print("%d raised texts, %d table texts" % (len(raised), len(texts)))
    for place, pieces in missing:
        print("FAILED: missing from the message table: `%s` (%s)" % (readable(pieces), place))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Keeps the user's guide (docs/manual/zendrik-manual.html) true to the program.

  check-guide.py [--root TREE] [GUIDE]

1. Every text the guide quotes in 「」 must be a text the user can meet in the
   program: a string of app/res/zendrik.rc, a string literal of the C++
   sources of app/, toolkit/, util/ and net/ (tests, fuzzers, benchmarks, test
   helpers and tools left out: the user never sees their strings), or a
   string of the installer's script installer/zendrik.nsi.
2. Every href and src of the guide resolves: an http(s) address is left to
   the reader; "#name" needs an id (or an <a name>) in the page; anything
   else must be a file in the guide's own folder (the release folder and the
   program folder are flat, so no sub-folders and no "..").
3. Every picture in the guide's folder is shown by the guide: the release
   and the installer ship the whole folder.

Only 「」 quotes are checked, so the guide uses 『』 or no quotes for texts
that are not the program's (Windows' own, a provider's page).

How a quote and a program text are compared (both sides alike):
- a menu item's shortcut key column (from a tab on: "使い方(&H)\tF1") is
  dropped;
- a menu accessor "(&X)" is dropped, and a lone "&" ("&&" stays one "&");
- a trailing "..." or "…" is dropped, as menus and buttons show it only to say
  that a window follows;
- runs of white space become one space, and the ends are stripped.
A quote then matches a program text when it equals the whole text or one of
its lines (a box's text often has several), where a printf conversion of
the program's text (%d, %02d, %s, ...) or a variable of the installer's
(${PRODUCT}, $INSTDIR) stands for any text: 「送信失敗 2 件」 matches
"送信失敗 %d 件".
"""

import argparse
import html.parser
import os
import re
import sys

SOURCE_DIRS = ('app', 'toolkit', 'util', 'net')
# Folders whose strings no user meets.
SKIPPED_DIRS = {'tests', 'fuzz', 'bench', 'testing', 'tools'}
CPP_SUFFIXES = ('.cpp', '.h')
RC_FILE = os.path.join('app', 'res', 'zendrik.rc')
NSI_FILE = os.path.join('installer', 'zendrik.nsi')
DEFAULT_GUIDE = os.path.join('docs', 'manual', 'zendrik-manual.html')
PICTURE_SUFFIXES = ('.png', '.jpg', '.jpeg', '.gif', '.svg', '.webp')

QUOTE = re.compile(r'「([^「」]*)」')
ACCESSOR = re.compile(r'\(&[^)]\)')
PRINTF = re.compile(r'%[-+ #0]*(?:\d+|\*)?(?:\.\d+)?(?:hh|h|ll|l|z|I64)?[diouxXcsfgeEpu]')
NSIS_VARIABLE = re.compile(r'\$\{[^}]*\}|\$[A-Za-z_][A-Za-z0-9_]*')
WILDCARD = '\x00'


def normalise(text):
    # A menu item shows its shortcut key after a tab, in a column of its own.
    text = text.split('\t', 1)[0]
    text = ACCESSOR.sub('', text)
    text = text.replace('&&', '\x01').replace('&', '').replace('\x01', '&')
    text = re.sub(r'\s+', ' ', text).strip()
    for tail in ('...', '…'):
        if text.endswith(tail):
            text = text[:-len(tail)].rstrip()
    return text


# ---------------------------------------------------------------------------
# The program's texts

def cpp_unescape(body):
    simple = {'n': '\n', 't': '\t', 'r': '\r', '\\': '\\', '"': '"', "'": "'", '0': '\0',
              'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v', '?': '?'}

    def one(match):
        escape = match.group(1)
        if escape[0] == 'x':
            # Bytes of a Shift_JIS character written out: no text to quote.
            return WILDCARD
        return simple.get(escape, escape)

    return re.sub(r'\\(x[0-9A-Fa-f]+|.)', one, body)


def cpp_strings(source):
    """The string literals of a C++ source, adjacent ones joined, outside
    comments and character literals."""
    strings = []
    pending = None  # the literal being joined with the ones right after it
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if source.startswith('//', i):
            end = source.find('\n', i)
            i = n if end < 0 else end
            continue
        if source.startswith('/*', i):
            end = source.find('*/', i + 2)
            i = n if end < 0 else end + 2
            continue
        literal = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(').match(source, i)
        if literal and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == '_')):
            close = ')' + literal.group(1) + '"'
            end = source.find(close, literal.end())
            end = n if end < 0 else end
            text = source[literal.end():end]
            pending = text if pending is None else pending + text
            i = end + len(close)
            continue
        prefix = re.compile(r'(?:u8|u|U|L)?"').match(source, i)
        if prefix and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == '_')):
            j = prefix.end()
            while j < n and source[j] != '"':
                j += 2 if source[j] == '\\' else 1
            text = cpp_unescape(source[prefix.end():j])
            pending = text if pending is None else pending + text
            i = j + 1
            continue
        if c == "'" and not (i > 0 and source[i - 1].isalnum()):
            # A character literal (a digit separator follows a digit).
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == '\\' else 1
            i = j + 1
        elif not c.isspace() and pending is not None:
            strings.append(pending)
            pending = None
            i += 1
        else:
            i += 1
    if pending is not None:
        strings.append(pending)
    return strings


def rc_strings(source):
    """The quoted texts of a resource script ("" is one quote in them)."""
    strings = []
    for line in source.splitlines():
        stripped = line.strip()
        if stripped.startswith('//') or stripped.startswith('#include'):
            continue
        for match in re.finditer(r'"((?:[^"]|"")*)"', line):
            strings.append(cpp_unescape(match.group(1).replace('""', '"')))
    return strings


def nsis_strings(source):
    strings = []
    for line in source.splitlines():
        if line.lstrip().startswith(';'):
            continue
        for match in re.finditer(r'"([^"]*)"', line):
            text = match.group(1).replace('$\\n', '\n').replace('$\\r', '').replace('$$', '$')
            strings.append(NSIS_VARIABLE.sub(WILDCARD, text))
    return strings


def cpp_sources(root):
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
            for name in sorted(files):
                if name.endswith(CPP_SUFFIXES) and not re.search(r'_(test|bench|fuzz)\.', name):
                    yield os.path.join(folder, name)


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def program_texts(root):
    texts = []
    rc = os.path.join(root, RC_FILE)
    if os.path.exists(rc):
        texts += rc_strings(read_text(rc))
    for path in cpp_sources(root):
        texts += [PRINTF.sub(WILDCARD, t.replace('%%', '\x02')).replace('\x02', '%')
                  for t in cpp_strings(read_text(path))]
    nsi = os.path.join(root, NSI_FILE)
    if os.path.exists(nsi):
        texts += nsis_strings(read_text(nsi))
    return texts


class Matcher:
    def __init__(self, texts):
        self.exact = set()
        self.patterns = []
        for text in texts:
            for candidate in [text] + text.split('\n'):
                candidate = normalise(candidate)
                if not candidate.replace(WILDCARD, '').strip():
                    continue
                if WILDCARD in candidate:
                    parts = [re.escape(part) for part in candidate.split(WILDCARD)]
                    self.patterns.append(re.compile('.+?'.join(parts)))
                else:
                    self.exact.add(candidate)

    def __contains__(self, quote):
        quote = normalise(quote)
        return quote in self.exact or any(p.fullmatch(quote) for p in self.patterns)


# ---------------------------------------------------------------------------
# The guide

class GuideReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.chunks = []  # (line, text)
        self.links = []   # (line, attribute, value)
        self.ids = set()
        self.skipping = 0

    def handle_starttag(self, tag, attrs):
        self.handle_attrs(tag, attrs)
        if tag in ('script', 'style'):
            self.skipping += 1

    def handle_startendtag(self, tag, attrs):
        self.handle_attrs(tag, attrs)

    def handle_attrs(self, tag, attrs):
        line = self.getpos()[0]
        for name, value in attrs:
            if name == 'id' or (tag == 'a' and name == 'name'):
                self.ids.add(value)
            if name in ('href', 'src') and value is not None:
                self.links.append((line, name, value))

    def handle_endtag(self, tag):
        if tag in ('script', 'style') and self.skipping:
            self.skipping -= 1

    def handle_data(self, data):
        if not self.skipping:
            self.chunks.append((self.getpos()[0], data))


def quotes_of(chunks):
    """(line, quoted text) of every 「」 in the text, which may run across
    tags; a lone 「 or 」 is reported as a problem."""
    text = ''
    lines = []
    for line, data in chunks:
        lines.append((len(text), line))
        text += data

    def line_at(offset):
        found = 1
        for start, line in lines:
            if start > offset:
                break
            found = line
        return found

    quotes = [(line_at(m.start()), m.group(1)) for m in QUOTE.finditer(text)]
    rest = QUOTE.sub('', text)
    problems = []
    for mark in re.finditer('[「」]', rest):
        problems.append('unbalanced %s near line %d' % (mark.group(0), line_at(mark.start())))
    return quotes, problems


def check_links(reader, folder):
    problems = []
    for line, attribute, value in reader.links:
        if re.match(r'https?://', value):
            continue
        if value.startswith('#'):
            if value[1:] not in reader.ids:
                problems.append('line %d: %s="%s" names no id of the page'
                                % (line, attribute, value))
            continue
        target = value.split('#', 1)[0]
        if re.match(r'[A-Za-z][A-Za-z0-9+.-]*:', target):
            problems.append('line %d: %s="%s" is neither an http(s) address nor a file'
                            % (line, attribute, value))
        elif '/' in target or '\\' in target or not target:
            problems.append('line %d: %s="%s" must name a file beside the guide'
                            % (line, attribute, value))
        elif not os.path.isfile(os.path.join(folder, target)):
            problems.append('line %d: %s="%s": no such file beside the guide'
                            % (line, attribute, value))
    return problems


def unused_pictures(reader, folder, guide_name):
    used = {value.split('#', 1)[0] for _, _, value in reader.links}
    return ['%s is beside the guide but the guide never shows it' % name
            for name in sorted(os.listdir(folder))
            if name.lower().endswith(PICTURE_SUFFIXES) and name not in used
            and name != guide_name]


def check(root, guide):
    problems = []
    try:
        with open(guide, 'rb') as f:
            source = f.read().decode('utf-8')
    except (OSError, UnicodeDecodeError) as error:
        return ['%s: %s' % (guide, error)], 0, 0
    if not re.search(r'<meta\s+charset="?utf-8"?', source, re.I):
        problems.append('the guide does not declare <meta charset="utf-8">')
    reader = GuideReader()
    reader.feed(source)
    reader.close()

    quotes, quote_problems = quotes_of(reader.chunks)
    problems += quote_problems
    matcher = Matcher(program_texts(root))
    for line, quote in quotes:
        if quote not in matcher:
            problems.append('line %d: 「%s」 is no text of the program' % (line, quote))

    folder = os.path.dirname(os.path.abspath(guide))
    problems += check_links(reader, folder)
    problems += unused_pictures(reader, folder, os.path.basename(guide))
    return problems, len(quotes), len(reader.links)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument('guide', nargs='?')
    args = parser.parse_args()
    guide = args.guide or os.path.join(args.root, DEFAULT_GUIDE)
    problems, quotes, links = check(args.root, guide)
    for problem in problems:
        print('%s: %s' % (os.path.relpath(guide, args.root), problem), file=sys.stderr)
    if problems:
        print('guide: %d problem(s)' % len(problems), file=sys.stderr)
        return 1
    print('guide: %d quoted texts are the program\'s, %d links and pictures resolve'
          % (quotes, links))
    return 0


if __name__ == '__main__':
    sys.exit(main())

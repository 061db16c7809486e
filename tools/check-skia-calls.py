#!/usr/bin/env python3
"""Lists the functions declared in platform/skia's headers that nothing calls.

check-skia-calls.py ROOT            one line per public function (free, member or static) of
                                    platform/skia's headers that has no caller; exits 1 if any
check-skia-calls.py ROOT --all      every declaration with the files that call it

Callers are the tracked sources: the product, its tests, tools and benchmarks, and
platform/skia itself (the canvas reading a paint's getters serves the product's drawing). After
removing a function, run again: what it alone called shows up then.

A call is a name followed by an argument list whose count fits the declaration (defaults
included), or a name taken by address after "::". Where a call names its class ("SkRect::Make"),
only that class's declarations match; a member call matches every class with a member of that
name, so a name that other libraries share (width, isEmpty) counts as called when any of them is.

A function that only platform/skia's own tests call counts as called when it is a const member
function: the test reads through it what calls the product makes have built (a path's last
point, a snapshot's pixel). Anything else only those tests call tests nothing the product relies
on, unless KEPT_FOR_OWN_TESTS keeps it for a golden that draws with it.

Destructors, operators, conversions, deleted and defaulted functions, overrides of virtual
functions and constructors (a class is built when its name is used) are not listed.
"""
import collections
import os
import re
import subprocess
import sys

SKIA = 'platform/skia/'
OWN_TESTS = 'tests/platform/skia/'
SOURCE = re.compile(r'\.(cpp|h|inc|mm)$')
TOKEN = re.compile(r'[A-Za-z_]\w*|\d[\w.]*|::|->|\.\.\.|\S')
KEYWORDS = set('''alignas alignof auto bool char const constexpr decltype double explicit extern
    float friend inline int long mutable noexcept operator return short signed sizeof static
    static_assert struct class template typename union unsigned using virtual void volatile
    wchar_t if for while switch catch throw new delete sizeof typedef enum namespace
    __attribute__ override final'''.split())
# Changes that only platform/skia's own tests make and that are kept all the same.
KEPT_FOR_OWN_TESTS = {
    'SkPaint::setStrokeCap': 'the strokes golden draws round caps beside its round joins',
    'SkCanvas::rotate': 'the transforms golden turns about the origin between its saves',
}
Decl = collections.namedtuple('Decl', 'scope name lo hi const header line')


def strip(text):
    """Source without comments, literals and preprocessor lines, newlines kept."""
    out, i, n = [], 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    out.append('\n')
                    i += 1
                i += 1
            continue
        if c == '/' and text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        if c == '/' and text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
            continue
        if c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')
                                                       or text[i - 1] in 'uUL8'):
            k = text.find('(', i)
            delim = ')' + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('0' + '\n' * text.count('\n', i, j))
            i = j
            continue
        if c in '"\'':
            # A digit separator (1'000, 0xff'ff) is not a character literal.
            w = i
            while w > 0 and (text[w - 1].isalnum() or text[w - 1] in "_'"):
                w -= 1
            if c == "'" and w < i and text[w].isdigit():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append('0')
            i = j + 1
            continue
        if c == '\n':
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return ''.join(out)


def tokens(text):
    result, line = [], 1
    for m in re.finditer(r'\n|' + TOKEN.pattern, strip(text)):
        if m.group() == '\n':
            line += 1
        else:
            result.append((m.group(), line))
    return result


def skip_angles(toks, i):
    """Index past the <...> that starts at toks[i]."""
    depth = 0
    while i < len(toks):
        t = toks[i]
        if t == '<':
            depth += 1
        elif t == '>':
            depth -= 1
            if depth == 0:
                return i + 1
        elif t in ('(', ';', '{'):
            return i
        i += 1
    return i


def closing(toks, i):
    """Index of the bracket that closes the one at toks[i]."""
    pairs = {'(': ')', '[': ']', '{': '}'}
    stack = []
    while i < len(toks):
        t = toks[i]
        if t in pairs:
            stack.append(pairs[t])
        elif stack and t == stack[-1]:
            stack.pop()
            if not stack:
                return i
        i += 1
    return len(toks) - 1


def arguments(toks, open_at):
    """Possible counts of the arguments in the list opening at toks[open_at]: one count with
    "<" ">" as brackets and one without, since either may be meant."""
    end = closing(toks, open_at)
    inner = toks[open_at + 1:end]
    if not inner or inner == ['void']:
        return {0}
    counts = set()
    for angles in (False, True):
        depth, count = 0, 1
        for t in inner:
            if t in '([{' or (angles and t == '<'):
                depth += 1
            elif t in ')]}' or (angles and t == '>'):
                depth -= 1
            elif t == ',' and depth == 0:
                count += 1
        counts.add(count)
    return counts


def parameters(toks, open_at):
    """(fewest, most) arguments the parameter list at toks[open_at] takes."""
    end = closing(toks, open_at)
    inner = toks[open_at + 1:end]
    if not inner or inner == ['void']:
        return 0, 0
    params, cur, depth = [], [], 0
    for t in inner:
        if t in '([{<':
            depth += 1
        elif t in ')]}>':
            depth -= 1
        if t == ',' and depth == 0:
            params.append(cur)
            cur = []
        else:
            cur.append(t)
    params.append(cur)
    if '...' in params[-1]:
        return len(params) - 1, 1 << 20
    required = sum(1 for p in params if '=' not in p)
    return required, len(params)


def declaration(stmt, scope, header, decls, sites, public):
    """Records the function that the statement (tokens with lines) declares, if any: where it
    stands in sites, and in decls when it is public and may be listed."""
    toks = [t for t, _ in stmt]
    i = 0
    while i < len(toks) and toks[i] == 'template':
        i = skip_angles(toks, i + 1)
    if i >= len(toks) or toks[i] in ('using', 'typedef', 'static_assert', 'enum', 'namespace'):
        return
    if toks[i] == 'friend' and i + 1 < len(toks) and toks[i + 1] in ('class', 'struct'):
        return
    start = i
    while i + 1 < len(toks):
        t = toks[i]
        if t == '<':
            i = skip_angles(toks, i)
            continue
        if t in ('=', '(', '{'):
            return  # a variable, or a pointer to a function
        if toks[i + 1] == '(' and re.match(r'[A-Za-z_]', t) and t not in KEYWORDS:
            break
        i += 1
    else:
        return
    sites.add((header, stmt[i][1], toks[i]))
    if not public:
        return
    head = toks[start:i]
    if 'operator' in head or (head and head[-1] == '~') or 'friend' in head and scope:
        return
    end = closing(toks, i + 1)
    tail = toks[end + 1:]
    body = tail.index('{') if '{' in tail else len(tail)
    after = tail[:body]
    if 'override' in after or 'final' in after:
        return
    if '=' in after:
        k = after.index('=')
        if k + 1 < len(after) and after[k + 1] in ('delete', 'default'):
            return
    name = toks[i]
    owner = scope[-1][1] if scope and scope[-1][0] == 'class' else None
    if owner == name:
        return  # constructor
    lo, hi = parameters(toks, i + 1)
    names = tuple(s[1] for s in scope if s[1])
    decls.append(Decl(names, name, lo, hi, 'const' in after, header, stmt[i][1]))


def header_declarations(path, rel):
    toks = tokens(open(path, encoding='utf-8').read())
    decls, sites = [], set()
    scope = []  # (kind, name, access)
    stmt = []
    i = 0
    while i < len(toks):
        t, _ = toks[i]
        kind = scope[-1][0] if scope else 'namespace'
        if kind in ('block', 'enum'):
            if t == '{':
                scope.append(('block', None, None))
            elif t == '}':
                scope.pop()
                if kind == 'block' and (not scope or scope[-1][0] != 'block'):
                    stmt = []
            i += 1
            continue
        if t in ('public', 'private', 'protected') and i + 1 < len(toks) and toks[i + 1][0] == ':':
            scope[-1] = (scope[-1][0], scope[-1][1], t)
            stmt = []
            i += 2
            continue
        if t == ';':
            declaration(stmt, scope, rel, decls, sites, not scope or scope[-1][2] == 'public')
            stmt = []
        elif t == '{':
            words = [w for w, _ in stmt]
            paren = words.index('(') if '(' in words else len(words)
            lead = words[:paren]
            while lead and lead[0] == 'template':
                lead = lead[skip_angles(lead, 1):]
            if words[:1] == ['namespace'] or words[:1] == ['extern']:
                scope.append(('namespace', ''.join(words[1:]) if words[0] == 'namespace' else None, 'public'))
            elif 'enum' in lead:
                scope.append(('enum', None, None))
            elif any(w in ('class', 'struct', 'union') for w in lead):
                k = max(j for j, w in enumerate(lead) if w in ('class', 'struct', 'union'))
                named = [w for w in lead[k + 1:lead.index(':', k) if ':' in lead[k:] else len(lead)]
                         if re.match(r'[A-Za-z_]', w) and w != 'final']
                name = named[-1] if named else None
                scope.append(('class', name, 'private' if lead[k] == 'class' else 'public'))
            else:
                declaration(stmt, scope, rel, decls, sites, not scope or scope[-1][2] == 'public')
                scope.append(('block', None, None))
            stmt = []
        elif t == '}':
            if scope:
                scope.pop()
            stmt = []
        else:
            stmt.append(toks[i])
        i += 1
    return decls, sites


def uses(path):
    """(qualifier or None, name, argument counts or None for a reference, line) of every call."""
    lines = tokens(open(path, encoding='utf-8', errors='replace').read())
    toks = [t for t, _ in lines]
    found = []
    for k, t in enumerate(toks):
        if not re.match(r'[A-Za-z_]', t) or t in KEYWORDS:
            continue
        qual = None
        if k >= 2 and toks[k - 1] == '::':
            qual = toks[k - 2]
        nxt = toks[k + 1] if k + 1 < len(toks) else ''
        if nxt == '<':
            j = skip_angles(toks, k + 1)
            nxt = toks[j] if j < len(toks) else ''
            if nxt == '(':
                found.append((qual, t, arguments(toks, j), lines[k][1]))
                continue
        if nxt == '(':
            end = closing(toks, k + 1)
            if end + 1 < len(toks) and toks[end + 1] in ('{', 'const', 'noexcept'):
                continue  # a definition
            found.append((qual, t, arguments(toks, k + 1), lines[k][1]))
        elif qual is not None and k >= 3 and toks[k - 3] == '&':
            found.append((qual, t, None, lines[k][1]))
    return found


def main():
    args = sys.argv[1:]
    if not args or len(args) > 2 or (len(args) == 2 and args[1] != '--all'):
        sys.exit(__doc__)
    root = args[0]
    files = subprocess.check_output(['git', 'ls-files'], cwd=root, text=True).split('\n')
    decls, sites = [], set()
    for f in files:
        if f.startswith(SKIA) and f.endswith('.h'):
            found, where = header_declarations(os.path.join(root, f), f)
            decls += found
            sites |= where
    classes = {d.scope[-1] for d in decls if d.scope}
    by_name = collections.defaultdict(list)
    for d in decls:
        by_name[d.name].append(d)
    callers = collections.defaultdict(set)
    for f in files:
        if not SOURCE.search(f):
            continue
        for qual, name, counts, line in uses(os.path.join(root, f)):
            if (f, line, name) in sites:
                continue  # a declaration, not a call
            for d in by_name.get(name, ()):
                if qual in classes and (not d.scope or d.scope[-1] != qual):
                    continue
                if counts is None or any(d.lo <= c <= d.hi for c in counts):
                    callers[d].add(f)
    faults = []
    for d in decls:
        who = callers[d]
        label = f'{d.header}:{d.line}: {"::".join(d.scope + (d.name,))}'
        if len(args) == 2:
            print(label, ' '.join(sorted(who)) or '-')
            continue
        if not who:
            faults.append(f'{label} has no caller')
        elif (all(w.startswith(OWN_TESTS) for w in who) and not d.const
              and '::'.join(d.scope + (d.name,)) not in KEPT_FOR_OWN_TESTS):
            faults.append(f'{label} is called only by its own tests')
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())

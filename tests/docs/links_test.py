"""Every relative link of the README and the pages under docs/ resolves: the
file or folder it names exists, and its #anchor is a heading of that page
(or of the page itself), as the repository's web view makes anchors of
headings. Links to other sites are not followed.

    python3 links_test.py ROOT [PAGE.md ...] [--expect FILE]
    python3 links_test.py ROOT --readme-budget

Without pages: ROOT/README.md and every ROOT/docs/*.md. Each broken link is
one line, `page:line: link: what is wrong`; exit status 1 when there is one.
With --expect, the lines must be exactly those of FILE (the checker's own
test, on pages broken on purpose).

--readme-budget checks instead that the README stays a front door: at most
200 lines and 3,000 words, the detail in docs/.
"""

import re
import sys
import urllib.parse
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)")
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"")
CODE_SPAN = re.compile(r"(`+).*?\1")


def prose_lines(text):
    """(line number, text) of the lines outside code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith(("```", "~~~")):
            fenced = not fenced
            continue
        if fenced or line.startswith(("    ", "\t")):
            continue
        yield number, line


def slug(heading):
    """The anchor of a heading: lower case, every character but letters,
    digits, blanks, hyphens and underscores dropped, blanks made hyphens."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(page):
    found, seen = set(), {}
    for _, line in prose_lines(page.read_text(encoding="utf-8")):
        found.update(HTML_ANCHOR.findall(line))
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if heading:
            name = slug(heading.group(1))
            count = seen.get(name, 0)
            seen[name] = count + 1
            found.add(name if count == 0 else f"{name}-{count}")
    return found


def problems(page, root):
    for number, line in prose_lines(page.read_text(encoding="utf-8")):
        line = CODE_SPAN.sub("", line)
        targets = LINK.findall(line) + REFERENCE.findall(line)
        for target in targets:
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue  # another site, mail
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path.split("?")[0])
            where = f"{page.relative_to(root)}:{number}: {target}"
            linked = (page.parent / path).resolve() if path else page
            if not linked.exists():
                yield f"{where}: there is no {path}"
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                yield f"{where}: {linked.name} has no heading #{anchor}"


README_LINES, README_WORDS = 200, 3000


def readme_budget(root):
    text = (root / "README.md").read_text(encoding="utf-8")
    lines, words = len(text.splitlines()), len(text.split())
    print(f"README.md: {lines} lines, {words} words")
    if lines > README_LINES or words > README_WORDS:
        print(f"README.md: more than {README_LINES} lines or {README_WORDS} words: "
              "move the detail to a page under docs/ and link it")
        return 1
    return 0


def main(argv):
    if "--readme-budget" in argv:
        return readme_budget(Path(argv[1]).resolve())
    expect = None
    if "--expect" in argv:
        at = argv.index("--expect")
        expect = Path(argv[at + 1]).read_text(encoding="utf-8").splitlines()
        del argv[at:at + 2]
    root = Path(argv[1]).resolve()
    pages = [root / p for p in argv[2:]] or [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    found = [p for page in pages for p in problems(page, root)]
    if expect is not None:
        if found == expect:
            return 0
        print("expected:", *expect, "found:", *found, sep="\n")
        return 1
    for problem in found:
        print(problem)
    print(f"{len(pages)} pages, {len(found)} broken links")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
